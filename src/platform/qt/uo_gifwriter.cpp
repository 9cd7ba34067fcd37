/*
 * Writes an endlessly looping GIF from a stream of images, with the compression on a thread of its
 * own. Opening writes the header and starts the thread; frames then pass to it through a bounded
 * queue, and finishing drains the queue and puts the file in place, while cancelling drops both.
 * One fixed palette serves the whole file, so frames are mapped to it without being analysed. The
 * queue and flags are shared under one mutex, but the giflib handle has a single user at a time:
 * the encoder while it runs, the caller before the start and after the join.
 */
#include "platform/qt/uo_gifwriter.h"

#include <QSaveFile>

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

namespace flumo {

namespace {

constexpr int gi_cubelevels = 6;
constexpr int gi_cubestep = 51; // 255 / (levels - 1)
constexpr int gi_cubesize = gi_cubelevels * gi_cubelevels * gi_cubelevels;
// 6 * 6 * 6 = 216 colours leave 40 entries for extra greys.
constexpr int gi_greys = 256 - gi_cubesize;
constexpr int gi_canvasgrey = 100; // the canvas's grey, kept exact

// 40 greys between the cube's, (i + 1) * 255 / 41, with the one that falls
// within half a step of the canvas's grey moved onto it.
int uf_rampgrey(int ai_i) {
    // Runs 6, 12, 18 and so on to 248; black and white are left out because the cube has them.
    const int li_value = (ai_i + 1) * 255 / (gi_greys + 1);
    // Both sides are scaled by 82 to stay in integers. For ai_i = 15 the ramp gives 99, and 1 * 82
    // < 255 moves it to 100; its neighbours 93 and 105 are too far away and stay.
    return std::abs(li_value - gi_canvasgrey) * 2 * (gi_greys + 1) < 255 ? gi_canvasgrey : li_value;
}

struct uo_palette {
    // Entries 0 to 215 are the cube at (r * 6 + g) * 6 + b, and 216 to 255 the grey ramp.
    // uf_index() computes cube positions by the same formula, so the two must change together.
    std::array<QRgb, 256> ia_colours{};
    std::array<std::uint8_t, 256> ia_grey{}; // grey value -> nearest grey's index

    uo_palette() {
        for (int li_r = 0; li_r < gi_cubelevels; ++li_r) {
            for (int li_g = 0; li_g < gi_cubelevels; ++li_g) {
                for (int li_b = 0; li_b < gi_cubelevels; ++li_b) {
                    ia_colours[(li_r * gi_cubelevels + li_g) * gi_cubelevels + li_b] =
                        qRgb(li_r * gi_cubestep, li_g * gi_cubestep, li_b * gi_cubestep);
                }
            }
        }
        for (int li_i = 0; li_i < gi_greys; ++li_i) {
            const int li_v = uf_rampgrey(li_i);
            ia_colours[gi_cubesize + li_i] = qRgb(li_v, li_v, li_v);
        }
        // Searches the cube's greys as well as the ramp. On a tie the lower index stays: 101 is as
        // near to the cube's 102 as to the ramp's 100 and gets index 86, while 100 itself gets
        // 231.
        for (int li_v = 0; li_v < 256; ++li_v) {
            int li_best = 0;
            int li_bestdiff = 256;
            for (int li_i = 0; li_i < 256; ++li_i) {
                const QRgb lo_c = ia_colours[li_i];
                // Only pure greys are candidates, so a grey pixel cannot pick up a tint.
                if (qRed(lo_c) != qGreen(lo_c) || qGreen(lo_c) != qBlue(lo_c)) {
                    continue;
                }
                const int li_diff = std::abs(qRed(lo_c) - li_v);
                if (li_diff < li_bestdiff) {
                    li_best = li_i;
                    li_bestdiff = li_diff;
                }
            }
            ia_grey[li_v] = static_cast<std::uint8_t>(li_best);
        }
    }
};

// Built on first use; C++ makes that initialisation safe between threads, and afterwards the table
// is only read, by the caller and the encoder alike.
const uo_palette& uf_palette() {
    static const uo_palette lo_palette;
    return lo_palette;
}

// Rounds to the nearest of the levels 0 to 5: 25 gives 0, 26 gives 1 and 255 gives 5.
int uf_level(int ai_channel) {
    return (ai_channel + gi_cubestep / 2) / gi_cubestep;
}

// giflib's write callback; UserData is the file handed to EGifOpen. giflib takes any count other
// than ai_count as a failed write, so the -1 of a failed write() is reported too.
int uf_output(GifFileType* ao_gif, const GifByteType* aa_bytes, int ai_count) {
    auto* lo_file = static_cast<QSaveFile*>(ao_gif->UserData);
    return static_cast<int>(lo_file->write(reinterpret_cast<const char*>(aa_bytes), ai_count));
}

// GifErrorString returns null for codes it does not know; the number is shown then.
QString uf_gifmessage(int ai_error) {
    const char* ls_text = GifErrorString(ai_error);
    return ls_text ? QString::fromLatin1(ls_text) : QStringLiteral("GIF error %1").arg(ai_error);
}

} // namespace

// Shared between the caller and the encoder thread, guarded by io_mutex.
struct uo_gifwriter::uo_state {
    std::mutex io_mutex;
    // Serves both directions: uf_addframe() waits on it for room, encode() for frames or a flag.
    std::condition_variable io_changed;
    std::deque<QImage> io_queue;
    bool ib_closing = false; // no more frames come; encode what is queued, then end
    bool ib_abandon = false; // stop at once
    // Set by the encoder when it gives up, with the reason in is_error, or by stop() when closing
    // the file fails.
    bool ib_failed = false;
    QString is_error;
    GifFileType* io_gif = nullptr; // the encoder thread's alone while it runs
    // In hundredths of a second, as GIF counts: 4 is 25 frames a second. uf_open() replaces it.
    int ii_delay = 4;
};

QRgb uo_gifwriter::uf_colour(int ai_index) {
    // The mask keeps any int inside the 256 entries.
    return uf_palette().ia_colours[static_cast<std::size_t>(ai_index & 255)];
}

std::uint8_t uo_gifwriter::uf_index(QRgb ao_colour) {
    const int li_r = qRed(ao_colour), li_g = qGreen(ao_colour), li_b = qBlue(ao_colour);
    // Greys go through the table because the cube alone would give them six levels. Other colours
    // are rounded channel by channel: (200, 30, 100) has levels 4, 1, 2 and index (4 * 6 + 1) * 6
    // + 2 = 152.
    if (li_r == li_g && li_g == li_b) {
        return uf_palette().ia_grey[static_cast<std::size_t>(li_r)];
    }
    return static_cast<std::uint8_t>((uf_level(li_r) * gi_cubelevels + uf_level(li_g)) *
                                         gi_cubelevels +
                                     uf_level(li_b));
}

uo_gifwriter::uo_gifwriter() = default;

uo_gifwriter::~uo_gifwriter() {
    // The thread must be joined before its std::thread member is destroyed, or the program
    // terminates. A recording not finished by now is dropped.
    cancel();
}

bool uo_gifwriter::uf_open(const QString& as_path, int ai_width, int ai_height, int ai_delay,
                           QString& as_error) {
    // Opening again drops a recording still under way.
    cancel();
    // GIF stores width and height in 16 bits.
    if (ai_width < 1 || ai_height < 1 || ai_width > 65535 || ai_height > 65535) {
        as_error = QStringLiteral("a picture of %1 x %2 pixels cannot be a GIF")
                       .arg(ai_width)
                       .arg(ai_height);
        return false;
    }
    io_file = std::make_unique<QSaveFile>(as_path);
    if (!io_file->open(QIODevice::WriteOnly)) {
        as_error = io_file->errorString();
        io_file.reset();
        return false;
    }
    int li_error = 0;
    // giflib keeps the bare pointer to the file, so io_file has to outlive the handle.
    GifFileType* lo_gif = EGifOpen(io_file.get(), uf_output, &li_error);
    if (!lo_gif) {
        as_error = uf_gifmessage(li_error);
        io_file->cancelWriting();
        io_file.reset();
        return false;
    }
    // Must come before the screen description, which writes the version header; the extensions
    // below belong to GIF89.
    EGifSetGifVersion(lo_gif, true);

    GifColorType la_colours[256];
    for (int li_i = 0; li_i < 256; ++li_i) {
        const QRgb lo_c = uf_colour(li_i);
        la_colours[li_i] = GifColorType{static_cast<GifByteType>(qRed(lo_c)),
                                        static_cast<GifByteType>(qGreen(lo_c)),
                                        static_cast<GifByteType>(qBlue(lo_c))};
    }
    ColorMapObject* lo_map = GifMakeMapObject(256, la_colours);
    // Netscape's application block: loop count 0, forever.
    static const GifByteType la_app[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    static const GifByteType la_loop[] = {1, 0, 0};
    // The calls follow the order of the blocks in the file, and the first failure skips the rest.
    const bool lb_ok =
        lo_map && EGifPutScreenDesc(lo_gif, ai_width, ai_height, 8, uf_index(qRgb(255, 255, 255)),
                                    lo_map) == GIF_OK &&
        EGifPutExtensionLeader(lo_gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
        EGifPutExtensionBlock(lo_gif, sizeof la_app, la_app) == GIF_OK &&
        EGifPutExtensionBlock(lo_gif, sizeof la_loop, la_loop) == GIF_OK &&
        EGifPutExtensionTrailer(lo_gif) == GIF_OK;
    // giflib made its own copy for the screen, so this one is freed on success and failure alike.
    GifFreeMapObject(lo_map);
    if (!lb_ok) {
        as_error = uf_gifmessage(lo_gif->Error);
        // Closing may still write through uf_output and frees the handle, so the error is read
        // before it and the file released after it.
        EGifCloseFile(lo_gif, &li_error);
        io_file->cancelWriting();
        io_file.reset();
        return false;
    }

    // The thread reads the size and the state without a lock, so all of it is set before the
    // thread starts.
    ii_width = ai_width;
    ii_height = ai_height;
    ii_frames = 0;
    io_state = std::make_unique<uo_state>();
    io_state->io_gif = lo_gif;
    io_state->ii_delay = ai_delay;
    io_thread = std::thread([this] { encode(); });
    return true;
}

// Returns false without an open file or once the encoder has failed; uf_finish() then gives the
// reason.
bool uo_gifwriter::uf_addframe(QImage ao_frame) {
    if (!io_state) {
        return false;
    }
    // encode() reads whole rows of ii_width QRgb values, so each queued image must have exactly
    // this size and format. Others are copied to the top left of a white picture, cropped or
    // padded but not scaled; a null image becomes an all-white frame.
    if (ao_frame.size() != QSize(ii_width, ii_height) ||
        ao_frame.format() != QImage::Format_RGB32) {
        QImage lo_fitted(ii_width, ii_height, QImage::Format_RGB32);
        lo_fitted.fill(Qt::white);
        const QImage lo_rgb = ao_frame.convertToFormat(QImage::Format_RGB32);
        for (int li_y = 0; li_y < std::min(ii_height, lo_rgb.height()); ++li_y) {
            std::copy_n(reinterpret_cast<const QRgb*>(lo_rgb.constScanLine(li_y)),
                        std::min(ii_width, lo_rgb.width()),
                        reinterpret_cast<QRgb*>(lo_fitted.scanLine(li_y)));
        }
        ao_frame = lo_fitted;
    }
    std::unique_lock lo_lock(io_state->io_mutex);
    // A full queue holds the caller back until the encoder takes a frame, which bounds the memory
    // used. A failure ends the wait as well.
    io_state->io_changed.wait(lo_lock, [this] {
        return io_state->ib_failed ||
               io_state->io_queue.size() < static_cast<std::size_t>(gi_queued);
    });
    if (io_state->ib_failed) {
        return false;
    }
    io_state->io_queue.push_back(std::move(ao_frame));
    ++ii_frames;
    io_state->io_changed.notify_all();
    return true;
}

void uo_gifwriter::encode() {
    // The reference stays good for the whole run, because io_state is reset only after stop() has
    // joined this thread.
    uo_state& lo_s = *io_state;
    const auto li_width = static_cast<std::size_t>(ii_width);
    const auto li_height = static_cast<std::size_t>(ii_height);
    // The frame in palette indices, and the picture the file shows so far.
    std::vector<GifByteType> la_frame(li_width * li_height);
    std::vector<GifByteType> la_shown(li_width * li_height);
    bool lb_first = true;
    GraphicsControlBlock lo_control{};
    // Each frame stays under the next, which then only needs to hold the
    // rectangle that changed: a World rarely fills its canvas, so most of
    // the compression work and the file's size go.
    lo_control.DisposalMode = DISPOSE_DO_NOT;
    lo_control.UserInputFlag = false;
    lo_control.DelayTime = lo_s.ii_delay;
    lo_control.TransparentColor = NO_TRANSPARENT_COLOR;
    // The delay is the same for all frames, so the block is packed once and reused.
    GifByteType la_control[4];
    EGifGCBToExtension(&lo_control, la_control);
    const std::uint8_t li_white = uf_index(qRgb(255, 255, 255));

    for (;;) {
        QImage lo_image;
        {
            // The lock covers only the taking of a frame; the slow work below runs without it, so
            // the caller can queue meanwhile.
            std::unique_lock lo_lock(lo_s.io_mutex);
            lo_s.io_changed.wait(lo_lock, [&lo_s] {
                return lo_s.ib_abandon || lo_s.ib_closing || !lo_s.io_queue.empty();
            });
            // Closing with frames left carries on until the queue is empty; abandoning leaves them
            // unread.
            if (lo_s.ib_abandon || lo_s.io_queue.empty()) {
                return; // abandoned, or closing with nothing left
            }
            lo_image = std::move(lo_s.io_queue.front());
            lo_s.io_queue.pop_front();
            // There is room again for a caller waiting in uf_addframe().
            lo_s.io_changed.notify_all();
        }

        // Quantise, and find the rows and columns that differ from what is shown.
        std::size_t li_top = li_height, li_bottom = 0, li_left = li_width, li_right = 0;
        // li_top still at li_height after the loop means that no row differed. The other bounds
        // also start at the far end, so that min and max take the first changed row's values.
        for (std::size_t li_y = 0; li_y < li_height; ++li_y) {
            const auto* la_rgb =
                reinterpret_cast<const QRgb*>(lo_image.constScanLine(static_cast<int>(li_y)));
            GifByteType* la_row = la_frame.data() + li_y * li_width;
            const GifByteType* la_old = la_shown.data() + li_y * li_width;
            for (std::size_t li_x = 0; li_x < li_width; ++li_x) {
                // Mostly white: the canvas's ground.
                la_row[li_x] = la_rgb[li_x] == 0xFFFFFFFFu ? li_white : uf_index(la_rgb[li_x]);
            }
            // The first frame skips the comparisons and covers the whole picture, since la_shown
            // holds no picture yet.
            if (!lb_first && std::equal(la_row, la_row + li_width, la_old)) {
                continue;
            }
            li_top = std::min(li_top, li_y);
            li_bottom = li_y;
            // Narrows the row from both ends, then widens the box to take it in: changes at
            // columns 5 to 9 in one row and at 3 in another give the columns 3 to 9.
            std::size_t li_l = 0;
            while (li_l < li_width && !lb_first && la_row[li_l] == la_old[li_l]) {
                ++li_l;
            }
            std::size_t li_r = li_width - 1;
            while (li_r > li_l && !lb_first && la_row[li_r] == la_old[li_r]) {
                --li_r;
            }
            li_left = std::min(li_left, li_l);
            li_right = std::max(li_right, li_r);
        }
        if (li_top == li_height) {
            // Nothing changed; a frame is still due for its time on screen.
            li_top = li_bottom = li_left = li_right = 0;
        }
        lb_first = false;

        GifFileType* lo_gif = lo_s.io_gif;
        // Both bounds are inclusive, hence the 1.
        const std::size_t li_boxwidth = li_right - li_left + 1;
        // The control block applies to the image that follows it, so it goes first. The last two
        // arguments mean not interlaced and no palette of its own.
        bool lb_ok = EGifPutExtension(lo_gif, GRAPHICS_EXT_FUNC_CODE, 4, la_control) == GIF_OK &&
                     EGifPutImageDesc(lo_gif, static_cast<int>(li_left), static_cast<int>(li_top),
                                      static_cast<int>(li_boxwidth),
                                      static_cast<int>(li_bottom - li_top + 1), false,
                                      nullptr) == GIF_OK;
        // giflib expects exactly the pixels announced in the description, so each row of the box
        // is sent at its full width.
        for (std::size_t li_y = li_top; lb_ok && li_y <= li_bottom; ++li_y) {
            lb_ok = EGifPutLine(lo_gif, la_frame.data() + li_y * li_width + li_left,
                                static_cast<int>(li_boxwidth)) == GIF_OK;
        }
        // The new frame becomes the shown one without a copy. The old buffer's contents do not
        // matter, as each row is filled before it is compared.
        la_shown.swap(la_frame);
        // Emptying the queue and notifying releases a caller waiting for room. The thread ends
        // here, but stop() still has to join it and close the file.
        if (!lb_ok) {
            std::lock_guard lo_lock(lo_s.io_mutex);
            lo_s.ib_failed = true;
            lo_s.is_error = uf_gifmessage(lo_gif->Error);
            lo_s.io_queue.clear();
            lo_s.io_changed.notify_all();
            return;
        }
    }
}

// Ends the encoder thread and the file; ab_keep: encode what is queued and
// put the file in place, otherwise drop both.
void uo_gifwriter::stop(bool ab_keep) {
    if (!io_state) {
        return;
    }
    {
        // Setting the flag under the lock keeps it from falling between the encoder's test and its
        // sleep, where the notification would be lost. The lock must be gone before the join, as
        // the encoder needs it to finish.
        std::lock_guard lo_lock(io_state->io_mutex);
        (ab_keep ? io_state->ib_closing : io_state->ib_abandon) = true;
        io_state->io_changed.notify_all();
    }
    // From here on the encoder is gone, and the state is used without the lock.
    io_thread.join();
    int li_error = 0;
    // Frees the handle in either case and writes the end of the GIF through io_file, which must
    // still exist.
    const bool lb_closed = EGifCloseFile(io_state->io_gif, &li_error) == GIF_OK;
    io_state->io_gif = nullptr;
    // An earlier encoder error is kept, being the first cause; when dropping the file, a failed
    // close does not matter.
    if (ab_keep && !io_state->ib_failed && !lb_closed) {
        io_state->ib_failed = true;
        io_state->is_error = uf_gifmessage(li_error);
    }
}

bool uo_gifwriter::uf_finish(QString& as_error) {
    if (!io_state) {
        as_error = QStringLiteral("no file was started");
        return false;
    }
    stop(true);
    bool lb_ok = !io_state->ib_failed;
    // Copied before io_state, which owns the text, is reset.
    as_error = io_state->is_error;
    // Pushes out what is still buffered, so that a write error shows before the file is put in
    // place. Only commit() replaces the target; on any failure a file already at that path stays
    // as it was.
    if (lb_ok && !io_file->flush()) {
        lb_ok = false;
        as_error = io_file->errorString();
    }
    if (!lb_ok) {
        io_file->cancelWriting();
    } else if (!io_file->commit()) {
        lb_ok = false;
        as_error = io_file->errorString();
    }
    io_file.reset();
    io_state.reset();
    return lb_ok;
}

void uo_gifwriter::cancel() {
    // The encoder is stopped before the file is released, since closing the GIF still writes to
    // it. With nothing open both parts are skipped, so repeated calls do no harm.
    if (io_state) {
        stop(false);
        io_state.reset();
    }
    if (io_file) {
        io_file->cancelWriting();
        io_file.reset();
    }
}

} // namespace flumo

#pragma once
// An animated GIF written frame by frame with giflib. Frames are handed over
// as images on the caller's thread and quantised and compressed on a thread
// of the writer's own, so the caller (the simulation loop) only pays for
// drawing each frame. At most gi_queued frames wait; one more blocks the
// caller until the encoder has taken one.
//
// Colours: one fixed global palette, made for the canvas's black, grey and
// red on white and their antialiased blends: a 6x6x6 colour cube (levels
// 0, 51, ..., 255) and 40 further greys, the canvas's grey 100 among them.
// Greys map to the nearest grey of the palette, other colours to the cube.
// After the first frame, each frame holds only the rectangle that differs
// from the picture before it, drawn over that picture.
//
// The file appears only when uf_finish succeeds (QSaveFile): a cancelled or
// failed recording leaves no file, and an existing one untouched.

#include <QImage>
#include <QRgb>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

class QSaveFile;

namespace flumo {

class uo_gifwriter {
  public:
    static constexpr int gi_queued = 8;

    uo_gifwriter();
    ~uo_gifwriter(); // cancels an unfinished file
    uo_gifwriter(const uo_gifwriter&) = delete;
    uo_gifwriter& operator=(const uo_gifwriter&) = delete;

    // Starts a file of ai_width x ai_height pixels whose frames each show
    // for ai_delay hundredths of a second, looping forever. False, with
    // as_error, when it cannot be started.
    bool uf_open(const QString& as_path, int ai_width, int ai_height, int ai_delay,
                 QString& as_error);
    // Queues one frame; an image of another size is cropped or padded with
    // white at the right and bottom. False once the writer has failed.
    bool uf_addframe(QImage ao_frame);
    // Waits for every queued frame, ends the file and puts it in place.
    // False, with as_error, when anything could not be written.
    bool uf_finish(QString& as_error);
    // Drops the queued frames and the file.
    void cancel();

    std::int64_t uf_frames() const { return ii_frames; } // frames queued so far

    // The palette and the colour mapping.
    static QRgb uf_colour(int ai_index);
    static std::uint8_t uf_index(QRgb ao_colour);

  private:
    struct uo_state;
    void encode();
    void stop(bool ab_keep);

    std::unique_ptr<QSaveFile> io_file;
    std::unique_ptr<uo_state> io_state;
    std::thread io_thread;
    std::int64_t ii_frames = 0;
    int ii_width = 0, ii_height = 0;
};

} // namespace flumo

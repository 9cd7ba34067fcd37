// The Load and Save commands and the World file reader and writer of the
// main window. The file's text form is the codec's (worldfile/); turning
// records into masses and springs and back is the World's (world/uo_world);
// this side chooses the files, reads and writes them, shows the settings on
// the panel, and tells the user what failed.
#include "mainwindow/w_main.h"

#include <QAction>
#include <QFile>

#include <cstdint>
#include <memory>

#include "controls/uc_scroll.h"
#include "platform/qt/uo_ask.h"
#include "platform/qt/uo_bytepath.h"
#include "platform/qt/uo_savefile.h"
#include "world/uo_worldbuild.h"
#include "worldfile/uo_regularfile.h"
#include "worldfile/uo_recordcount.h"
#include "worldfile/uo_worlddata.h"

namespace flumo {

namespace {

// "(*)": Qt takes "*.*" literally, which would hide every name without a dot.
const QString gs_filters = QStringLiteral("Flumo! Files (*.flm);;All files (*)");
const QString gs_suffix = QStringLiteral("flm");

// is_filename holds the name's bytes, which need not be UTF-8; the window
// hands it about as path text (uo_bytepath), which keeps every byte, and
// names it in messages as uf_shownpath shows it.

// The chooser's answer as the name to write. A chooser that knows a name
// only as Qt decodes it (U+FFFD for each byte that is no UTF-8) and gives
// back the offered name as it showed it means the World's own file, whose
// bytes the offered path text holds. Qt's own chooser gives back the path
// text it was offered.
QString uf_chosensave(const QString& as_chosen, const QString& as_offered) {
    if (as_chosen != as_offered && as_chosen.contains(QChar::ReplacementCharacter) &&
        uf_shownpath(as_chosen) == uf_shownpath(as_offered)) {
        return as_offered;
    }
    return as_chosen;
}

} // namespace

// ---- writing ------------------------------------------------------------------

namespace {

// The World's file bytes; false, with the reason, when the file cannot hold
// it (a number that is not finite, a name that would not read back).
bool uf_worldbytes(const w_main& ao_main, std::string& as_text, QString& as_error) {
    std::string ls_error;
    if (!uf_writeworld(ao_main.io_world.uf_worlddata(), as_text, ls_error)) {
        as_error = QString::fromStdString(ls_error);
        return false;
    }
    return true;
}

bool uf_writeall(QIODevice& ao_device, const std::string& as_text, QString& as_error) {
    const qint64 li_size = static_cast<qint64>(as_text.size());
    if (ao_device.write(as_text.data(), li_size) == li_size) {
        return true;
    }
    as_error = ao_device.errorString();
    if (as_error.isEmpty() || as_error == QLatin1String("Unknown error")) {
        as_error = QStringLiteral("not everything could be written");
    }
    return false;
}

} // namespace

bool w_main::uf_writeworldto(QIODevice& ao_device, QString& as_error) const {
    std::string ls_text;
    return uf_worldbytes(*this, ls_text, as_error) && uf_writeall(ao_device, ls_text, as_error);
}

bool w_main::uf_saveworld(const std::string& as_path) {
    const QString ls_path = uf_pathtext(as_path);
    QString ls_error;
    // The new content goes to a temporary file beside the target as the
    // World's threads make it, piece by piece, so that neither a copy of
    // every record nor the whole text is held beside a large World. The
    // file takes the target's place only once it is complete and flushed;
    // until then, and on any failure, the old file stays as it was.
    const std::unique_ptr<uo_savefile> lo_file = uf_makesavefile(ls_path);
    const bool lb_written = uf_writesavefile(
        *lo_file,
        [this](const std::function<bool(std::string_view)>& ao_store, std::string& as_why) {
            return io_world.uf_writepieces(ao_store, as_why);
        },
        ls_error);
    if (!lb_written) {
        tellnotsaved(QStringLiteral("World"), ls_path, ls_error);
        return false;
    }
    ib_saved = true;
    // On disk now: the recovery copy has done its work, and the file joins
    // the recent list.
    droprecovery();
    noterecent(ls_path);
    return true;
}

void w_main::SaveWorld(const std::string& as_path) {
    (void)uf_saveworld(as_path);
}

w_main::ge_save w_main::uf_savecommand() {
    // The chooser adds ".flm" to a name without an extension and asks itself
    // before it gives an existing file: the path it gives is the one written.
    const QString ls_offered = uf_pathtext(is_filename);
    const QString ls_path = uf_ask().uf_savefile(this, QStringLiteral("Save Flumo! World"),
                                                 gs_filters, ls_offered, gs_suffix);
    if (ls_path.isEmpty()) {
        return ge_save::cancelled;
    }
    return uf_saveworld(uf_pathbytes(uf_chosensave(ls_path, ls_offered))) ? ge_save::saved
                                                                           : ge_save::failed;
}

void w_main::m_save_Click() {
    (void)uf_savecommand();
}

// ---- reading ------------------------------------------------------------------

namespace {

// How a path may be opened as a World.
enum class ge_source { opened, missing, notregular };

// The file's bytes, pulled piece by piece. Anything but a regular file (a
// folder, a device that never ends, a pipe that would block) is refused
// before a byte is read (uo_regularfile); a file that cannot be opened reads
// like an empty one. The example Worlds built into the program are read
// through Qt's resource system instead: regular files by construction.
class uo_worldsource {
  public:
    explicit uo_worldsource(const QString& as_path) {
        if (as_path.startsWith(QLatin1Char(':'))) {
            io_resource = std::make_unique<QFile>(as_path);
            ie_state = io_resource->open(QIODevice::ReadOnly) ? ge_source::opened
                                                              : ge_source::missing;
            return;
        }
        is_path = uf_pathbytes(as_path);
        io_file = std::make_unique<uo_regularfile>(is_path);
        switch (io_file->uf_state()) {
        case ge_fileopen::opened:
            ie_state = ge_source::opened;
            break;
        case ge_fileopen::missing:
            ie_state = ge_source::missing;
            break;
        case ge_fileopen::unstated:
        case ge_fileopen::folder:
        case ge_fileopen::notregular:
            ie_state = ge_source::notregular;
            break;
        }
    }

    ge_source uf_state() const {
        return ie_state;
    }
    // The records a file of the file system holds, counted in a pass of
    // its own over it (nothing for the small built-in examples).
    uo_recordcount uf_countrecords() const {
        if (ie_state != ge_source::opened || !io_file) {
            return {};
        }
        uo_regularfile lo_again(is_path);
        if (lo_again.uf_state() != ge_fileopen::opened) {
            return {};
        }
        return flumo::uf_countrecords([&lo_again](char* aa_buffer, std::size_t ai_size) {
            return lo_again.uf_read(aa_buffer, ai_size);
        });
    }
    bool uf_failed() const {
        return ib_failed || (io_file && io_file->uf_failed());
    }

    // The byte source of the reader: 0 at the end or after a failed read.
    std::size_t uf_read(char* aa_buffer, std::size_t ai_size) {
        if (ie_state != ge_source::opened || ib_failed) {
            return 0;
        }
        if (io_file) {
            return io_file->uf_read(aa_buffer, ai_size);
        }
        const qint64 li_got = io_resource->read(aa_buffer, static_cast<qint64>(ai_size));
        if (li_got < 0) {
            ib_failed = true;
            return 0;
        }
        return static_cast<std::size_t>(li_got);
    }

  private:
    ge_source ie_state = ge_source::missing;
    bool ib_failed = false;
    std::string is_path;                     // the file system's path, as bytes
    std::unique_ptr<uo_regularfile> io_file; // a path of the file system
    std::unique_ptr<QFile> io_resource;      // a ":/" path
};

} // namespace

QString w_main::uf_errortitle() {
    return QString::fromUtf8(gs_apptitle.data(), static_cast<qsizetype>(gs_apptitle.size())) +
           QStringLiteral(" Error");
}

void w_main::refusenotfile(const QString& as_path) {
    uf_ask().uf_message(this,
                        QStringLiteral("\"%1\" cannot be opened: it is not a file but a folder, a "
                                       "device or a pipe.")
                            .arg(uf_shownpath(as_path)),
                        uf_errortitle(), ge_buttons::ok, true);
}

void w_main::tellnotsaved(const QString& as_what, const QString& as_path,
                          const QString& as_error) {
    uf_ask().uf_message(this,
                        QStringLiteral("The %1 could not be saved to \"%2\": %3.")
                            .arg(as_what, uf_shownpath(as_path), as_error),
                        uf_errortitle(), ge_buttons::ok, true);
}

void w_main::selectloaded(float ad_x, float ad_y, std::int32_t ai_springs) {
    // What adding each mass with its own selection step would leave: every
    // step takes the highlight off the one before, so only the last one
    // counts, made when the last mass had just been added (every mass there,
    // and only the springs read before it).
    ii_loadhittests += uf_selectwalk(ad_x, ad_y, ai_springs);
}

void w_main::LoadWorld(const std::string& as_path) {
    const QString ls_path = uf_pathtext(as_path);
    uo_worldsource lo_source(ls_path);
    if (lo_source.uf_state() == ge_source::notregular) {
        // Nothing was read, and a save must not aim at it either.
        is_filename.clear();
        refusenotfile(ls_path);
        return;
    }
    // The World takes the settings (K, gravity, drive and drag limited as
    // the sliders limit them) and builds each record as it is read, as
    // AddMass and AddSpring make them, so that no list of every record is
    // kept beside the World. It does so without a selection step per mass:
    // that hit-tests every earlier mass, which makes a large World's load
    // quadratic. One step at the end gives the same selection. The records
    // are counted first, so that the World makes room for them once rather
    // than growing its tables as they come, which would leave the old
    // tables' memory behind.
    uo_worldread lo_read;
    const uo_built lo_built = io_world.uf_readbuild(
        [&lo_source](char* aa_buffer, std::size_t ai_size) {
            return lo_source.uf_read(aa_buffer, ai_size);
        },
        lo_read, lo_source.uf_countrecords());
    // The panel shows what the World took; each slider's change handler sets
    // its value back unchanged and marks the World changed.
    scroll_k->Value(id_k * 1000.0);
    scroll_gravity->Value(id_gravity * 1000.0);
    scroll_amp->Value(id_amp * 1000.0);
    scroll_drag->Value(id_drag * 1000.0);
    m_autoreverse->setChecked(ib_autoreverse);
    m_gravityactsdown->setChecked(io_world.ib_gravityactsdown);
    applyworldsize();

    if (lo_built.ii_masses > 0) {
        if (!ib_running) {
            setworldhasmasses(true);
        }
        selectloaded(static_cast<float>(lo_built.id_lastx), static_cast<float>(lo_built.id_lasty),
                     lo_built.ii_springsatlastmass);
    }

    if (lo_built.ib_complete && lo_read.ie_end == ge_readend::invalid) {
        uf_ask().uf_message(this, QStringLiteral("Invalid file format!"), uf_errortitle(),
                            ge_buttons::ok, false);
        ClearWorld(false);
        return;
    }
    QString ls_why;
    if (!lo_built.ib_complete) {
        ls_why = QString::fromStdString(lo_built.is_why);
    } else if (lo_source.uf_failed()) {
        ls_why = QStringLiteral("the file could not be read to its end");
    } else if (lo_read.ie_end == ge_readend::stopped) {
        ls_why = QString::fromStdString(lo_read.is_why);
    }
    if (!ls_why.isEmpty()) {
        // Saving under the same name would replace the whole file with the
        // part: the World has no file name now, so Save asks where to write.
        is_filename.clear();
        uf_ask().uf_message(this,
                            QStringLiteral("Only part of this World could be read: %1. The rest "
                                           "of the file was not loaded.")
                                .arg(ls_why),
                            uf_errortitle(), ge_buttons::ok, true);
    }
}

void w_main::m_load_Click() {
    switch (uf_savequestion(true)) {
    case ge_asked::stop:
        return;
    case ge_asked::yes:
        // Saved: the World is on disk and makes way before the open chooser.
        ClearWorld(false);
        break;
    case ge_asked::notasked:
    case ge_asked::no:
        break;
    }
    const QString ls_path =
        uf_ask().uf_openfile(this, QStringLiteral("Open Flumo! World"), gs_filters, QString());
    if (ls_path.isEmpty()) {
        return;
    }
    // The chooser lists a name whose bytes are no UTF-8 as Qt decodes it.
    (void)uf_openpath(uf_fromshown(ls_path));
}

} // namespace flumo

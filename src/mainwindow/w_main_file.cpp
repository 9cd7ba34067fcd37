// The Load and Save commands and the World file reader and writer of the
// main window. The file's text form is the codec's (worldfile/); this side
// walks the collections into a World description and builds a World from
// one through the same AddMass and AddSpring the user's commands use.
#include "mainwindow/w_main.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "controls/uc_scroll.h"
#include "platform/qt/uo_ask.h"
#include "worldfile/uo_worlddata.h"

namespace flumo {

namespace {

const QString gs_filters = QStringLiteral("Flumo! Files (*.flm);;All files (*.*)");
const QString gs_errortitle =
    QString::fromUtf8(gs_apptitle.data(), gs_apptitle.size()) + QStringLiteral(" Error");

QString uf_qpath(const std::string& as_path) {
    return QString::fromStdString(as_path);
}

// The default extension, as the system choosers add it: only to a name
// that has none.
QString uf_withextension(const QString& as_path) {
    return QFileInfo(as_path).fileName().contains(QLatin1Char('.')) ? as_path : as_path + ".flm";
}

uo_worldsettings uf_settings(const w_main& ao_main) {
    uo_worldsettings lo_set;
    lo_set.id_k = ao_main.id_k;
    lo_set.id_gravity = ao_main.id_gravity;
    lo_set.id_phase = ao_main.id_phase;
    lo_set.id_amp = ao_main.id_amp;
    lo_set.id_drag = ao_main.id_drag;
    lo_set.ii_direction = ao_main.ii_direction;
    lo_set.ii_gravity = ao_main.ii_gravity;
    lo_set.ib_autoreverse = ao_main.ib_autoreverse;
    lo_set.ib_gravityactsdown = ao_main.m_gravityactsdown->isChecked();
    return lo_set;
}

// The World as the file holds it: every mass, then every spring, each in
// collection order.
uo_worlddata uf_worlddata(const w_main& ao_main) {
    uo_worlddata lo_world;
    lo_world.io_settings = uf_settings(ao_main);
    for (const auto& lo_mass : ao_main.io_masses->NewEnum()) {
        uo_massrecord lo_record;
        lo_record.is_name = lo_mass->Name();
        lo_mass->uf_getpos(lo_record.id_x, lo_record.id_y);
        lo_record.id_velX = lo_mass->id_velX;
        lo_record.id_velY = lo_mass->id_velY;
        lo_record.ib_fixed = lo_mass->uf_isfixed();
        lo_world.io_records.emplace_back(std::move(lo_record));
    }
    for (const auto& lo_spring : ao_main.io_springs->NewEnum()) {
        uo_springrecord lo_record;
        lo_record.is_name = lo_spring->Name();
        lo_spring->uf_getmasses(lo_record.is_mass1, lo_record.is_mass2);
        lo_record.id_startlength = lo_spring->id_startlength;
        lo_record.ib_muscle = lo_spring->uf_ismuscle();
        lo_record.id_phase = lo_spring->uf_getphase();
        lo_world.io_records.emplace_back(std::move(lo_record));
    }
    return lo_world;
}

} // namespace

// ---- writing ------------------------------------------------------------------

namespace {

// The World's file bytes; false, with the reason, when the file cannot hold
// it (a number that is not finite, a name that would not read back).
bool uf_worldbytes(const w_main& ao_main, std::string& as_text, QString& as_error) {
    std::string ls_error;
    if (!uf_writeworld(uf_worlddata(ao_main), as_text, ls_error)) {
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
    const QString ls_path = uf_qpath(as_path);
    QString ls_error;
    bool lb_written = false;
    std::string ls_text;
    if (uf_worldbytes(*this, ls_text, ls_error)) {
        // The new content goes to a temporary file beside the target, which
        // takes the target's place only once it is complete; until then, and
        // on any failure, the old file stays as it was.
        QSaveFile lo_file(ls_path);
        if (!lo_file.open(QIODevice::WriteOnly)) {
            ls_error = lo_file.errorString();
        } else if (!uf_writeall(lo_file, ls_text, ls_error)) {
            lo_file.cancelWriting();
        } else if (!lo_file.commit()) {
            ls_error = lo_file.errorString();
        } else {
            lb_written = true;
        }
    }
    if (!lb_written) {
        uf_ask().uf_message(this,
                            QStringLiteral("The World could not be saved to \"%1\": %2.")
                                .arg(QDir::toNativeSeparators(ls_path), ls_error),
                            gs_errortitle, ge_buttons::ok, true);
        return false;
    }
    ib_saved = true;
    return true;
}

void w_main::SaveWorld(const std::string& as_path) {
    (void)uf_saveworld(as_path);
}

w_main::ge_save w_main::uf_savecommand() {
    const QString ls_start = uf_qpath(is_filename);
    QString ls_path =
        uf_ask().uf_savefile(this, QStringLiteral("Save Flumo! World"), gs_filters, ls_start);
    if (ls_path.isEmpty()) {
        return ge_save::cancelled;
    }
    const QString ls_chosen = ls_path;
    ls_path = uf_withextension(ls_chosen);
    // The chooser confirmed replacing the name it gave; a name that only the
    // added extension makes an existing file is confirmed here.
    if (ls_path != ls_chosen && QFileInfo::exists(ls_path) &&
        uf_ask().uf_message(this,
                            QStringLiteral("%1 already exists.\nDo you want to replace it?")
                                .arg(QDir::toNativeSeparators(ls_path)),
                            QStringLiteral("Save Flumo! World"), ge_buttons::yesno,
                            true) != ge_answer::yes) {
        return ge_save::cancelled;
    }
    return uf_saveworld(ls_path.toStdString()) ? ge_save::saved : ge_save::failed;
}

void w_main::m_save_Click() {
    (void)uf_savecommand();
}

// ---- reading ------------------------------------------------------------------

void w_main::LoadWorld(const std::string& as_path) {
    // A file that cannot be opened reads like an empty one.
    std::string ls_bytes;
    QFile lo_file(uf_qpath(as_path));
    if (lo_file.open(QIODevice::ReadOnly)) {
        ls_bytes = lo_file.readAll().toStdString();
        lo_file.close();
    }
    const uo_worldread lo_read = uf_readworld(ls_bytes, uf_settings(*this));

    const uo_worldsettings& lo_set = lo_read.io_settings;
    id_k = lo_set.id_k;
    id_gravity = lo_set.id_gravity;
    id_phase = lo_set.id_phase;
    id_amp = lo_set.id_amp;
    id_drag = lo_set.id_drag;
    ii_direction = lo_set.ii_direction;
    ii_gravity = lo_set.ii_gravity;
    // Each slider limits the value to its range and whole steps, and its
    // change handler takes the setting back from it (marking the World
    // changed). Phase, direction and gravity sign stand as read.
    scroll_k->Value(id_k * 1000.0);
    scroll_gravity->Value(id_gravity * 1000.0);
    scroll_amp->Value(id_amp * 1000.0);
    scroll_drag->Value(id_drag * 1000.0);
    ib_autoreverse = lo_set.ib_autoreverse;
    m_autoreverse->setChecked(ib_autoreverse);
    m_gravityactsdown->setChecked(lo_set.ib_gravityactsdown);

    for (const uo_worldrecord& lo_record : lo_read.io_records) {
        if (const auto* lo_mass = std::get_if<uo_massrecord>(&lo_record)) {
            // Refused when the name's canvas object is taken (" 5" and "5"
            // share one): the load ends there, like any failing record.
            const auto lo_new =
                AddMass(lo_mass->id_x, lo_mass->id_y, lo_mass->ib_fixed, lo_mass->is_name);
            if (!lo_new) {
                return;
            }
            lo_new->id_velX = lo_mass->id_velX;
            lo_new->id_velY = lo_mass->id_velY;
        } else {
            const auto& lo_spring = std::get<uo_springrecord>(lo_record);
            const auto lo_mass1 = io_masses->Item(lo_spring.is_mass1);
            const auto lo_mass2 = io_masses->Item(lo_spring.is_mass2);
            if (!lo_mass1 || !lo_mass2) {
                return;
            }
            const auto lo_new = AddSpring(lo_mass1, lo_mass2);
            if (!lo_new) {
                return;
            }
            lo_new->id_startlength = lo_spring.id_startlength;
            if (lo_spring.ib_muscle) {
                lo_new->uf_setphase(lo_spring.id_phase, true);
            }
        }
    }
    if (lo_read.ie_end == ge_readend::invalid) {
        uf_ask().uf_message(this, QStringLiteral("Invalid file format!"), gs_errortitle,
                            ge_buttons::ok, false);
        ClearWorld(false);
    }
}

void w_main::m_load_Click() {
    switch (uf_savequestion(true)) {
    case ge_asked::stop:
        return;
    case ge_asked::yes:
        // Cleared whether or not anything was saved: cancelling the open
        // chooser now leaves an empty World.
        ClearWorld(false);
        break;
    case ge_asked::notasked:
    case ge_asked::no:
        break;
    }
    QString ls_path =
        uf_ask().uf_openfile(this, QStringLiteral("Open Flumo! World"), gs_filters, QString());
    if (ls_path.isEmpty()) {
        return;
    }
    // The name need not exist; one without an extension that does not exist
    // as typed gets the default extension.
    if (!QFileInfo::exists(ls_path)) {
        ls_path = uf_withextension(ls_path);
    }
    ClearWorld(false);
    is_filename = ls_path.toStdString();
    LoadWorld(is_filename);
}

} // namespace flumo

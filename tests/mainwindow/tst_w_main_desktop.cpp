// The main window's desktop habits: a World given by name (the command
// line, the recent list, a drop) opens exactly as File > Load opens it;
// drops of anything but one local .flm file are refused; the pacing, the
// recent list and the choosers' folder outlive the window; Ctrl+Q and F11.
// The settings live under a temporary XDG_CONFIG_HOME made before the
// application starts.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <array>
#include <memory>
#include <optional>

#include "mainwindow/w_main.h"
#include "platform/qt/uo_canvaswidget.h"
#include "platform/qt/uo_settings.h"
#include "platform/twips.h"
#include "scriptask.h"
#include "worldfiles.h"

using namespace flumo;
using namespace flumo::testfiles;

namespace {

const QByteArray gs_example = "\"Flumo! 1.2.1\"\r\n"
                              ".3,2,1.5,.5,.2,-1,-1,0,0\r\n"
                              "#FALSE#,#FALSE#,#FALSE#\r\n"
                              "\"mass\"\r\n"
                              "\" 0\",1200,960,3,-4,#FALSE#\r\n"
                              "\"mass\"\r\n"
                              "\" 1\",2400,960,0,0,#TRUE#\r\n"
                              "\"spring\"\r\n"
                              "\" 0\",\" 0\",\" 1\",1000,#TRUE#,.5\r\n"
                              "\"...\"\r\n";
const QByteArray gs_head = "\"Flumo! 1.2.1\"\r\n.2,1,0,.25,.1,1,1,0,0\r\n#TRUE#,#TRUE#,#FALSE#\r\n";

// Everything a load can set: settings, check marks, masses and springs with
// their numbers, the file name.
QString uf_state(const w_main& ao_w) {
    QStringList lo_out;
    lo_out << QStringLiteral("k=%1 g=%2 phase=%3 amp=%4 drag=%5 dir=%6 sign=%7 auto=%8 down=%9")
                  .arg(ao_w.id_k)
                  .arg(ao_w.id_gravity)
                  .arg(ao_w.id_phase)
                  .arg(ao_w.id_amp)
                  .arg(ao_w.id_drag)
                  .arg(ao_w.ii_direction)
                  .arg(ao_w.ii_gravity)
                  .arg(ao_w.ib_autoreverse)
                  .arg(ao_w.m_gravityactsdown->isChecked());
    for (const auto& lo_mass : ao_w.io_masses->NewEnum()) {
        double ld_x = 0, ld_y = 0;
        lo_mass->uf_getpos(ld_x, ld_y);
        lo_out << QStringLiteral("mass[%1] %2,%3 v=%4,%5 fixed=%6")
                      .arg(QString::fromStdString(lo_mass->Name()))
                      .arg(ld_x)
                      .arg(ld_y)
                      .arg(lo_mass->id_velX)
                      .arg(lo_mass->id_velY)
                      .arg(lo_mass->uf_isfixed());
    }
    for (const auto& lo_spring : ao_w.io_springs->NewEnum()) {
        std::string ls_1, ls_2;
        lo_spring->uf_getmasses(ls_1, ls_2);
        lo_out << QStringLiteral("spring %1>%2 start=%3 muscle=%4 phase=%5")
                      .arg(QString::fromStdString(ls_1), QString::fromStdString(ls_2))
                      .arg(lo_spring->uf_getstartlength())
                      .arg(lo_spring->uf_ismuscle())
                      .arg(lo_spring->uf_getphase());
    }
    lo_out << QStringLiteral("file=") + QString::fromStdString(ao_w.is_filename);
    return lo_out.join('\n');
}

// The calls of the scripted ask but the open chooser's.
QStringList uf_asked(const uo_scriptask& ao_ask) {
    QStringList lo_calls = ao_ask.io_calls;
    lo_calls.removeIf([](const QString& as_call) { return as_call.startsWith("open|"); });
    return lo_calls;
}

QStringList uf_itemtexts(const QMenu* ao_menu) {
    QStringList lo_texts;
    for (const QAction* lo_item : ao_menu->actions()) {
        lo_texts << (lo_item->isSeparator() ? QStringLiteral("-") : lo_item->text());
    }
    return lo_texts;
}

// A drag's data holding these URLs.
std::unique_ptr<QMimeData> uf_urls(const QList<QUrl>& ao_urls) {
    auto lo_data = std::make_unique<QMimeData>();
    lo_data->setUrls(ao_urls);
    return lo_data;
}

} // namespace

class tst_w_main_desktop : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<w_main> io_w;
    uo_scriptask io_ask;
    std::optional<QTemporaryDir> io_dir;

    QString uf_path(const QString& as_name) const { return io_dir->filePath(as_name); }

    // Drags ao_data onto the window and drops it; whether each of the two
    // events was accepted. The opening itself follows once the drop has
    // returned, so the pending events are handled afterwards.
    std::pair<bool, bool> dragdrop(const QMimeData& ao_data) {
        QDragEnterEvent lo_enter(QPoint(20, 20), Qt::CopyAction, &ao_data, Qt::LeftButton,
                                 Qt::NoModifier);
        QCoreApplication::sendEvent(io_w.get(), &lo_enter);
        QDropEvent lo_drop(QPointF(20, 20), Qt::CopyAction, &ao_data, Qt::LeftButton,
                           Qt::NoModifier);
        QCoreApplication::sendEvent(io_w.get(), &lo_drop);
        QCoreApplication::processEvents();
        return {lo_enter.isAccepted(), lo_drop.isAccepted()};
    }

  private slots:
    void initTestCase() {
        settwipsperpixel(15, 15);
        // The settings file lies in the temporary configuration folder.
        QCOMPARE(uo_settings().uf_filename(),
                 qEnvironmentVariable("XDG_CONFIG_HOME") + "/Flumo/flumo.conf");
    }
    void init() {
        QFile::remove(uo_settings().uf_filename());
        io_dir.emplace();
        QVERIFY(io_dir->isValid());
        io_ask = uo_scriptask();
        setask(&io_ask);
        io_w = std::make_unique<w_main>();
    }
    void cleanup() {
        io_w.reset();
        setask(nullptr);
        io_dir.reset();
    }

    // ---- opening by name -------------------------------------------------------
    void openpathAsLoad_data() {
        QTest::addColumn<QString>("name");     // the name given
        QTest::addColumn<QString>("file");     // the file on disk, empty for none
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("read");        // read whole, so it goes on the recent list
        QTest::newRow("good file") << "walk.flm" << "walk.flm" << gs_example << true;
        QTest::newRow("capital extension") << "WALK.FLM" << "WALK.FLM" << gs_example << true;
        QTest::newRow("extension added") << "walk" << "walk.flm" << gs_example << true;
        QTest::newRow("missing file") << "gone.flm" << "" << QByteArray() << false;
        QTest::newRow("malformed file") << "bad.flm" << "bad.flm"
                                        << gs_head + "\"mass\"\r\n\" 0\",1,2,0,0,#FALSE#\r\n\"Mass\"\r\n"
                                        << false;
    }
    // A name given to the window (command line, recent list, drop) opens as
    // File > Load opens the same name from its chooser: the same World, the
    // same file name, the same messages.
    void openpathAsLoad() {
        QFETCH(QString, name);
        QFETCH(QString, file);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, read);
        if (!file.isEmpty()) {
            write(uf_path(file), bytes);
        }

        io_ask.io_files = {uf_path(name)};
        io_w->m_load_Click();
        const QString ls_loaded = uf_state(*io_w);
        const QStringList lo_loadasked = uf_asked(io_ask);

        uo_scriptask lo_ask;
        setask(&lo_ask);
        w_main lo_other;
        QCOMPARE(lo_other.uf_openpath(uf_path(name)), read);
        QCOMPARE(uf_state(lo_other), ls_loaded);
        QCOMPARE(uf_asked(lo_ask), lo_loadasked);
        QCOMPARE(uo_settings().uf_recent(),
                 read ? QStringList{QDir::cleanPath(uf_path(file))} : QStringList{});
        setask(&io_ask);
    }

    // ---- drag and drop -----------------------------------------------------------
    void drop_data() {
        QTest::addColumn<QStringList>("names"); // files dropped, made beforehand
        QTest::addColumn<bool>("remote");       // given as http URLs instead
        QTest::addColumn<bool>("accepted");
        QTest::newRow(".flm") << QStringList{"walk.flm"} << false << true;
        QTest::newRow(".FLM") << QStringList{"WALK.FLM"} << false << true;
        QTest::newRow(".txt") << QStringList{"walk.txt"} << false << false;
        QTest::newRow("no extension") << QStringList{"walk"} << false << false;
        QTest::newRow("two World files") << QStringList{"a.flm", "b.flm"} << false << false;
        QTest::newRow("not a local file") << QStringList{"walk.flm"} << true << false;
    }
    void drop() {
        QFETCH(QStringList, names);
        QFETCH(bool, remote);
        QFETCH(bool, accepted);
        QList<QUrl> lo_urls;
        for (const QString& ls_name : names) {
            write(uf_path(ls_name), gs_example);
            lo_urls << (remote ? QUrl("http://example.org/" + ls_name) : QUrl::fromLocalFile(uf_path(ls_name)));
        }
        const auto lo_data = uf_urls(lo_urls);
        QCOMPARE(dragdrop(*lo_data), std::make_pair(accepted, accepted));
        QCOMPARE(io_w->io_masses->Count(), accepted ? 2 : 0);
        QCOMPARE(QString::fromStdString(io_w->is_filename), accepted ? uf_path(names[0]) : QString());
        QVERIFY(io_ask.io_calls.isEmpty());
    }

    // A drop on a changed World asks first; Cancel keeps it, No throws it away.
    void dropAsksToSave_data() {
        QTest::addColumn<ge_answer>("answer");
        QTest::addColumn<int>("masses"); // afterwards
        QTest::newRow("Cancel") << ge_answer::cancel << 1;
        QTest::newRow("No") << ge_answer::no << 2;
    }
    void dropAsksToSave() {
        QFETCH(ge_answer, answer);
        QFETCH(int, masses);
        write(uf_path("walk.flm"), gs_example);
        QVERIFY(io_w->AddMass(500, 500, false, ""));
        io_ask.io_answers = {answer};
        const auto lo_data = uf_urls({QUrl::fromLocalFile(uf_path("walk.flm"))});
        QCOMPARE(dragdrop(*lo_data), std::make_pair(true, true));
        QCOMPARE(io_ask.io_calls,
                 QStringList{"message|Do you wish to save this World?|Flumo!|yesnocancel|!"});
        QCOMPARE(io_w->io_masses->Count(), masses);
    }

    // While the World runs the File menu is off, and so are drops.
    void noDropWhileRunning() {
        write(uf_path("walk.flm"), gs_example);
        io_w->ib_running = true;
        const auto lo_data = uf_urls({QUrl::fromLocalFile(uf_path("walk.flm"))});
        QCOMPARE(dragdrop(*lo_data), std::make_pair(false, false));
        io_w->ib_running = false;
        QCOMPARE(io_w->io_masses->Count(), 0);
    }

    // ---- settings kept between runs ----------------------------------------------
    void speedIsKept_data() {
        QTest::addColumn<int>("item"); // of the pacing menu: Slow, Normal, Fast, Full speed
        QTest::addColumn<int>("rate");
        QTest::newRow("Slow") << 0 << int(w_main::gi_slow);
        QTest::newRow("Fast") << 2 << int(w_main::gi_fast);
        QTest::newRow("Full speed") << 3 << int(w_main::gi_fullspeed);
    }
    void speedIsKept() {
        QFETCH(int, item);
        QFETCH(int, rate);
        const auto lf_items = [](const w_main& ao_w) {
            return std::array{ao_w.m_speedslow, ao_w.m_speednormal, ao_w.m_speedfast,
                              ao_w.m_speedfull};
        };
        lf_items(*io_w)[item]->trigger();
        QCOMPARE(io_w->ii_stepspersecond, rate);

        // A window made without the stored settings starts as designed.
        w_main lo_next;
        QCOMPARE(lo_next.ii_stepspersecond, int(w_main::gi_normalspeed));
        lo_next.loadsettings();
        QCOMPARE(lo_next.ii_stepspersecond, rate);
        QVERIFY(lf_items(lo_next)[item]->isChecked());
    }

    // A stored rate that is no item of the menu is not taken.
    void strangeSpeedIgnored() {
        uo_settings().setspeed(17);
        io_w->loadsettings();
        QCOMPARE(io_w->ii_stepspersecond, int(w_main::gi_normalspeed));
        QVERIFY(io_w->m_speednormal->isChecked());
    }

    // The recent list: newest first, each file once, at most eight, kept
    // for the next window; a file that has gone is dropped with a message.
    void recentList() {
        QStringList lo_paths;
        for (int li_i = 0; li_i < 10; ++li_i) {
            lo_paths << uf_path(QStringLiteral("w%1.flm").arg(li_i));
            write(lo_paths.back(), gs_example);
            QVERIFY(io_w->uf_openpath(lo_paths.back()));
        }
        io_w->ib_saved = true;
        QVERIFY(io_w->uf_openpath(lo_paths[5])); // again: to the front, not twice
        const QStringList lo_expected{lo_paths[5], lo_paths[9], lo_paths[8], lo_paths[7],
                                      lo_paths[6], lo_paths[4], lo_paths[3], lo_paths[2]};
        QCOMPARE(uo_settings().uf_recent(), lo_expected);

        w_main lo_next;
        QVERIFY(!lo_next.m_recent->isEnabled());
        lo_next.loadsettings();
        QVERIFY(lo_next.m_recent->isEnabled());
        QStringList lo_menu;
        for (int li_i = 0; li_i < 8; ++li_i) {
            lo_menu << QStringLiteral("&%1 %2").arg(li_i + 1).arg(lo_expected[li_i]);
        }
        lo_menu << "-" << "&Clear List";
        QCOMPARE(uf_itemtexts(lo_next.m_recent), lo_menu);

        // Choosing an entry opens it; one that has gone is dropped.
        lo_next.m_recent->actions().at(2)->trigger();
        QCOMPARE(QString::fromStdString(lo_next.is_filename), lo_expected[2]);
        QCOMPARE(uo_settings().uf_recent().first(), lo_expected[2]);
        QVERIFY(io_ask.io_calls.isEmpty());

        QVERIFY(QFile::remove(lo_expected[4]));
        lo_next.ib_saved = true;
        lo_next.m_recent->actions().at(4)->trigger();
        QCOMPARE(io_ask.io_calls,
                 QStringList{"message|\"" + lo_expected[4] +
                             "\" is no longer there; it has been taken off the recent list.|Flumo!|ok|!"});
        QCOMPARE(QString::fromStdString(lo_next.is_filename), lo_expected[2]); // World kept
        QCOMPARE(uo_settings().uf_recent().size(), 7);
        QVERIFY(!uo_settings().uf_recent().contains(lo_expected[4]));
        QCOMPARE(lo_next.m_recent->actions().size(), 7 + 2);

        lo_next.m_clearrecent->trigger();
        QCOMPARE(uo_settings().uf_recent(), QStringList{});
        QVERIFY(!lo_next.m_recent->isEnabled());
    }

    // A '&' in a path shows as itself, not as a mnemonic.
    void recentAmpersand() {
        const QString ls_path = uf_path("rock & roll.flm");
        write(ls_path, gs_example);
        QVERIFY(io_w->uf_openpath(ls_path));
        QCOMPARE(io_w->m_recent->actions().at(0)->text(),
                 "&1 " + QString(ls_path).replace("&", "&&"));
    }

    // The real choosers start where the last one was left when they are given
    // no start, and remember where the chosen file lies.
    void choosersKeepTheFolder_data() {
        QTest::addColumn<bool>("save");
        QTest::newRow("open") << false;
        QTest::newRow("save") << true;
    }
    void choosersKeepTheFolder() {
        QFETCH(bool, save);
        setask(nullptr);
        QVERIFY(QDir(io_dir->path()).mkpath("first"));
        QVERIFY(QDir(io_dir->path()).mkpath("second"));
        uo_settings().setlastfolder(uf_path("first/old.flm"));
        QCOMPARE(uo_settings().uf_lastfolder(), uf_path("first"));

        QString ls_shown;
        QTimer::singleShot(0, [&] {
            auto* lo_dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(lo_dialog);
            ls_shown = lo_dialog->directory().absolutePath();
            lo_dialog->setOption(QFileDialog::DontConfirmOverwrite);
            lo_dialog->selectFile(uf_path("second/new.flm"));
            static_cast<QDialog*>(lo_dialog)->accept();
        });
        const QString ls_title = QStringLiteral("Choose");
        const QString ls_filters = QStringLiteral("Flumo! Files (*.flm);;All files (*)");
        const QString ls_chosen = save ? uf_ask().uf_savefile(io_w.get(), ls_title, ls_filters, {},
                                                                 QStringLiteral("flm"))
                                       : uf_ask().uf_openfile(io_w.get(), ls_title, ls_filters, {});
        setask(&io_ask);
        QCOMPARE(ls_shown, uf_path("first"));
        QCOMPARE(ls_chosen, uf_path("second/new.flm"));
        QCOMPARE(uo_settings().uf_lastfolder(), uf_path("second"));
    }

    // ---- keys --------------------------------------------------------------------
    void keys() {
        io_w->show();
        QVERIFY(QTest::qWaitForWindowActive(io_w.get()));
        QTest::keyClick(io_w.get(), Qt::Key_F11);
        QVERIFY(io_w->ib_fullscreen);
        QTest::keyClick(io_w->pb_main, Qt::Key_F11);
        QVERIFY(!io_w->ib_fullscreen);

        // Ctrl+Q asks to close as "Close" does: the save question first.
        QVERIFY(io_w->AddMass(500, 500, false, ""));
        io_ask.io_answers = {ge_answer::no};
        QTest::keyClick(io_w.get(), Qt::Key_Q, Qt::ControlModifier);
        QCOMPARE(io_ask.io_calls, QStringList{"message|Do you wish to save this World?|Flumo!|yesno|!"});
        QVERIFY(!io_w->isVisible());
    }
};

// The settings folder must be set before the application reads any path.
int main(int argc, char** argv) {
    QTemporaryDir lo_config;
    if (!lo_config.isValid()) {
        return 1;
    }
    qputenv("XDG_CONFIG_HOME", lo_config.path().toLocal8Bit());
    QApplication lo_app(argc, argv);
    tst_w_main_desktop lo_test;
    return QTest::qExec(&lo_test, argc, argv);
}

#include "tst_w_main_desktop.moc"

// Autosave and recovery: when the recovery file is written and removed, what
// a start-up finds and offers, and what it does with a file it cannot read.
// Every window here keeps its recovery in a temporary folder.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

#include "controls/uc_scroll.h"
#include "mainwindow/w_main.h"
#include "platform/qt/uo_recovery.h"
#include "platform/qt/uo_settings.h"
#include "platform/qt/uo_testclock.h"
#include "platform/twips.h"
#include "scriptask.h"
#include "worldfiles.h"

using namespace flumo;
using namespace flumo::testfiles;

namespace {

constexpr std::int64_t gi_second = 1'000'000'000;
const QString gs_restore = "message|Flumo! did not close normally. Restore the World you were "
                           "working on?|Flumo!|yesno|!";
const QString gs_invalid = "message|Invalid file format!|Flumo! Error|ok|";
// A World file with one free mass.
const QByteArray gs_onemass =
    "\"Flumo! 1.2.1\"\r\n.2,1,0,.25,.1,1,1,0,0\r\n#TRUE#,#TRUE#,#FALSE#\r\n"
    "\"mass\"\r\n\" 0\",1200,960,0,0,#FALSE#\r\n\"...\"\r\n";

} // namespace

class tst_w_main_recovery : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<QTemporaryDir> io_dir;
    std::unique_ptr<w_main> io_w;
    uo_scriptask io_ask;
    uo_testclock io_clock;

    QString uf_worldfile() const { return QDir(io_dir->path()).filePath("recovery.flm"); }
    bool uf_pending() const {
        if (io_w && io_w->io_recovery) {
            io_w->io_recovery->wait(); // the autosave's own thread has written
        }
        return QFile::exists(uf_worldfile());
    }
    QByteArray uf_recovered() const {
        return uf_pending() ? uf_read(uf_worldfile()) : QByteArray("<missing>");
    }
    QStringList uf_aside() const {
        return QDir(io_dir->path()).entryList({"recovery-unreadable-*"}, QDir::Files);
    }

    // Two masses, a spring between them, a changed setting: a World worth keeping.
    void buildworld(w_main& ao_w) {
        const auto lo_m0 = ao_w.AddMass(1200, 960, false, "");
        const auto lo_m1 = ao_w.AddMass(2400, 960, true, "");
        QVERIFY(lo_m0 && lo_m1);
        QVERIFY(ao_w.AddSpring(lo_m0, lo_m1));
        ao_w.scroll_k->Value(125);
        ao_w.id_phase = 2.5;
        QVERIFY(!ao_w.ib_saved);
    }

    // A window with a recovery started in the temporary folder.
    void start() {
        io_w = std::make_unique<w_main>();
        io_w->startrecovery(io_dir->path());
        QVERIFY(io_w->io_recovery);
    }

    // A run that ended without closing left ab_bytes as its recovery.
    void leave(const QByteArray& as_bytes, const QString& as_name) {
        uo_recovery lo_store(io_dir->path());
        QString ls_error;
        QVERIFY2(lo_store.uf_write(as_bytes, as_name, ls_error), qPrintable(ls_error));
    }

  private slots:
    void initTestCase() {
        settwipsperpixel(15, 15);
        // Nothing here may reach the user's own data folder.
        QStandardPaths::setTestModeEnabled(true);
    }
    void init() {
        io_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(io_dir->isValid());
        io_ask = uo_scriptask();
        setask(&io_ask);
        io_clock = uo_testclock();
        setclock(&io_clock);
    }
    void cleanup() {
        io_w.reset();
        setclock(nullptr);
        setask(nullptr);
        io_dir.reset();
    }

    // ---- autosave ----------------------------------------------------------------
    void written_once_the_interval_has_passed() {
        start();
        QCOMPARE(io_ask.io_calls, QStringList()); // nothing was left, nothing asked
        buildworld(*io_w);
        io_w->is_filename = "/some/world.flm";
        io_clock.ii_now = 5 * gi_second;
        io_w->autosavetick(); // the changes are seen
        io_clock.ii_now += w_main::gi_autosaveinterval - 1;
        io_w->autosavetick();
        QVERIFY(!uf_pending());
        io_clock.ii_now += 1;
        io_w->autosavetick();
        QCOMPARE(uf_recovered(), uf_bytes(*io_w));
        QCOMPARE(uf_read(QDir(io_dir->path()).filePath("recovery.name")), QByteArray("/some/world.flm"));

        // A later change waits for the next interval, counted from the write.
        io_w->scroll_drag->Value(700);
        const QByteArray ls_changed = uf_bytes(*io_w);
        io_clock.ii_now += w_main::gi_autosaveinterval - 1;
        io_w->autosavetick();
        QVERIFY(uf_recovered() != ls_changed);
        io_clock.ii_now += 1;
        io_w->autosavetick();
        QCOMPARE(uf_recovered(), ls_changed);
    }

    // The window's own timer does the checking while the program waits.
    void the_timer_checks() {
        start();
        buildworld(*io_w);
        io_w->autosavetick();
        io_clock.ii_now += w_main::gi_autosaveinterval;
        QVERIFY(io_w->io_autosavetimer->isActive());
        io_w->io_autosavetimer->setInterval(1);
        QTRY_VERIFY(uf_pending());
        QCOMPARE(uf_recovered(), uf_bytes(*io_w));
    }

    void written_when_the_loop_stops() {
        start();
        buildworld(*io_w);
        io_w->show();
        QVERIFY(QTest::qWaitForWindowExposed(io_w.get()));
        const QByteArray ls_before = uf_bytes(*io_w);
        int li_steps = 0;
        io_clock.io_ondispatch = [&] {
            if (++li_steps == 7) {
                io_w->cb_cancel->click();
            }
        };
        io_w->m_play_Click();
        QCOMPARE(li_steps, 7);
        // The World as the run left it, not as it was before.
        QCOMPARE(uf_recovered(), uf_bytes(*io_w));
        QVERIFY(uf_recovered() != ls_before);
    }

    // With nothing to lose the recovery goes at the next check.
    void removed_when_nothing_is_left_to_lose_data() {
        QTest::addColumn<QString>("action");
        QTest::newRow("saved") << "save";
        QTest::newRow("New, not saved") << "new";
        QTest::newRow("every mass removed") << "remove";
    }
    void removed_when_nothing_is_left_to_lose() {
        QFETCH(QString, action);
        start();
        buildworld(*io_w);
        io_w->autosavenow();
        QVERIFY(uf_pending());
        if (action == "save") {
            QVERIFY(io_w->uf_saveworld(io_dir->filePath("kept.flm").toStdString()));
        } else if (action == "new") {
            io_ask.io_answers = {ge_answer::no};
            io_w->m_new_Click();
        } else {
            io_w->RemoveMass(" 0");
            io_w->RemoveMass(" 1");
        }
        io_w->autosavetick();
        QVERIFY(!uf_pending());
        QVERIFY(uf_aside().isEmpty());
    }

    // Another World opened over this one after the user declined to save it:
    // the copy of the World they let go goes at once, and a crash before the
    // next autosave does not offer it back. Cancel keeps both.
    void declined_before_another_world_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<ge_answer>("answer");
        QTest::newRow("example, No") << "example" << ge_answer::no;
        QTest::newRow("recent, No") << "recent" << ge_answer::no;
        QTest::newRow("command line, No") << "command line" << ge_answer::no;
        QTest::newRow("example, Cancel") << "example" << ge_answer::cancel;
        QTest::newRow("recent, Cancel") << "recent" << ge_answer::cancel;
    }
    void declined_before_another_world() {
        QFETCH(QString, how);
        QFETCH(ge_answer, answer);
        const QString ls_file = io_dir->filePath("other.flm");
        write(ls_file, gs_onemass);
        start();
        buildworld(*io_w);
        io_w->autosavenow();
        const QByteArray ls_world = uf_bytes(*io_w);
        QCOMPARE(uf_recovered(), ls_world);

        io_ask.io_answers = {answer};
        if (how == "example") {
            io_w->openexample("pendulum.flm");
        } else if (how == "recent") {
            io_w->m_recent_Click(ls_file);
        } else {
            io_w->opencommandline(ls_file);
        }
        QCOMPARE(io_ask.io_calls,
                 QStringList{"message|Do you wish to save this World?|Flumo!|yesnocancel|!"});
        if (answer == ge_answer::no) {
            QVERIFY(io_w->io_masses->Count() != 2);
            QVERIFY(!uf_pending());
        } else {
            QCOMPARE(uf_bytes(*io_w), ls_world);
            QCOMPARE(uf_recovered(), ls_world);
        }
    }

    void normal_exit_leaves_none_data() {
        QTest::addColumn<ge_answer>("answer");
        QTest::newRow("not saved") << ge_answer::no;
        QTest::newRow("saved") << ge_answer::yes;
    }
    void normal_exit_leaves_none() {
        QFETCH(ge_answer, answer);
        start();
        buildworld(*io_w);
        io_w->autosavenow();
        QVERIFY(uf_pending());
        io_ask.io_answers = {answer};
        io_ask.io_files = {io_dir->filePath("kept.flm")};
        io_w->show();
        QVERIFY(io_w->close());
        io_w.reset();
        QVERIFY(!QFile::exists(uf_worldfile()));
        QCOMPARE(QFile::exists(io_dir->filePath("kept.flm")), answer == ge_answer::yes);
    }

    // A World that goes without the save question (the window destroyed
    // without closing) is kept for the next start.
    void kept_when_the_world_goes_unasked() {
        start();
        buildworld(*io_w);
        const QByteArray ls_world = uf_bytes(*io_w);
        io_w.reset();
        QCOMPARE(uf_recovered(), ls_world);
    }

    // ---- start-up --------------------------------------------------------------------
    // The World's name comes back byte for byte, also one that is no UTF-8,
    // so that Save after a restore writes the World's own file.
    void restore_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("never saved") << QByteArray();
        QTest::newRow("opened from a file") << QByteArray("/some/world.flm");
        QTest::newRow("UTF-8 name") << QByteArray("/some/gr\xc3\xbcn.flm");
        QTest::newRow("bytes FF FE") << QByteArray("/some/in_\xff\xfe.flm");
        QTest::newRow("Latin-1 folder") << QByteArray("/caf\xe9/world.flm");
    }
    void restore() {
        QFETCH(QByteArray, name);
        start();
        buildworld(*io_w);
        io_w->is_filename = name.toStdString();
        io_w->autosavenow();
        const QByteArray ls_world = uf_bytes(*io_w);
        io_w.reset(); // the run ends; the recovery is left

        io_ask.io_answers = {ge_answer::yes};
        start();
        QCOMPARE(io_ask.io_calls, QStringList{gs_restore});
        QCOMPARE(uf_bytes(*io_w), ls_world);
        QCOMPARE(QByteArray::fromStdString(io_w->is_filename), name);
        QCOMPARE(io_w->io_masses->Count(), 2);
        QVERIFY(!io_w->ib_saved);
        QVERIFY(io_w->m_play->isEnabled());
        QVERIFY(uf_pending()); // kept until the World is saved or thrown away
    }

    // A World file named on the command line opens after the restore; the
    // restored World is the user's unsaved work and goes only when they say so.
    void command_line_file_after_restore_data() {
        QTest::addColumn<ge_answer>("answer"); // to the save question
        QTest::addColumn<int>("masses");       // afterwards
        QTest::newRow("Cancel keeps the restored World") << ge_answer::cancel << 2;
        QTest::newRow("No opens the file") << ge_answer::no << 1;
    }
    void command_line_file_after_restore() {
        QFETCH(ge_answer, answer);
        QFETCH(int, masses);
        start();
        buildworld(*io_w);
        io_w->autosavenow();
        const QByteArray ls_world = uf_bytes(*io_w);
        io_w.reset();
        const QString ls_file = io_dir->filePath("other.flm");
        write(ls_file, gs_onemass);

        io_ask.io_answers = {ge_answer::yes, answer};
        start();
        io_w->opencommandline(ls_file);
        QCOMPARE(io_ask.io_calls,
                 (QStringList{gs_restore,
                              "message|Do you wish to save this World?|Flumo!|yesnocancel|!"}));
        QCOMPARE(io_w->io_masses->Count(), masses);
        if (answer == ge_answer::cancel) {
            QCOMPARE(uf_bytes(*io_w), ls_world);
            QCOMPARE(uf_recovered(), ls_world);
        } else {
            QCOMPARE(QString::fromStdString(io_w->is_filename), ls_file);
        }
    }

    void declined_restore_removes_it() {
        leave(gs_onemass, QString());
        io_ask.io_answers = {ge_answer::no};
        start();
        QCOMPARE(io_ask.io_calls, QStringList{gs_restore});
        QVERIFY(!uf_pending());
        QCOMPARE(io_w->io_masses->Count(), 0);
        QVERIFY(uf_aside().isEmpty());
    }

    void unreadable_recovery_is_set_aside_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("not a World") << QByteArray("PK\x03\x04 zipped, not a World");
        QTest::newRow("cut short") << QByteArray(
            "\"Flumo! 1.2.1\"\r\n.2,1,0,.25,.1,1,1,0,0\r\n#TRUE#,#TRUE#,#FALSE#\r\n"
            "\"mass\"\r\n\" 0\",1200,960,0,0,#FALSE#\r\n\"mass\"\r\n\" 1\",24");
        // Every record whole, but the end line is missing: what came after
        // the last record was lost.
        QTest::newRow("cut at a record's end") << QByteArray(
            "\"Flumo! 1.2.1\"\r\n.2,1,0,.25,.1,1,1,0,0\r\n#TRUE#,#TRUE#,#FALSE#\r\n"
            "\"mass\"\r\n\" 0\",1200,960,0,0,#FALSE#\r\n\"mass\"\r\n\" 1\",2400,960,0,0,#TRUE#\r\n");
        QTest::newRow("a spring to a mass not there") << QByteArray(
            "\"Flumo! 1.2.1\"\r\n.2,1,0,.25,.1,1,1,0,0\r\n#TRUE#,#TRUE#,#FALSE#\r\n"
            "\"mass\"\r\n\"\",1200,960,0,0,#FALSE#\r\n"
            "\"spring\"\r\n\" 0\",\" 0\",\" 7\",5,#FALSE#,0\r\n\"...\"\r\n");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("no mass") << QByteArray(
            "\"Flumo! 1.2.1\"\r\n.2,1,0,.25,.1,1,1,0,0\r\n#TRUE#,#TRUE#,#FALSE#\r\n\"...\"\r\n");
    }
    void unreadable_recovery_is_set_aside() {
        QFETCH(QByteArray, bytes);
        leave(bytes, "/some/world.flm");
        io_ask.io_answers = {ge_answer::yes};
        start();
        QCOMPARE(io_ask.io_calls, (QStringList{gs_restore, gs_invalid}));
        QCOMPARE(io_w->io_masses->Count(), 0);
        QVERIFY(io_w->is_filename.empty());
        QVERIFY(!uf_pending());
        const QStringList lo_aside = uf_aside();
        QCOMPARE(lo_aside.size(), 1);
        QCOMPARE(uf_read(io_dir->filePath(lo_aside[0])), bytes);
    }

    // The help tells where to look for the copy: the folder the store uses
    // when it is given none, under the program's own names.
    void help_names_the_folder() {
        const QString ls_org = QCoreApplication::organizationName();
        const QString ls_app = QCoreApplication::applicationName();
        const QByteArray ls_xdg = qgetenv("XDG_DATA_HOME");
        QCoreApplication::setOrganizationName(QString::fromLatin1(uo_settings::gs_organisation));
        QCoreApplication::setApplicationName(QString::fromLatin1(uo_settings::gs_application));
        QStandardPaths::setTestModeEnabled(false);
        qunsetenv("XDG_DATA_HOME");
        QString ls_folder = uo_recovery::uf_defaultfolder();
        QStandardPaths::setTestModeEnabled(true);
        if (!ls_xdg.isNull()) {
            qputenv("XDG_DATA_HOME", ls_xdg);
        }
        QCoreApplication::setOrganizationName(ls_org);
        QCoreApplication::setApplicationName(ls_app);

        QVERIFY(ls_folder.startsWith(QDir::homePath() + "/"));
        ls_folder.replace(0, QDir::homePath().size(), "~");
        QFile lo_help(":/help.html");
        QVERIFY(lo_help.open(QIODevice::ReadOnly));
        const QString ls_help = QString::fromUtf8(lo_help.readAll());
        QVERIFY2(ls_help.contains("<code>" + ls_folder + "</code>"), qPrintable(ls_folder));
    }

    // Another running Flumo! holds the lock: its recovery is not offered,
    // and this run writes none of its own.
    void second_run_keeps_off() {
        const QByteArray ls_left = "\"Flumo! 1.2.1\"\r\n";
        leave(ls_left, QString());
        uo_recovery lo_other(io_dir->path());
        QVERIFY(lo_other.uf_lock());
        io_w = std::make_unique<w_main>();
        io_w->startrecovery(io_dir->path());
        QVERIFY(!io_w->io_recovery);
        buildworld(*io_w);
        io_w->autosavenow();
        QCOMPARE(io_ask.io_calls, QStringList());
        QCOMPARE(uf_recovered(), ls_left);
    }
};

QTEST_MAIN(tst_w_main_recovery)
#include "tst_w_main_recovery.moc"

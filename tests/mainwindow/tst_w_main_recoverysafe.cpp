// The recovery path against what a hostile or broken data folder holds:
// entries that are no files where the copy lives, Esc on the restore
// question, locks nobody holds, a folder that takes no file, autosaves that
// fail, and where the folder is when the environment is odd.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <limits>
#include <memory>
#include <utility>

#include "mainwindow/w_main.h"
#include "model/masses.h"
#include "model/uo_mass.h"
#include "platform/qt/uo_recovery.h"
#include "platform/qt/uo_testclock.h"
#include "platform/twips.h"
#include "scriptask.h"
#include "worldfiles.h"

using namespace flumo;
using namespace flumo::testfiles;

namespace {

const QString gs_restore = "message|Flumo! did not close normally. Restore the World you were "
                           "working on?|Flumo!|yesno|!";
const QString gs_later = "message|Flumo! still keeps a World you did not restore at an earlier "
                         "start. Restore it now?|Flumo!|yesno|!";
const QByteArray gs_onemass =
    "\"Flumo! 1.2.1\"\r\n.2,1,0,.25,.1,1,1,0,0\r\n#TRUE#,#TRUE#,#FALSE#\r\n"
    "\"mass\"\r\n\" 0\",1200,960,0,0,#FALSE#\r\n\"...\"\r\n";

bool uf_fifo(const QString& as_path) {
    return ::mkfifo(QFile::encodeName(as_path).constData(), 0600) == 0;
}
bool uf_link(const QString& as_target, const QString& as_path) {
    return ::symlink(QFile::encodeName(as_target).constData(),
                     QFile::encodeName(as_path).constData()) == 0;
}

} // namespace

class tst_w_main_recoverysafe : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<QTemporaryDir> io_dir;
    std::unique_ptr<w_main> io_w;
    uo_scriptask io_ask;
    uo_testclock io_clock;
    QString is_immutable; // a folder made immutable, to undo at cleanup
    std::shared_ptr<uo_mass> io_m0; // buildworld's free mass

    QString uf_path(const QString& as_name) const { return QDir(io_dir->path()).filePath(as_name); }
    QStringList uf_entries() const {
        return QDir(io_dir->path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    }
    void start(const QString& as_folder = QString()) {
        io_w = std::make_unique<w_main>();
        io_w->startrecovery(as_folder.isEmpty() ? io_dir->path() : as_folder);
    }
    void leave(const QByteArray& as_bytes, const QString& as_name) {
        uo_recovery lo_store(io_dir->path());
        QString ls_error;
        QVERIFY2(lo_store.uf_write(as_bytes, as_name, ls_error), qPrintable(ls_error));
    }
    void buildworld() {
        io_m0 = io_w->AddMass(1200, 960, false, "");
        QVERIFY(io_m0);
        QVERIFY(io_w->AddMass(2400, 960, true, ""));
        QVERIFY(!io_w->ib_saved);
    }
    // Only the messages that are not the restore questions.
    QStringList uf_told() const {
        QStringList lo_told;
        for (const QString& ls_call : io_ask.io_calls) {
            if (ls_call != gs_restore && ls_call != gs_later) {
                lo_told << ls_call;
            }
        }
        return lo_told;
    }

  private slots:
    void initTestCase() {
        settwipsperpixel(15, 15);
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
        io_m0.reset();
        io_w.reset();
        if (!is_immutable.isEmpty()) {
            QProcess::execute("chattr", {"-i", is_immutable});
            is_immutable.clear();
        }
        setclock(nullptr);
        setask(nullptr);
        io_dir.reset();
    }

    // What is no file at the copy's place is moved aside with one message,
    // never opened for reading (a pipe would hang the window, a link to
    // /dev/zero would read without end), and not asked about again.
    void not_a_file_data() {
        QTest::addColumn<QString>("entry"); // recovery.flm or recovery.name
        QTest::addColumn<QString>("kind");
        QTest::newRow("copy a pipe") << "recovery.flm" << "pipe";
        QTest::newRow("copy a folder") << "recovery.flm" << "folder";
        QTest::newRow("copy a link to /dev/zero") << "recovery.flm" << "zero";
        QTest::newRow("copy a link to nowhere") << "recovery.flm" << "nowhere";
        QTest::newRow("name a pipe") << "recovery.name" << "pipe";
        QTest::newRow("name a link to /dev/zero") << "recovery.name" << "zero";
        QTest::newRow("name a folder") << "recovery.name" << "folder";
    }
    void not_a_file() {
        QFETCH(QString, entry);
        QFETCH(QString, kind);
        const bool lb_name = entry == "recovery.name";
        if (lb_name) {
            leave(gs_onemass, "/some/world.flm");
            QVERIFY(QFile::remove(uf_path(entry)));
        }
        const QString ls_entry = uf_path(entry);
        if (kind == "pipe") {
            QVERIFY(uf_fifo(ls_entry));
        } else if (kind == "folder") {
            QVERIFY(QDir().mkpath(ls_entry + "/inside"));
        } else {
            QVERIFY(uf_link(kind == "zero" ? "/dev/zero" : uf_path("gone"), ls_entry));
        }

        io_ask.io_answers = {ge_answer::ok, ge_answer::yes};
        start();
        QVERIFY(io_w->io_recovery);
        const QStringList lo_told = uf_told();
        QCOMPARE(lo_told.size(), 1);
        QVERIFY2(lo_told[0].contains("\"" + ls_entry + "\" is not a regular file") &&
                     lo_told[0].contains("moved aside"),
                 qPrintable(lo_told[0]));
        // Nothing stands at the entry's place any more; the World's copy is
        // still offered when only its name file was in the way.
        QCOMPARE(io_ask.io_calls.contains(gs_restore), lb_name);
        QCOMPARE(io_w->io_masses->Count(), lb_name ? 1 : 0);
        QVERIFY(io_w->is_filename.empty());
        struct stat lo_stat {};
        if (!lb_name) {
            QVERIFY(::lstat(QFile::encodeName(ls_entry).constData(), &lo_stat) != 0);
        }
        QCOMPARE(QDir(io_dir->path()).entryList({"unusable-" + entry + "-*"},
                                                 QDir::AllEntries | QDir::System)
                     .size(),
                 1);

        // The next start has nothing to say about it.
        io_w.reset();
        io_ask = uo_scriptask();
        setask(&io_ask);
        io_ask.io_answers = {ge_answer::no};
        start();
        QCOMPARE(io_ask.io_calls, lb_name ? QStringList{gs_restore} : QStringList{});
    }

    // A copy too large to hold is read as File > Load reads, piece by piece:
    // a sparse 2 GiB file of zero bytes is found not to be a World without
    // reading it all.
    void huge_copy_is_set_aside() {
        {
            QFile lo_file(uf_path("recovery.flm"));
            QVERIFY(lo_file.open(QIODevice::WriteOnly));
            QVERIFY(lo_file.resize(qint64(2) << 30));
        }
        io_ask.io_answers = {ge_answer::yes};
        start();
        QCOMPARE(io_ask.io_calls,
                 (QStringList{gs_restore, "message|Invalid file format!|Flumo! Error|ok|"}));
        QVERIFY(!QFile::exists(uf_path("recovery.flm")));
        QCOMPARE(QDir(io_dir->path()).entryList({"recovery-unreadable-*"}).size(), 1);
    }

    // Esc or the close button on the restore question is "not now": the copy
    // survives this run, its autosaves and its normal exit, and the next
    // start offers it again.
    void not_now_keeps_the_copy() {
        leave(gs_onemass, "/some/world.flm");
        io_ask.io_answers = {ge_answer::cancel};
        start();
        QCOMPARE(io_ask.io_calls, QStringList{gs_restore});
        QCOMPARE(io_w->io_masses->Count(), 0);

        // This run's own World is autosaved and, on a normal exit, removed.
        buildworld();
        io_w->autosavenow();
        io_w->io_recovery->wait();
        QCOMPARE(uf_read(uf_path("recovery.flm")), uf_bytes(*io_w));
        io_ask.io_answers = {ge_answer::no}; // do not save
        io_w->show();
        QVERIFY(io_w->close());
        io_w.reset();
        QVERIFY(!QFile::exists(uf_path("recovery.flm")));

        io_ask = uo_scriptask();
        setask(&io_ask);
        io_ask.io_answers = {ge_answer::yes};
        start();
        QCOMPARE(io_ask.io_calls, QStringList{gs_later});
        QCOMPARE(uf_bytes(*io_w), gs_onemass);
        QCOMPARE(QString::fromStdString(io_w->is_filename), QString("/some/world.flm"));
        QVERIFY(!io_w->ib_saved);
        // Restored, it is this run's recovery: the copy at recovery.flm.
        QCOMPARE(uf_read(uf_path("recovery.flm")), gs_onemass);
        QCOMPARE(QDir(io_dir->path()).entryList({"recovery-later-*"}), QStringList());
    }

    // A crash after "not now" leaves two copies: both are offered, the one
    // just left first; No to it goes on to the other.
    void both_copies_are_offered() {
        leave(gs_onemass, QString());
        io_ask.io_answers = {ge_answer::cancel};
        start();
        buildworld();
        io_w->autosavenow();
        const QByteArray ls_second = uf_bytes(*io_w);
        io_w.reset(); // the run ends without closing

        io_ask = uo_scriptask();
        setask(&io_ask);
        io_ask.io_answers = {ge_answer::no, ge_answer::yes};
        start();
        QCOMPARE(io_ask.io_calls, (QStringList{gs_restore, gs_later}));
        QCOMPARE(io_w->io_masses->Count(), 1);
        QVERIFY(ls_second != uf_bytes(*io_w));
    }

    // A lock no live process holds never hides the copy: it is taken over,
    // or moved aside when it is no file, and the user is told so.
    void dead_lock_is_taken_over_data() {
        QTest::addColumn<QString>("lock");
        QTest::addColumn<QString>("told"); // part of the message
        QTest::newRow("empty") << "empty" << "could not be read and no running Flumo! held it";
        QTest::newRow("garbage") << "garbage" << "could not be read and no running Flumo! held it";
        QTest::newRow("folder") << "folder" << "was not a lock file, so it has been moved aside";
    }
    void dead_lock_is_taken_over() {
        QFETCH(QString, lock);
        QFETCH(QString, told);
        leave(gs_onemass, QString());
        const QString ls_lock = uf_path("flumo.lock");
        if (lock == "folder") {
            QVERIFY(QDir().mkpath(ls_lock + "/inside"));
        } else {
            write(ls_lock, lock == "empty" ? QByteArray() : QByteArray("\x7f" "ELF\x02\x01 not a lock"));
        }
        io_ask.io_answers = {ge_answer::ok, ge_answer::yes};
        start();
        QVERIFY(io_w->io_recovery && io_w->io_recovery->uf_locked());
        QCOMPARE(io_ask.io_calls.size(), 2);
        QVERIFY2(io_ask.io_calls[0].contains(told), qPrintable(io_ask.io_calls[0]));
        QCOMPARE(io_ask.io_calls[1], gs_restore);
        QCOMPARE(io_w->io_masses->Count(), 1);
        // The lock is this run's: a second run keeps off.
        uo_recovery lo_second(io_dir->path());
        QVERIFY(!lo_second.uf_lock());
        QVERIFY(lo_second.uf_heldelsewhere());
    }

    // A lock file held by a live run, even one that has not yet written its
    // process into it, is left alone.
    void held_lock_is_left() {
        leave(gs_onemass, QString());
        uo_recovery lo_other(io_dir->path());
        QVERIFY(lo_other.uf_lock());
        start();
        QVERIFY(!io_w->io_recovery);
        QCOMPARE(io_ask.io_calls, QStringList());
        QCOMPARE(uf_read(uf_path("recovery.flm")), gs_onemass);
    }

    // A folder that takes no file, or no folder at all: a copy there is
    // still offered, and the user hears once that autosave is off and why.
    void no_autosave_is_told_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("folder cannot be made") << "under a file";
        QTest::newRow("read-only folder with a copy") << "read-only";
    }
    void no_autosave_is_told() {
        QFETCH(QString, how);
        QString ls_folder = io_dir->path();
        if (how == "under a file") {
            write(uf_path("plain"), "a file");
            ls_folder = uf_path("plain/flumo");
        } else {
            leave(gs_onemass, "/some/world.flm");
            QVERIFY(QFile::setPermissions(ls_folder, QFile::ReadOwner | QFile::ExeOwner));
            if (QFile(uf_path("probe")).open(QIODevice::WriteOnly)) {
                // Root writes anywhere the permissions say no; an immutable
                // folder stops it too.
                QFile::remove(uf_path("probe"));
                if (QProcess::execute("chattr", {"+i", ls_folder}) != 0) {
                    QSKIP("this file system cannot make a folder read-only for this user");
                }
                is_immutable = ls_folder;
            }
        }
        io_ask.io_answers = {ge_answer::yes, ge_answer::ok};
        start(ls_folder);
        QVERIFY(!io_w->io_recovery);
        QVERIFY(!io_w->io_autosavetimer);
        const QStringList lo_told = uf_told();
        QCOMPARE(lo_told.size(), 1);
        QVERIFY2(lo_told[0].startsWith("message|Autosave is off for this run: the folder \"" +
                                       QDir::toNativeSeparators(ls_folder)),
                 qPrintable(lo_told[0]));
        if (how == "read-only") {
            QCOMPARE(io_ask.io_calls.first(), gs_restore);
            QCOMPARE(io_w->io_masses->Count(), 1);
            QCOMPARE(QString::fromStdString(io_w->is_filename), QString("/some/world.flm"));
        }
        io_w.reset();
        if (!is_immutable.isEmpty()) {
            QProcess::execute("chattr", {"-i", is_immutable});
            is_immutable.clear();
        }
        QFile::setPermissions(io_dir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // An autosave that fails says so once, not at every try; once one has
    // succeeded again, the next failure is told again.
    void failing_autosave_is_told_once_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("the folder refuses the copy") << "disk";
        QTest::newRow("a number the file cannot hold") << "number";
    }
    void failing_autosave_is_told_once() {
        QFETCH(QString, how);
        start();
        buildworld();
        const QString ls_block = uf_path("recovery.flm");
        double ld_kept = 0;
        const auto lf_fail = [&] {
            if (how == "disk") {
                QFile::remove(ls_block);
                QVERIFY(QDir().mkpath(ls_block + "/inside"));
            } else {
                ld_kept = io_m0->id_velX;
                io_m0->id_velX = std::numeric_limits<double>::quiet_NaN();
            }
        };
        const auto lf_mend = [&] {
            if (how == "disk") {
                QVERIFY(QDir(ls_block).removeRecursively());
            } else {
                io_m0->id_velX = ld_kept;
            }
        };
        const auto lf_try = [&] {
            io_w->autosavenow();
            io_w->io_recovery->wait();
            io_w->autosavetick();
        };
        lf_fail();
        for (int li_try = 0; li_try < 3; ++li_try) {
            lf_try();
        }
        QCOMPARE(uf_told().size(), 1);
        QVERIFY2(uf_told()[0].startsWith("message|The World could not be autosaved to \"" +
                                         ls_block + "\": "),
                 qPrintable(uf_told()[0]));
        lf_mend();
        lf_try();
        QCOMPARE(uf_read(ls_block), uf_bytes(*io_w));
        QCOMPARE(uf_told().size(), 1);
        lf_fail();
        lf_try();
        lf_try();
        QCOMPARE(uf_told().size(), 2);
        lf_mend();
    }

    // Where the copy lives when no folder is given: the XDG data home,
    // ignoring a relative XDG_DATA_HOME; without HOME, the user's home from
    // the password database; without either, nowhere (autosave off).
    void data_home_data() {
        QTest::addColumn<QByteArray>("xdg");
        QTest::addColumn<QByteArray>("home");
        QTest::addColumn<QByteArray>("passwd");
        QTest::addColumn<QString>("folder");
        QTest::newRow("XDG_DATA_HOME") << QByteArray("/data") << QByteArray("/home/u")
                                       << QByteArray("/home/p") << "/data";
        QTest::newRow("XDG_DATA_HOME unset") << QByteArray() << QByteArray("/home/u")
                                             << QByteArray("/home/p") << "/home/u/.local/share";
        QTest::newRow("XDG_DATA_HOME relative") << QByteArray("data") << QByteArray("/home/u")
                                                << QByteArray("/home/p") << "/home/u/.local/share";
        QTest::newRow("HOME unset") << QByteArray() << QByteArray() << QByteArray("/home/p")
                                    << "/home/p/.local/share";
        QTest::newRow("HOME relative") << QByteArray() << QByteArray("home")
                                       << QByteArray("/home/p") << "/home/p/.local/share";
        QTest::newRow("no home at all") << QByteArray() << QByteArray() << QByteArray() << QString();
    }
    void data_home() {
        QFETCH(QByteArray, xdg);
        QFETCH(QByteArray, home);
        QFETCH(QByteArray, passwd);
        QFETCH(QString, folder);
        QCOMPARE(uo_recovery::uf_datahome(xdg, home, passwd), folder);
    }

    // The same through the environment the program starts with.
    void default_folder_ignores_relative_xdg() {
        const QByteArray ls_xdg = qgetenv("XDG_DATA_HOME");
        const QByteArray ls_home = qgetenv("HOME");
        QStandardPaths::setTestModeEnabled(false);
        qputenv("XDG_DATA_HOME", "relative/share");
        qputenv("HOME", "/home/someone");
        const QString ls_folder = uo_recovery::uf_defaultfolder();
        qunsetenv("HOME");
        const QString ls_nohome = uo_recovery::uf_defaultfolder();
        QStandardPaths::setTestModeEnabled(true);
        for (const auto& [ls_var, ls_value] :
             {std::pair{"XDG_DATA_HOME", ls_xdg}, std::pair{"HOME", ls_home}}) {
            if (ls_value.isNull()) {
                qunsetenv(ls_var);
            } else {
                qputenv(ls_var, ls_value);
            }
        }
        QCOMPARE(ls_folder, QString("/home/someone/.local/share/Flumo/flumo"));
        QVERIFY2(!ls_nohome.startsWith("/.local") && QDir::isAbsolutePath(ls_nohome),
                 qPrintable(ls_nohome));
    }
};

QTEST_MAIN(tst_w_main_recoverysafe)
#include "tst_w_main_recoverysafe.moc"

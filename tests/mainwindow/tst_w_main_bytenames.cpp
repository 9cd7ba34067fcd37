// File names are bytes: a World whose name holds bytes that are no UTF-8
// opens in the window from the command line, the recent list, a drop and
// the Load chooser as File > Load opens any World, and Save writes that very
// file. The files are made and looked at with POSIX calls only, so that no
// decoding of Qt's stands between the test and the names.
#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

#include "mainwindow/w_main.h"
#include "platform/qt/uo_bytepath.h"
#include "platform/qt/uo_settings.h"
#include "platform/twips.h"
#include "scriptask.h"
#include "worldfiles.h"

using namespace flumo;

namespace {

// A World that reads back to the same bytes.
const QByteArray gs_world = "\"Flumo! 1.2.1\"\r\n"
                            ".2,1,0,.25,.1,1,1,0,0\r\n"
                            "#TRUE#,#TRUE#,#FALSE#\r\n"
                            "\"mass\"\r\n"
                            "\" 0\",1200,960,0,0,#FALSE#\r\n"
                            "\"mass\"\r\n"
                            "\" 1\",2400,960,0,0,#TRUE#\r\n"
                            "\"spring\"\r\n"
                            "\" 0\",\" 0\",\" 1\",1200,#FALSE#,0\r\n"
                            "\"...\"\r\n";

QByteArray uf_posixread(const QByteArray& as_path) {
    const int li_fd = ::open(as_path.constData(), O_RDONLY | O_CLOEXEC);
    if (li_fd < 0) {
        return "<missing>";
    }
    QByteArray ls_bytes;
    char la_buffer[4096];
    ssize_t li_got = 0;
    while ((li_got = ::read(li_fd, la_buffer, sizeof la_buffer)) > 0) {
        ls_bytes.append(la_buffer, li_got);
    }
    ::close(li_fd);
    return li_got < 0 ? QByteArray("<unreadable>") : ls_bytes;
}

bool uf_posixwrite(const QByteArray& as_path, const QByteArray& as_bytes) {
    const int li_fd = ::open(as_path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (li_fd < 0) {
        return false;
    }
    const bool lb_done = ::write(li_fd, as_bytes.constData(), as_bytes.size()) == as_bytes.size();
    return ::close(li_fd) == 0 && lb_done;
}

// Every name in the folder, as bytes, sorted; hidden ones too.
QList<QByteArray> uf_entries(const QByteArray& as_folder) {
    QList<QByteArray> lo_names;
    if (DIR* lo_dir = ::opendir(as_folder.constData())) {
        while (const dirent* lo_entry = ::readdir(lo_dir)) {
            const QByteArray ls_name(lo_entry->d_name);
            if (ls_name != "." && ls_name != "..") {
                lo_names << ls_name;
            }
        }
        ::closedir(lo_dir);
    }
    std::sort(lo_names.begin(), lo_names.end());
    return lo_names;
}

// Whether as_text holds a UTF-16 unit that is half of no pair: text that
// no file of settings can hold as it is.
bool uf_haslonesurrogate(const QString& as_text) {
    return QString::fromUtf8(as_text.toUtf8()) != as_text;
}

} // namespace

class tst_w_main_bytenames : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<w_main> io_w;
    uo_scriptask io_ask;
    std::unique_ptr<QTemporaryDir> io_dir;

    // The temporary folder's name is plain ASCII.
    QByteArray uf_folder() const { return QFile::encodeName(io_dir->path()); }

    // Drags ao_data onto the window and drops it; the opening follows once
    // the drop has returned.
    void dragdrop(const QMimeData& ao_data) {
        QDragEnterEvent lo_enter(QPoint(20, 20), Qt::CopyAction, &ao_data, Qt::LeftButton,
                                 Qt::NoModifier);
        QCoreApplication::sendEvent(io_w.get(), &lo_enter);
        QVERIFY(lo_enter.isAccepted());
        QDropEvent lo_drop(QPointF(20, 20), Qt::CopyAction, &ao_data, Qt::LeftButton,
                           Qt::NoModifier);
        QCoreApplication::sendEvent(io_w.get(), &lo_drop);
        QVERIFY(lo_drop.isAccepted());
        QCoreApplication::processEvents();
    }

    // Opens the World named by as_name in the test's folder the way as_source
    // gives it to the window.
    void openby(const QString& as_source, const QByteArray& as_name) {
        const QByteArray ls_bytes = uf_folder() + "/" + as_name;
        if (as_source == "command line") {
            // As main passes it: the argument's bytes as path text, made
            // absolute by the current folder.
            char la_was[4096];
            QVERIFY(::getcwd(la_was, sizeof la_was));
            QCOMPARE(::chdir(uf_folder().constData()), 0);
            io_w->opencommandline(uf_absolutepath(uf_decodearg(as_name)));
            QCOMPARE(::chdir(la_was), 0);
        } else if (as_source == "recent list") {
            // Kept by an earlier run, read back by this one.
            uo_settings().uf_addrecent(uf_decodearg(ls_bytes));
            io_w->loadsettings();
            const QList<QAction*> lo_items = io_w->m_recent->actions();
            QVERIFY(!lo_items.isEmpty());
            lo_items.first()->trigger();
        } else if (as_source == "drop") {
            // A file manager's drag: the URL's escapes are the name's bytes.
            QMimeData lo_data;
            lo_data.setData(QStringLiteral("text/uri-list"),
                            "file://" + ls_bytes.toPercentEncoding("/") + "\r\n");
            dragdrop(lo_data);
        } else {
            // Qt's chooser lists the name as Qt decodes it and gives that back.
            io_ask.io_files = {QFile::decodeName(ls_bytes)};
            io_w->m_load_Click();
        }
    }

  private slots:
    void initTestCase() { settwipsperpixel(15, 15); }
    void init() {
        // The settings lie under the XDG_CONFIG_HOME that CTest gives this test.
        QFile::remove(uo_settings().uf_filename());
        io_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(io_dir->isValid());
        io_ask = uo_scriptask();
        setask(&io_ask);
        io_w = std::make_unique<w_main>();
    }
    void cleanup() {
        io_w.reset();
        setask(nullptr);
        // QTemporaryDir removes by Qt's names, which miss these files.
        for (const QByteArray& ls_name : uf_entries(uf_folder())) {
            const QByteArray ls_path = uf_folder() + "/" + ls_name;
            if (::unlink(ls_path.constData()) != 0) {
                ::rmdir(ls_path.constData());
            }
        }
        io_dir.reset();
    }

    // Opened as File > Load opens it, listed readably, kept across runs, and
    // saved back to the very same bytes: no file under a name with U+FFFD,
    // no temporary left.
    void openAndSave_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("utf8");
        for (const char* ls_source : {"command line", "recent list", "drop", "load chooser"}) {
            QTest::addRow("%s, bytes FF FE", ls_source) << ls_source << QByteArray("in_\xff\xfe.flm") << false;
            QTest::addRow("%s, Latin-1 name", ls_source) << ls_source << QByteArray("caf\xe9 %41.flm") << false;
            QTest::addRow("%s, UTF-8 name", ls_source) << ls_source << QByteArray("gr\xc3\xbcn %41.flm") << true;
        }
    }
    void openAndSave() {
        QFETCH(QString, source);
        QFETCH(QByteArray, name);
        QFETCH(bool, utf8);
        const QByteArray ls_bytes = uf_folder() + "/" + name;
        const QString ls_text = uf_decodearg(ls_bytes);
        QVERIFY(uf_posixwrite(ls_bytes, gs_world));

        openby(source, name);
        QCOMPARE(io_ask.io_messages.size(), std::size_t(0));
        QCOMPARE(QByteArray::fromStdString(io_w->is_filename), ls_bytes);
        QCOMPARE(io_w->io_masses->Count(), 2);
        QCOMPARE(io_w->io_springs->Count(), 1);
        QCOMPARE(testfiles::uf_bytes(*io_w), gs_world);

        // The recent list shows the name readably and keeps its bytes, also
        // for the next run; an ordinary name is stored as it always was.
        QCOMPARE(uo_settings().uf_recent(), QStringList{ls_text});
        const QString ls_shown = QString::fromUtf8(ls_bytes); // U+FFFD for each stray byte
        QCOMPARE(io_w->m_recent->actions().first()->text(), "&1 " + ls_shown);
        QCOMPARE(ls_shown == ls_text, utf8);
        const QSettings lo_raw(uo_settings().uf_filename(), QSettings::IniFormat);
        const QStringList lo_stored = lo_raw.value("files/recent").toStringList();
        QCOMPARE(lo_stored.size(), 1);
        QVERIFY(!uf_haslonesurrogate(lo_stored[0]));
        QCOMPARE(lo_stored[0] == ls_text, utf8);
        if (!utf8) {
            QVERIFY(!lo_stored[0].contains(QChar::ReplacementCharacter));
        }

        // Changed, then saved: the chooser starts at the World's own name and
        // gives it back, as Qt's chooser does for a name it was handed.
        QVERIFY(io_w->AddMass(3000, 2000, false, ""));
        QVERIFY(!io_w->ib_saved);
        io_ask.io_files = {ls_text};
        io_w->m_save_Click();
        QCOMPARE(io_ask.io_messages.size(), std::size_t(0));
        QCOMPARE(io_ask.io_choosers.back().is_start, ls_text);
        QVERIFY(io_w->ib_saved);
        const QByteArray ls_saved = testfiles::uf_bytes(*io_w);
        QVERIFY(ls_saved.contains("\"mass\"\r\n\" 2\",3000,2000"));
        QCOMPARE(uf_posixread(ls_bytes), ls_saved);
        QCOMPARE(uf_entries(uf_folder()), QList<QByteArray>{name});
    }

    // A chooser that knows the name only as Qt decodes it (U+FFFD for the
    // stray bytes) and gives back the offered name so: Save still writes the
    // World's own file. A new name with U+FFFD in it is written as given.
    void saveThroughQtsName_data() {
        QTest::addColumn<bool>("samename");
        QTest::newRow("the offered name") << true;
        QTest::newRow("another name") << false;
    }
    void saveThroughQtsName() {
        QFETCH(bool, samename);
        const QByteArray ls_bytes = uf_folder() + "/in_\xff.flm";
        QVERIFY(uf_posixwrite(ls_bytes, gs_world));
        io_w->opencommandline(uf_decodearg(ls_bytes));
        QCOMPARE(io_w->io_masses->Count(), 2);
        QVERIFY(io_w->AddMass(3000, 2000, false, ""));
        const QByteArray ls_other = uf_folder() + "/out_\xef\xbf\xbd.flm"; // U+FFFD itself
        io_ask.io_files = {QFile::decodeName(samename ? ls_bytes : ls_other)};
        io_w->m_save_Click();
        QVERIFY(io_w->ib_saved);
        const QByteArray ls_saved = testfiles::uf_bytes(*io_w);
        QCOMPARE(uf_posixread(ls_bytes), samename ? ls_saved : gs_world);
        QList<QByteArray> lo_names{"in_\xff.flm"};
        if (!samename) {
            QCOMPARE(uf_posixread(ls_other), ls_saved);
            lo_names << "out_\xef\xbf\xbd.flm";
        }
        QCOMPARE(uf_entries(uf_folder()), lo_names);
    }

    // Export Picture beside such a World: the chooser starts at the World's
    // own name, bytes kept, and the picture lands beside the World, also
    // when the chooser gives that name back as Qt decodes it.
    void exportBeside_data() {
        QTest::addColumn<bool>("qtsname");
        QTest::newRow("the offered name") << false;
        QTest::newRow("the offered name as Qt decodes it") << true;
    }
    void exportBeside() {
        QFETCH(bool, qtsname);
        const QByteArray ls_world = uf_folder() + "/in_\xff.v2.flm";
        const QByteArray ls_picture = uf_folder() + "/in_\xff.v2.png";
        QVERIFY(uf_posixwrite(ls_world, gs_world));
        io_w->opencommandline(uf_decodearg(ls_world));
        QCOMPARE(io_w->io_masses->Count(), 2);
        io_ask.io_files = {qtsname ? QFile::decodeName(ls_picture) : uf_decodearg(ls_picture)};
        io_w->m_exportpicture_Click();
        QCOMPARE(io_ask.io_messages.size(), std::size_t(0));
        QCOMPARE(io_ask.io_choosers.back().is_start, uf_decodearg(ls_picture));
        QVERIFY(uf_posixread(ls_picture).startsWith("\x89PNG"));
        QCOMPARE(uf_entries(uf_folder()), (QList<QByteArray>{"in_\xff.v2.flm", "in_\xff.v2.png"}));
    }

    // A name that truly cannot be opened is still told so, readably: a
    // recent entry whose file went, and a folder under such a name.
    void cannotOpen_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("message");
        QTest::newRow("recent file gone")
            << "gone" << "\"%1\" is no longer there; it has been taken off the recent list.";
        QTest::newRow("folder") << "folder"
                                << "\"%1\" cannot be opened: it is not a file but a folder, a "
                                   "device or a pipe.";
    }
    void cannotOpen() {
        QFETCH(QString, what);
        QFETCH(QString, message);
        const QByteArray ls_bytes = uf_folder() + "/w_\xff.flm";
        const QString ls_text = uf_decodearg(ls_bytes);
        if (what == "gone") {
            uo_settings().uf_addrecent(ls_text);
            io_w->loadsettings();
            io_w->m_recent->actions().first()->trigger();
            QCOMPARE(uo_settings().uf_recent(), QStringList{});
        } else {
            QCOMPARE(::mkdir(ls_bytes.constData(), 0755), 0);
            io_w->opencommandline(ls_text);
        }
        QCOMPARE(io_ask.io_messages.size(), std::size_t(1));
        QCOMPARE(io_ask.io_messages[0].is_text, message.arg(QString::fromUtf8(ls_bytes)));
        QCOMPARE(io_w->io_masses->Count(), 0);
    }
};

QTEST_MAIN(tst_w_main_bytenames)
#include "tst_w_main_bytenames.moc"

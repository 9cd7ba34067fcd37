// Replacing a file whole where its folder takes no new file: only a caller
// that allows it gets the file written in place, only when the file is there
// and may be written, and a folder that takes new files is always written
// aside and renamed. The write runs as a user the folder's permissions bind
// (root is bound by none), in a child process when the test runs as root.
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "worldfile/uo_replacefile.h"

using namespace flumo;

namespace {

std::string uf_content(const std::string& as_path) {
    const int li_fd = ::open(as_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (li_fd < 0) {
        return "<missing>";
    }
    std::string ls_bytes(256, '\0');
    const ssize_t li_got = ::read(li_fd, ls_bytes.data(), ls_bytes.size());
    ::close(li_fd);
    ls_bytes.resize(li_got < 0 ? 0 : static_cast<std::size_t>(li_got));
    return ls_bytes;
}

// uf_replacefile as an unprivileged user: whether it reported success.
bool uf_replaceasuser(const std::string& as_path, const std::string& as_bytes, bool ab_inplace) {
    if (::geteuid() != 0) {
        std::string ls_error;
        return uf_replacefile(as_path, as_bytes, ls_error, ab_inplace);
    }
    const pid_t li_child = ::fork();
    if (li_child == 0) {
        // "nobody"; the folders are open to every user.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
            ::_exit(2);
        }
        std::string ls_error;
        ::_exit(uf_replacefile(as_path, as_bytes, ls_error, ab_inplace) ? 0 : 1);
    }
    int li_status = 0;
    return li_child > 0 && ::waitpid(li_child, &li_status, 0) == li_child &&
           WIFEXITED(li_status) && WEXITSTATUS(li_status) == 0;
}

ino_t uf_inode(const std::string& as_path) {
    struct stat lo_stat {};
    return ::stat(as_path.c_str(), &lo_stat) == 0 ? lo_stat.st_ino : 0;
}

} // namespace

class tst_uo_replacefile : public QObject {
    Q_OBJECT

  private slots:
    void folderTakesNoFile_data() {
        QTest::addColumn<bool>("readonly"); // the folder
        QTest::addColumn<bool>("exists");   // the target, writable by all
        QTest::addColumn<bool>("inplace");
        QTest::addColumn<bool>("written");
        QTest::addColumn<bool>("sameinode"); // written in place
        QTest::newRow("read-only folder, in place allowed") << true << true << true << true << true;
        QTest::newRow("read-only folder, atomic only") << true << true << false << false << true;
        QTest::newRow("read-only folder, no file yet") << true << false << true << false << false;
        QTest::newRow("writable folder, in place allowed") << false << true << true << true << false;
    }
    void folderTakesNoFile() {
        QFETCH(bool, readonly);
        QFETCH(bool, exists);
        QFETCH(bool, inplace);
        QFETCH(bool, written);
        QFETCH(bool, sameinode);
        QTemporaryDir lo_dir;
        QVERIFY(lo_dir.isValid());
        const std::string ls_folder = lo_dir.path().toStdString() + "/f";
        const std::string ls_path = ls_folder + "/w_\xff.flm";
        QCOMPARE(::chmod(lo_dir.path().toLocal8Bit().constData(), 0755), 0);
        QCOMPARE(::mkdir(ls_folder.c_str(), 0777), 0);
        QCOMPARE(::chmod(ls_folder.c_str(), 0777), 0); // whatever the umask
        if (exists) {
            std::string ls_error;
            QVERIFY(uf_replacefile(ls_path, "old\n", ls_error));
            QCOMPARE(::chmod(ls_path.c_str(), 0666), 0);
        }
        const ino_t li_before = uf_inode(ls_path);
        if (readonly) {
            QCOMPARE(::chmod(ls_folder.c_str(), 0555), 0);
        }
        QCOMPARE(uf_replaceasuser(ls_path, "new\n", inplace), written);
        QCOMPARE(::chmod(ls_folder.c_str(), 0777), 0);
        QCOMPARE(uf_content(ls_path), std::string(written ? "new\n" : exists ? "old\n" : "<missing>"));
        if (exists) {
            QCOMPARE(uf_inode(ls_path) == li_before, sameinode);
        }
        // No temporary is left beside it.
        QCOMPARE(::unlink(ls_path.c_str()) == 0, exists || written);
        QCOMPARE(::rmdir(ls_folder.c_str()), 0);
    }

    // Bytes made as they are written: the file takes them all once they are
    // all made, and stays as it was, with the maker's reason, when the
    // making fails midway; no temporary is left either way.
    void madeWhileWritten_data() {
        QTest::addColumn<int>("failat"); // the piece the maker fails at (0: none)
        QTest::newRow("made whole") << 0;
        QTest::newRow("maker fails midway") << 2;
    }
    void madeWhileWritten() {
        QFETCH(int, failat);
        QTemporaryDir lo_dir;
        QVERIFY(lo_dir.isValid());
        const std::string ls_path = lo_dir.path().toStdString() + "/w.flm";
        std::string ls_error;
        QVERIFY(uf_replacefile(ls_path, "old\n", ls_error));
        int li_made = 0;
        const uo_piecemaker lf_make = [&](const uo_piecestore& ao_store, std::string& as_why) {
            for (const char* ls_piece : {"a", "b", "c"}) {
                if (++li_made == failat) {
                    as_why = "piece " + std::to_string(li_made) + " cannot be made";
                    return false;
                }
                if (!ao_store(ls_piece)) {
                    return false;
                }
            }
            return true;
        };
        const bool lb_written = uf_replacefile(ls_path, lf_make, ls_error);
        QCOMPARE(lb_written, failat == 0);
        QCOMPARE(uf_content(ls_path), std::string(lb_written ? "abc" : "old\n"));
        QCOMPARE(QString::fromStdString(ls_error),
                 QString(lb_written ? "" : "piece 2 cannot be made"));
        QCOMPARE(
            QDir(lo_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{"w.flm"});
    }
};

QTEST_GUILESS_MAIN(tst_uo_replacefile)
#include "tst_uo_replacefile.moc"

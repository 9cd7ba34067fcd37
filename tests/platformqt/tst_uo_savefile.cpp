// The real save file: it writes a name that is no UTF-8 as itself, and
// leaves a file made read-only as it was, though its folder would let a
// rename replace it. The save runs as a user that permissions bind (root is
// bound by none), in a child process when the test runs as root.
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/qt/uo_bytepath.h"
#include "platform/qt/uo_savefile.h"

using namespace flumo;

namespace {

QByteArray uf_content(const QByteArray& as_path) {
    const int li_fd = ::open(as_path.constData(), O_RDONLY | O_CLOEXEC);
    if (li_fd < 0) {
        return "<missing>";
    }
    char la_buffer[256];
    const ssize_t li_got = ::read(li_fd, la_buffer, sizeof la_buffer);
    ::close(li_fd);
    return QByteArray(la_buffer, li_got < 0 ? 0 : li_got);
}

// What uf_savebytes gave as an unprivileged user: bit 0 success, bit 1 the
// reason names the file as not writable.
int uf_saveasuser(const QString& as_path, const QByteArray& as_bytes) {
    const auto lf_save = [&] {
        QString ls_error;
        const bool lb_saved = uf_savebytes(as_path, as_bytes, ls_error);
        return (lb_saved ? 1 : 0) | (ls_error.endsWith(QLatin1String("is not writable")) ? 2 : 0);
    };
    if (::geteuid() != 0) {
        return lf_save();
    }
    const pid_t li_child = ::fork();
    if (li_child == 0) {
        // "nobody"; the folders are open to every user.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
            ::_exit(8);
        }
        ::_exit(lf_save());
    }
    int li_status = 0;
    if (li_child < 0 || ::waitpid(li_child, &li_status, 0) != li_child || !WIFEXITED(li_status)) {
        return 8;
    }
    return WEXITSTATUS(li_status);
}

} // namespace

class tst_uo_savefile : public QObject {
    Q_OBJECT

  private slots:
    void replaces_data() {
        QTest::addColumn<int>("mode"); // of the file there; 0 for none
        QTest::addColumn<int>("result");
        QTest::newRow("no file yet") << 0 << 1;
        QTest::newRow("writable file") << 0666 << 1;
        QTest::newRow("read-only file") << 0444 << 2;
    }
    void replaces() {
        QFETCH(int, mode);
        QFETCH(int, result);
        QTemporaryDir lo_dir;
        QVERIFY(lo_dir.isValid());
        const QByteArray ls_folder = lo_dir.path().toLocal8Bit();
        const QByteArray ls_path = ls_folder + "/w_\xff\xfe.flm";
        QCOMPARE(::chmod(ls_folder.constData(), 0777), 0);
        if (mode != 0) {
            const int li_fd = ::open(ls_path.constData(), O_WRONLY | O_CREAT, 0600);
            QVERIFY(li_fd >= 0);
            QCOMPARE(::write(li_fd, "old\n", 4), ssize_t(4));
            ::close(li_fd);
            QCOMPARE(::chmod(ls_path.constData(), static_cast<mode_t>(mode)), 0);
        }
        QCOMPARE(uf_saveasuser(uf_decodearg(ls_path), "new\n"), result);
        QCOMPARE(uf_content(ls_path), QByteArray(result & 1 ? "new\n" : "old\n"));
        // The very name, and nothing beside it.
        QCOMPARE(::unlink(ls_path.constData()), 0);
        QCOMPARE(::rmdir(ls_folder.constData()), 0);
    }
};

QTEST_GUILESS_MAIN(tst_uo_savefile)
#include "tst_uo_savefile.moc"

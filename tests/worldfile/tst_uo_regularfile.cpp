// Opening a World file: only regular files are read, a pipe is refused
// without waiting for a writer, and the bytes come through whole however
// small the reads are.
#include <QtTest>

#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <string>

#include "worldfile/uo_regularfile.h"

using namespace flumo;

// Sends each path first through uo_regularfile and then through uf_readregularfile, so the class
// and the function must agree on it. The paths lie in io_dir, which lives as long as the test
// object and is shared by its rows, so a name created for one row is still there for the next.
Q_DECLARE_METATYPE(flumo::ge_fileopen)

class tst_uo_regularfile : public QObject {
    Q_OBJECT

    QTemporaryDir io_dir;

    std::string uf_path(const char* as_name) const {
        return (io_dir.path() + QLatin1Char('/') + QLatin1String(as_name)).toStdString();
    }

private slots:
    void refused_data();
    void refused();
    void read_in_pieces_data();
    void read_in_pieces();
};

void tst_uo_regularfile::refused_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<flumo::ge_fileopen>("state");
    QTest::addColumn<int>("error");      // uf_errno
    QTest::addColumn<QString>("message"); // uf_readregularfile's, in part

    QTest::newRow("missing") << "missing" << ge_fileopen::missing << ENOENT << "No such file";
    // A folder and a pipe are told by their kind and not by a failing call, so uf_errno is
    // expected to stay 0 for them.
    QTest::newRow("folder") << "folder" << ge_fileopen::folder << 0 << "is a folder";
    QTest::newRow("pipe without a writer") << "pipe" << ge_fileopen::notregular << 0
                                           << "is not a regular file";
}

void tst_uo_regularfile::refused() {
    QFETCH(QString, kind);
    QFETCH(flumo::ge_fileopen, state);
    QFETCH(int, error);
    QFETCH(QString, message);

    QVERIFY(io_dir.isValid());
    const std::string ls_path = uf_path(kind.toLatin1().constData());
    // For "missing" nothing is made. A second row of the same kind would find its path already
    // taken, and mkdir or mkfifo would fail.
    if (kind == QLatin1String("folder")) {
        QCOMPARE(::mkdir(ls_path.c_str(), 0700), 0);
    } else if (kind == QLatin1String("pipe")) {
        QCOMPARE(::mkfifo(ls_path.c_str(), 0600), 0);
    }

    uo_regularfile lo_file(ls_path);
    QCOMPARE(lo_file.uf_state(), state);
    QCOMPARE(lo_file.uf_errno(), error);
    char la_buffer[8] = {};
    QCOMPARE(lo_file.uf_read(la_buffer, sizeof la_buffer), std::size_t(0));

    // Text already in the target shows that a refused reading empties it and does not merely leave
    // it alone.
    std::string ls_bytes = "left over", ls_error;
    QVERIFY(!uf_readregularfile(ls_path, ls_bytes, ls_error));
    QVERIFY(ls_bytes.empty());
    QVERIFY2(QString::fromStdString(ls_error).contains(message), ls_error.c_str());
}

void tst_uo_regularfile::read_in_pieces_data() {
    QTest::addColumn<std::string>("text");
    QTest::addColumn<int>("piece"); // bytes asked for per read

    std::string ls_long;
    for (int li = 0; li < 5000; ++li) {
        ls_long += "\"mass\"\r\n\" " + std::to_string(li) + "\",1,2,0,0,#FALSE#\r\n";
    }
    QTest::newRow("empty") << std::string() << 7;
    QTest::newRow("one byte at a time") << std::string("\"Flumo!\"\r\n\"...\"\r\n") << 1;
    // ls_long has 163890 bytes: 40 full pieces of 4093 make 163720, which leaves 170 bytes for a
    // last, short read.
    QTest::newRow("pieces not dividing the size") << ls_long << 4093;
    QTest::newRow("one read larger than the file") << ls_long << int(ls_long.size()) + 100;
}

void tst_uo_regularfile::read_in_pieces() {
    QFETCH(std::string, text);
    QFETCH(int, piece);

    QVERIFY(io_dir.isValid());
    const std::string ls_path = uf_path("world.flm");
    {
        // The block closes the stream, and so flushes it, before the file is opened for reading.
        std::ofstream lo_out(ls_path, std::ios::binary | std::ios::trunc);
        lo_out << text;
        QVERIFY(lo_out.good());
    }

    uo_regularfile lo_file(ls_path);
    QCOMPARE(lo_file.uf_state(), ge_fileopen::opened);
    QCOMPARE(lo_file.uf_size(), text.size());
    std::string ls_read;
    std::string ls_piece(static_cast<std::size_t>(piece), '\0');
    // A count of 0 ends the loop but does not say why, so uf_failed and uf_errno are asked
    // afterwards.
    for (std::size_t li_got; (li_got = lo_file.uf_read(ls_piece.data(), ls_piece.size())) > 0;) {
        ls_read.append(ls_piece, 0, li_got);
    }
    QVERIFY(!lo_file.uf_failed());
    QCOMPARE(lo_file.uf_errno(), 0);
    QCOMPARE(ls_read, text);

    std::string ls_whole, ls_error;
    QVERIFY2(uf_readregularfile(ls_path, ls_whole, ls_error), ls_error.c_str());
    QCOMPARE(ls_whole, text);
}

QTEST_GUILESS_MAIN(tst_uo_regularfile)
#include "tst_uo_regularfile.moc"

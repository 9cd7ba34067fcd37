// File names as bytes: the recent list's stored form and a drop's URL give
// back every byte of a name, a name is shown with U+FFFD for what is no
// UTF-8, a relative name is made absolute by the current folder's own bytes,
// and a name as Qt's chooser decodes it finds its file.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/qt/uo_bytepath.h"

using namespace flumo;

class tst_uo_bytepath : public QObject {
    Q_OBJECT

  private slots:
    void names_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("stray"); // bytes that are no UTF-8
        QTest::newRow("ASCII") << QByteArray("/home/a/walker.flm") << 0;
        QTest::newRow("UTF-8 with escapes' look") << QByteArray("/a/gr\xc3\xbcn %FF#?.flm") << 0;
        QTest::newRow("four-byte UTF-8") << QByteArray("/a/\xf0\x9f\x99\x82.flm") << 0;
        QTest::newRow("bytes FF FE") << QByteArray("/a/in_\xff\xfe.flm") << 2;
        QTest::newRow("Latin-1, '%' and '#'") << QByteArray("/a/caf\xe9 %41#1.flm") << 1;
        QTest::newRow("lone continuation byte") << QByteArray("/a/\x80.flm") << 1;
        QTest::newRow("overlong slash") << QByteArray("/a/\xc0\xaf.flm") << 2;
        QTest::newRow("encoded surrogate") << QByteArray("/a/\xed\xa0\x80.flm") << 3;
        QTest::newRow("cut sequence at the end") << QByteArray("/a/x.flm\xe2\x82") << 2;
    }
    void names() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, stray);
        const QString ls_text = uf_decodearg(bytes);
        QCOMPARE(uf_encodearg(ls_text), bytes);
        QCOMPARE(uf_pathbytes(ls_text), bytes.toStdString());

        // Shown: one U+FFFD for each stray byte.
        const QString ls_shown = uf_shownpath(ls_text);
        QCOMPARE(ls_shown.count(QChar::ReplacementCharacter), stray);
        QCOMPARE(ls_shown == ls_text, stray == 0);

        // Stored: text a settings file holds (no lone surrogate), an
        // ordinary name as itself, and back to the same bytes.
        const QString ls_stored = uf_storedpath(ls_text);
        QCOMPARE(QString::fromUtf8(ls_stored.toUtf8()), ls_stored);
        QCOMPARE(ls_stored == ls_text, stray == 0);
        QCOMPARE(uf_unstoredpath(ls_stored), ls_text);

        // A file manager's URL for the name: its escapes are the bytes.
        const QUrl lo_url = QUrl::fromEncoded("file://" + bytes.toPercentEncoding("/"));
        QCOMPARE(uf_urlpath(lo_url), ls_text);
    }

    void notLocalUrls() {
        QCOMPARE(uf_urlpath(QUrl(QStringLiteral("http://example.org/a.flm"))), QString());
        QCOMPARE(uf_urlpath(QUrl()), QString());
    }

    // The current folder's name may hold stray bytes too.
    void absoluteByTheFolder() {
        QTemporaryDir lo_dir;
        QVERIFY(lo_dir.isValid());
        const QByteArray ls_folder = QFile::encodeName(lo_dir.path()) + "/d_\xff";
        QCOMPARE(::mkdir(ls_folder.constData(), 0755), 0);
        char la_was[4096];
        QVERIFY(::getcwd(la_was, sizeof la_was));
        QCOMPARE(::chdir(ls_folder.constData()), 0);
        const QString ls_absolute = uf_absolutepath(uf_decodearg("w_\xfe.flm"));
        const QString ls_given = uf_absolutepath(QStringLiteral("/x/y.flm"));
        QCOMPARE(::chdir(la_was), 0);
        QCOMPARE(::rmdir(ls_folder.constData()), 0);
        QCOMPARE(uf_encodearg(ls_absolute), ls_folder + "/w_\xfe.flm");
        QCOMPARE(ls_given, QStringLiteral("/x/y.flm"));
    }

    // Qt's chooser gives a stray-byte name with U+FFFD for its bytes.
    void fromShown_data() {
        QTest::addColumn<QByteArrayList>("files");
        QTest::addColumn<QByteArray>("chosen"); // as Qt decodes it
        QTest::addColumn<QByteArray>("found");
        QTest::newRow("one file shown so") << QByteArrayList{"in_\xff.flm", "in_x.flm"}
                                           << QByteArray("in_\xff.flm") << QByteArray("in_\xff.flm");
        QTest::newRow("two files shown alike")
            << QByteArrayList{"in_\xff.flm", "in_\xfe.flm"} << QByteArray("in_\xff.flm")
            << QByteArray("in_\xef\xbf\xbd.flm");
        QTest::newRow("a real U+FFFD name is itself")
            << QByteArrayList{"in_\xef\xbf\xbd.flm", "in_\xff.flm"}
            << QByteArray("in_\xef\xbf\xbd.flm") << QByteArray("in_\xef\xbf\xbd.flm");
        QTest::newRow("nothing like it") << QByteArrayList{"other.flm"}
                                         << QByteArray("in_\xff.flm") << QByteArray("in_\xef\xbf\xbd.flm");
    }
    void fromShown() {
        QFETCH(QByteArrayList, files);
        QFETCH(QByteArray, chosen);
        QFETCH(QByteArray, found);
        QTemporaryDir lo_dir;
        QVERIFY(lo_dir.isValid());
        const QByteArray ls_folder = QFile::encodeName(lo_dir.path()) + "/";
        for (const QByteArray& ls_name : files) {
            const int li_fd = ::open((ls_folder + ls_name).constData(), O_WRONLY | O_CREAT, 0644);
            QVERIFY(li_fd >= 0);
            ::close(li_fd);
        }
        const QString ls_found = uf_fromshown(QFile::decodeName(ls_folder + chosen));
        for (const QByteArray& ls_name : files) {
            QCOMPARE(::unlink((ls_folder + ls_name).constData()), 0);
        }
        QCOMPARE(uf_encodearg(ls_found), ls_folder + found);
    }
};

QTEST_GUILESS_MAIN(tst_uo_bytepath)
#include "tst_uo_bytepath.moc"

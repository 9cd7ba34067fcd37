// The World file type as the desktop sees it once the package's MIME file
// is installed: by name in any case, and by the title line where the name
// says nothing. CTest points the XDG data folders at the installed prefix.
#include <QMimeDatabase>
#include <QTemporaryDir>
#include <QTest>

class tst_mimetype : public QObject {
    Q_OBJECT

  private slots:
    void filetype_data();
    void filetype();
};

void tst_mimetype::filetype_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("world"); // a World file, or anything else
    const QByteArray lo_world =
        "\"Flumo! 1.2.1\"\r\n.2,1,0,.25,.1,1,1,0,0\r\n#TRUE#,#TRUE#,#FALSE#\r\n\"...\"\r\n";
    QTest::newRow("extension") << "walker.flm" << lo_world << true;
    QTest::newRow("extension in capitals") << "WALKER.FLM" << lo_world << true;
    // The name decides before the content does.
    QTest::newRow("empty file, right name") << "empty.flm" << QByteArray() << true;
    QTest::newRow("title line, no extension") << "walker" << lo_world << true;
    QTest::newRow("other text, no extension") << "notes" << QByteArray("\"Flumo!\" is fun\n")
                                             << false;
}

void tst_mimetype::filetype() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(bool, world);
    QTemporaryDir lo_dir;
    QVERIFY(lo_dir.isValid());
    QFile lo_file(lo_dir.filePath(name));
    QVERIFY(lo_file.open(QIODevice::WriteOnly));
    QCOMPARE(lo_file.write(content), content.size());
    lo_file.close();

    const QMimeDatabase lo_db;
    const QMimeType lo_type = lo_db.mimeTypeForFile(lo_file.fileName());
    const QString ls_world = QStringLiteral("application/x-flumo-world");
    if (!world) {
        QVERIFY2(lo_type.name() != ls_world, qPrintable(lo_type.name()));
        return;
    }
    QCOMPARE(lo_type.name(), ls_world);
    QCOMPARE(lo_type.comment(), QStringLiteral("Flumo! World"));
    QCOMPARE(lo_type.iconName(), QStringLiteral("application-x-flumo-world"));
    QVERIFY(lo_type.inherits(QStringLiteral("text/plain")));
}

QTEST_GUILESS_MAIN(tst_mimetype)
#include "tst_mimetype.moc"

// The help: the built-in page in the program's own window, or a compiled
// help file beside the program handed to the desktop.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTextBrowser>
#include <QtTest>

#include <memory>
#include <vector>

#include "dialogs/frmHelp.h"

using namespace flumo;

namespace {

QString uf_chmpath() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("flumo.chm"));
}

} // namespace

class tst_frmHelp : public QObject {
    Q_OBJECT

  private slots:
    void init() { QVERIFY2(!QFile::exists(uf_chmpath()), "a flumo.chm beside the test program"); }
    void cleanup() {
        sethelpopener({});
        QFile::remove(uf_chmpath());
    }

    void builtin();
    void reused();
    void page_data();
    void page();
    void links();
    void chm_data();
    void chm();
};

// Without a help file: the program's own window with the built-in page.
void tst_frmHelp::builtin() {
    std::vector<QUrl> lo_opened;
    sethelpopener([&lo_opened](const QUrl& ao_url) {
        lo_opened.push_back(ao_url);
        return true;
    });
    auto lo_owner = std::make_unique<QWidget>();
    QVERIFY(uf_helpwindow() == nullptr);
    showhelp(lo_owner.get());

    frmHelp* lo_help = uf_helpwindow();
    QVERIFY(lo_help != nullptr);
    QVERIFY(lo_opened.empty());
    QVERIFY(lo_help->isVisible());
    QVERIFY(lo_help->isWindow());
    QVERIFY(!lo_help->isModal());
    QCOMPARE(lo_help->txt_help->source(), QUrl(QStringLiteral("qrc:/help.html")));
    QVERIFY(lo_help->txt_help->toPlainText().contains(QStringLiteral("Spring Properties")));

    // The window goes with its owner.
    lo_owner.reset();
    QVERIFY(uf_helpwindow() == nullptr);
}

// One window: a second call raises the same one, also after it was closed
// or minimised.
void tst_frmHelp::reused() {
    QWidget lo_owner;
    showhelp(&lo_owner);
    frmHelp* lo_first = uf_helpwindow();
    QVERIFY(lo_first != nullptr);
    showhelp(&lo_owner);
    QCOMPARE(uf_helpwindow(), lo_first);

    lo_first->close();
    QVERIFY(!lo_first->isVisible());
    showhelp(&lo_owner);
    QCOMPARE(uf_helpwindow(), lo_first);
    QVERIFY(lo_first->isVisible());

    lo_first->showMinimized();
    showhelp(&lo_owner);
    QVERIFY(!(lo_first->windowState() & Qt::WindowMinimized));
    QCOMPARE(lo_owner.findChildren<frmHelp*>().size(), 1);
}

void tst_frmHelp::page_data() {
    QTest::addColumn<QString>("text");
    // What a user has to find in it.
    QTest::newRow("pop-up menu") << "Add Fixed Mass";
    QTest::newRow("adding a spring") << "Add Spring";
    QTest::newRow("muscle box") << "Spring acts as a muscle";
    QTest::newRow("own K box") << "Independant Spring Constant (K)";
    QTest::newRow("gravity slider") << "Gravity (G)";
    QTest::newRow("drag slider") << "Drag";
    QTest::newRow("K slider") << "Spring K";
    QTest::newRow("drive slider") << "Muscle Drive";
    QTest::newRow("gravity option") << "Gravity acts down";
    QTest::newRow("auto-reverse") << "AutoReverse";
    QTest::newRow("speed") << "Full speed";
    QTest::newRow("full screen") << "double-click";
    QTest::newRow("save question") << "Do you wish to save this World?";
    QTest::newRow("own K not in files") << "A spring's own K is not kept";
    QTest::newRow("open shortcut") << "Ctrl+O";
    QTest::newRow("help key") << "F1";
}

void tst_frmHelp::page() {
    QFETCH(QString, text);
    QWidget lo_owner;
    showhelp(&lo_owner);
    QVERIFY2(uf_helpwindow()->txt_help->toPlainText().contains(text), qPrintable(text));
}

// Every link within the page has its anchor.
void tst_frmHelp::links() {
    QFile lo_file(QStringLiteral(":/help.html"));
    QVERIFY(lo_file.open(QIODevice::ReadOnly));
    const QString ls_html = QString::fromUtf8(lo_file.readAll());
    QSet<QString> lo_anchors;
    for (const auto& lo_match :
         QRegularExpression(QStringLiteral("name=\"([^\"]+)\"")).globalMatch(ls_html)) {
        lo_anchors.insert(lo_match.captured(1));
    }
    int li_links = 0;
    for (const auto& lo_match :
         QRegularExpression(QStringLiteral("href=\"#([^\"]+)\"")).globalMatch(ls_html)) {
        QVERIFY2(lo_anchors.contains(lo_match.captured(1)), qPrintable(lo_match.captured(1)));
        ++li_links;
    }
    QVERIFY(li_links >= 8);
}

void tst_frmHelp::chm_data() {
    QTest::addColumn<bool>("desktopopens");
    QTest::newRow("desktop opens it") << true;
    QTest::newRow("desktop has no viewer") << false;
}

// A help file beside the program goes to the desktop; when the desktop
// cannot open it the built-in help stands in.
void tst_frmHelp::chm() {
    QFETCH(bool, desktopopens);
    QFile lo_chm(uf_chmpath());
    QVERIFY(lo_chm.open(QIODevice::WriteOnly));
    lo_chm.write("ITSF");
    lo_chm.close();

    std::vector<QUrl> lo_opened;
    sethelpopener([&lo_opened, desktopopens](const QUrl& ao_url) {
        lo_opened.push_back(ao_url);
        return desktopopens;
    });
    auto lo_owner = std::make_unique<QWidget>();
    showhelp(lo_owner.get());
    QCOMPARE(lo_opened.size(), std::size_t{1});
    QCOMPARE(lo_opened[0], QUrl::fromLocalFile(uf_chmpath()));
    QCOMPARE(uf_helpwindow() != nullptr, !desktopopens);
}

QTEST_MAIN(tst_frmHelp)
#include "tst_frmHelp.moc"

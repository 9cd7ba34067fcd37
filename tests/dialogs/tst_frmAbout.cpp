// The About box: texts, fonts, places, the System Info message and the ways
// out.

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSvgRenderer>
#include <QtTest>

#include <memory>

#include "dialogs/frmAbout.h"
#include "platform/qt/uo_testask.h"
#include "platform/twips.h"

using namespace flumo;

// QTest runs init and cleanup around each test function and each data row, so every run starts
// with an empty message list. Message boxes go to io_ask, which records them so that a test can go
// on and inspect them.
class tst_frmAbout : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { settwipsperpixel(15, 15); }
    void init() {
        io_ask = std::make_unique<uo_testask>();
        // setask gets a bare pointer; io_ask stays the owner and has to outlive its use.
        setask(io_ask.get());
    }
    void cleanup() {
        // The pointer is withdrawn before the object is destroyed; the other way round it would
        // dangle for a moment.
        setask(nullptr);
        io_ask.reset();
        // places() changes the ratio. Setting it back here works also when that test fails
        // halfway, since cleanup runs all the same.
        settwipsperpixel(15, 15);
    }

    void texts();
    void fonts();
    void places_data();
    void places();
    void pictures();
    void sysinfo();
    void closes_data();
    void closes();

  private:
    std::unique_ptr<uo_testask> io_ask;
};

// The box is declared after its owner and so destroyed first, which keeps the owner from deleting
// a child that lives on the stack.
void tst_frmAbout::texts() {
    QWidget lo_owner;
    frmAbout lo_box(&lo_owner);
    QCOMPARE(lo_box.windowTitle(), QStringLiteral("About Flumo!"));
    QCOMPARE(lo_box.lblTitle->text(), QStringLiteral("Flumo!"));
    QCOMPARE(lo_box.lblVersion->text(), QStringLiteral("Version 1.2.1"));
    QCOMPARE(lo_box.lblDescription->text(),
             QStringLiteral("Totally pointless, but incurably addictive, physical simulation of "
                            "masses connected by springs."));
    QCOMPARE(lo_box.lblDisclaimer->text(), QStringLiteral("Warning:"));
    QVERIFY(!lo_box.Label2->text().isEmpty());
    QVERIFY(lo_box.Label1->text().contains(QStringLiteral("own risk")));
    QVERIFY(lo_box.Label1->text().contains(QStringLiteral("warranty")));
    QVERIFY(lo_box.Label1->text().contains(QStringLiteral("prosecuted")));
    QCOMPARE(lo_box.cmdOK->text(), QStringLiteral("OK"));
    QCOMPARE(lo_box.cmdSysInfo->text(), QStringLiteral("&System Info..."));
    QVERIFY(lo_box.cmdOK->isDefault());
    QVERIFY(lo_box.isModal());
    QCOMPARE(lo_box.parentWidget(), &lo_owner);
    // The hint combines the minimise and maximise bits, so the check fails if either one is set.
    QVERIFY(!(lo_box.windowFlags() & Qt::WindowMinMaxButtonsHint));
}

// The desktop's own font, bold 13.5 pt for the title and 9.75 pt for the
// description; long texts wrap inside their labels.
void tst_frmAbout::fonts() {
    frmAbout lo_box;
    const QString ls_family = QApplication::font().family();
    QCOMPARE(lo_box.lblTitle->font().family(), ls_family);
    QVERIFY(lo_box.lblTitle->font().bold());
    // pointSizeF keeps the fraction that pointSize would round away, and is -1 for a font sized in
    // pixels, so the size must have been given in points.
    QCOMPARE(lo_box.lblTitle->font().pointSizeF(), 13.5);
    QCOMPARE(lo_box.lblDescription->font().family(), ls_family);
    QVERIFY(!lo_box.lblDescription->font().bold());
    QCOMPARE(lo_box.lblDescription->font().pointSizeF(), 9.75);
    QCOMPARE(lo_box.lblVersion->font(), QApplication::font());
    QVERIFY(lo_box.lblDescription->wordWrap());
    QVERIFY(lo_box.Label1->wordWrap());
}

// An inch has 1440 twips, so 96 dpi gives 1440 / 96 = 15 twips per pixel, 120 dpi gives 12 and 144
// dpi gives 10.
void tst_frmAbout::places_data() {
    QTest::addColumn<float>("tpp");
    QTest::newRow("96 dpi") << 15.0f;
    QTest::newRow("120 dpi") << 12.0f;
    QTest::newRow("144 dpi") << 10.0f;
}

// Design places in twips, converted with the screen's twips per pixel; the
// box is fixed in size and centred on the screen.
void tst_frmAbout::places() {
    QFETCH(float, tpp);
    // Set before the box is built, because the geometry is read right after construction.
    settwipsperpixel(tpp, tpp);
    frmAbout lo_box;
    // Not every place divides evenly: 7800 / 12 is 650, but 4710 / 12 is 392.5, and uf_round
    // decides which way that goes. Position and size are rounded separately.
    const auto px = [tpp](double ad_twips) { return static_cast<int>(uf_round(ad_twips / tpp)); };
    const auto rect = [&px](double l, double t, double w, double h) {
        return QRect(px(l), px(t), px(w), px(h));
    };
    QCOMPARE(lo_box.size(), QSize(px(7800), px(4710)));
    QCOMPARE(lo_box.minimumSize(), lo_box.maximumSize());
    QCOMPARE(lo_box.picIcon->geometry(), rect(120, 120, 2085, 3405));
    QCOMPARE(lo_box.lblTitle->geometry(), rect(3120, 120, 3885, 345));
    QCOMPARE(lo_box.lblVersion->geometry(), rect(3120, 600, 3885, 225));
    QCOMPARE(lo_box.Label2->geometry(), rect(2280, 960, 5415, 255));
    QCOMPARE(lo_box.lblDescription->geometry(), rect(2280, 1320, 5325, 690));
    QCOMPARE(lo_box.lblDisclaimer->geometry(), rect(2280, 2160, 3870, 225));
    QCOMPARE(lo_box.Label1->geometry(), rect(2280, 2400, 5295, 1215));
    QCOMPARE(lo_box.cmdOK->geometry(), rect(6405, 3825, 1260, 345));
    QCOMPARE(lo_box.cmdSysInfo->geometry(), rect(6420, 4275, 1245, 345));

    const QRect lo_screen = QGuiApplication::primaryScreen()->geometry();
    // The screen's own left and top are added because a screen need not start at 0. On a width of
    // 1920 a box of 520 pixels stands (1920 - 520) / 2 = 700 from the left edge.
    QCOMPARE(lo_box.pos(), QPoint(lo_screen.left() + (lo_screen.width() - lo_box.width()) / 2,
                                  lo_screen.top() + (lo_screen.height() - lo_box.height()) / 2));
}

// The program's picture and icon are drawn from resources that load.
void tst_frmAbout::pictures() {
    for (const char* ls_name : {":/flumo.svg", ":/flumo_about.svg"}) {
        QSvgRenderer lo_svg(QString::fromLatin1(ls_name));
        QVERIFY2(lo_svg.isValid(), ls_name);
    }
    // QIcon draws SVG through a plugin of its own, so a file that the renderer above accepts could
    // still give a null pixmap here.
    QVERIFY(!QIcon(QStringLiteral(":/flumo.svg")).pixmap(16, 16).isNull());

    frmAbout lo_box;
    const QImage lo_image = lo_box.picIcon->pixmap().toImage();
    // The pixmap is measured in device pixels and the label in logical ones, hence the factor.
    QCOMPARE(lo_image.size(), lo_box.picIcon->size() * lo_box.devicePixelRatioF());
    // Something was drawn: the picture is not one flat colour.
    const QRgb li_corner = lo_image.pixel(0, 0);
    bool lb_varied = false;
    // Samples every third pixel both ways and stops at the first that differs from the corner.
    // lb_varied stands in both conditions so that the outer loop ends too.
    for (int li_y = 0; li_y < lo_image.height() && !lb_varied; li_y += 3) {
        for (int li_x = 0; li_x < lo_image.width() && !lb_varied; li_x += 3) {
            lb_varied = lo_image.pixel(li_x, li_y) != li_corner;
        }
    }
    QVERIFY(lb_varied);
}

// System Info: the tool does not exist here, so one message with OK, no
// icon and the application title; the box stays open.
void tst_frmAbout::sysinfo() {
    frmAbout lo_box;
    lo_box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&lo_box));
    QTest::mouseClick(lo_box.cmdSysInfo, Qt::LeftButton);
    // QCOMPARE leaves the function when it fails, so the lines below index the list only when it
    // holds one message.
    QCOMPARE(io_ask->io_messages.size(), std::size_t{1});
    QCOMPARE(io_ask->io_messages[0].is_text,
             QStringLiteral("System Information Is Unavailable At This Time"));
    QCOMPARE(io_ask->io_messages[0].is_title, QStringLiteral("Flumo!"));
    QCOMPARE(io_ask->io_messages[0].ie_buttons, ge_buttons::ok);
    QVERIFY(!io_ask->io_messages[0].ib_exclamation);
    QVERIFY(lo_box.isVisible());
}

void tst_frmAbout::closes_data() {
    // The rows stream plain literals, which QTest stores as QString, so the column has that type.
    QTest::addColumn<QString>("how");
    QTest::newRow("OK") << "ok";
    QTest::newRow("Enter") << "enter";
    QTest::newRow("Esc") << "esc";
    QTest::newRow("close box") << "close";
}

void tst_frmAbout::closes() {
    QFETCH(QString, how);
    frmAbout lo_box;
    QSignalSpy lo_finished(&lo_box, &QDialog::finished);
    lo_box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&lo_box));
    if (how == "ok") {
        QTest::mouseClick(lo_box.cmdOK, Qt::LeftButton);
    } else if (how == "enter") {
        // The key goes to the box and not to a button; the dialog passes Return on to its default
        // button.
        QTest::keyClick(&lo_box, Qt::Key_Return);
    } else if (how == "esc") {
        QTest::keyClick(&lo_box, Qt::Key_Escape);
    } else {
        // close returns false when the close event is refused. The last branch also takes any name
        // that the ones above do not know.
        QVERIFY(lo_box.close());
    }
    QVERIFY(!lo_box.isVisible());
    // Each way out has to end the dialog exactly once, and without asking anything.
    QCOMPARE(lo_finished.count(), 1);
    QVERIFY(io_ask->io_messages.empty());
}

QTEST_MAIN(tst_frmAbout)
#include "tst_frmAbout.moc"

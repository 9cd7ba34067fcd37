// The Spring Properties dialog against real springs between real masses.

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

#include <cmath>
#include <memory>

#include "controls/uc_scroll.h"
#include "dialogs/frmSpring.h"
#include "dialogs/uo_phasepicture.h"
#include "model/masses.h"
#include "model/springs.h"
#include "platform/qt/uo_testask.h"
#include "platform/twips.h"
#include "platform/uo_canvas.h"

using namespace flumo;

namespace {

// Design numbers of the picture: width, and the line's place.
constexpr double gd_w = 6615;

// A World of two masses and one spring between them, as the main window
// would hold it.
struct uo_world {
    uo_canvas io_canvas;
    masses io_masses;
    springs io_springs;
    std::shared_ptr<uo_spring> io_spring;

    uo_world() {
        io_canvas.setsize(9855, 4575);
        auto lo_m1 = io_masses.Add(&io_canvas, 1000, 1000, false);
        auto lo_m2 = io_masses.Add(&io_canvas, 4000, 2000, true);
        io_spring = io_springs.Add(&io_canvas, lo_m1, lo_m2, 0.2);
    }

    void makemuscle(double ad_phase) { io_spring->uf_setphase(ad_phase, true); }
    void giveownK(double ad_K) {
        io_spring->uf_setfixedK(false);
        io_spring->uf_setK(ad_K);
        io_spring->uf_setfixedK(true);
    }
    auto uf_getter() {
        return [this](std::shared_ptr<uo_spring>& ao_spring) -> std::int16_t {
            ao_spring = io_spring;
            return 1;
        };
    }
};

// A pointer move over the picture, ai_px pixels right of its inner left
// edge, with the given buttons held.
void movepointer(uo_phasepicture* ao_picture, int ai_px, Qt::MouseButtons ao_buttons) {
    const QPointF lo_at(ao_picture->contentsRect().left() + ai_px, 40);
    QMouseEvent lo_event(QEvent::MouseMove, lo_at, ao_picture->mapToGlobal(lo_at), Qt::NoButton,
                         ao_buttons, Qt::NoModifier);
    QApplication::sendEvent(ao_picture, &lo_event);
}

// A click on a check box's indicator, where a user ticks it.
void tick(QCheckBox* ao_box) {
    QTest::mouseClick(ao_box, Qt::LeftButton, {}, QPoint(8, ao_box->height() / 2));
}

float uf_linex(const frmSpring& ao_dlg) {
    return ao_dlg.pb_main->line_phase().id_x1;
}

} // namespace

class tst_frmSpring : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { settwipsperpixel(15, 15); }
    void init() {
        io_ask = std::make_unique<uo_testask>();
        setask(io_ask.get());
    }
    void cleanup() {
        setask(nullptr);
        io_ask.reset();
        settwipsperpixel(15, 15);
    }

    void design_data();
    void design();
    void opens_data();
    void opens();
    void phasepicture();
    void tickmuscle();
    void untickmuscle();
    void okphase_data();
    void okphase();
    void linefollows_data();
    void linefollows();
    void ownK_opens();
    void plainK_opens();
    void okK_data();
    void okK();
    void leaves_data();
    void leaves();
    void failure();

  private:
    std::unique_ptr<uo_testask> io_ask;
};

void tst_frmSpring::design_data() {
    QTest::addColumn<float>("tpp");
    QTest::newRow("96 dpi") << 15.0f;
    QTest::newRow("120 dpi") << 12.0f;
}

// Places and captions of the design, converted with the screen's twips per
// pixel; the window is centred on its screen.
void tst_frmSpring::design() {
    QFETCH(float, tpp);
    settwipsperpixel(tpp, tpp);
    uo_world lo_world;
    QWidget lo_owner;
    frmSpring lo_dlg(&lo_owner, lo_world.uf_getter());
    const auto px = [tpp](double ad_twips) { return static_cast<int>(uf_round(ad_twips / tpp)); };

    QCOMPARE(lo_dlg.windowTitle(), QStringLiteral("Spring Properties"));
    QCOMPARE(lo_dlg.size(), QSize(px(6915), px(3645)));
    QCOMPARE(lo_dlg.minimumSize(), lo_dlg.maximumSize());
    QVERIFY(!(lo_dlg.windowFlags() & Qt::WindowMinMaxButtonsHint));
    QVERIFY(lo_dlg.isModal());
    QCOMPARE(lo_dlg.parentWidget(), &lo_owner);

    QCOMPARE(lo_dlg.Chk_muscle->text(), QStringLiteral("Spring acts as a muscle"));
    QCOMPARE(lo_dlg.chk_K->text(), QStringLiteral("Independant Spring Constant (K)"));
    QCOMPARE(lo_dlg.cb_ok->text(), QStringLiteral("OK"));
    QCOMPARE(lo_dlg.cb_cancel->text(), QStringLiteral("Cancel"));
    QVERIFY(lo_dlg.cb_ok->isDefault());

    QCOMPARE(lo_dlg.Chk_muscle->geometry(), QRect(px(120), px(120), px(6615), px(255)));
    QCOMPARE(lo_dlg.pb_main->geometry(), QRect(px(120), px(480), px(6615), px(1215)));
    QCOMPARE(lo_dlg.chk_K->geometry(), QRect(px(120), px(1920), px(6615), px(255)));
    QCOMPARE(lo_dlg.slider_k->geometry(), QRect(px(240), px(2400), px(5295), px(375)));
    QCOMPARE(lo_dlg.Label_k->geometry(), QRect(px(5760), px(2400), px(855), px(375)));
    QCOMPARE(lo_dlg.cb_ok->geometry(), QRect(px(2400), px(3120), px(855), px(375)));
    QCOMPARE(lo_dlg.cb_cancel->geometry(), QRect(px(3600), px(3120), px(855), px(375)));
    QCOMPARE(lo_dlg.pb_main->Width(), 6615.0);
    QCOMPARE(lo_dlg.pb_main->Height(), 1215.0);

    QCOMPARE(lo_dlg.slider_k->Min(), 0);
    QCOMPARE(lo_dlg.slider_k->Max(), 500);
    QCOMPARE(lo_dlg.slider_k->Orientation(), 1);

    const QRect lo_screen = lo_owner.screen()->geometry();
    QCOMPARE(lo_dlg.pos(), QPoint(lo_screen.left() + (lo_screen.width() - lo_dlg.width()) / 2,
                                  lo_screen.top() + (lo_screen.height() - lo_dlg.height()) / 2));
}

void tst_frmSpring::opens_data() {
    QTest::addColumn<bool>("muscle");
    QTest::addColumn<double>("phase");
    QTest::newRow("muscle at 1 rad") << true << 1.0;
    QTest::newRow("muscle at 0") << true << 0.0;
    QTest::newRow("muscle near a full turn") << true << 6.2;
    QTest::newRow("plain spring") << false << 0.0;
    // A plain spring keeps its phase offset; the dialog does not show it.
    QTest::newRow("plain spring with an old phase") << false << 2.0;
}

// Line position, box state and the picture's state right after loading.
void tst_frmSpring::opens() {
    QFETCH(bool, muscle);
    QFETCH(double, phase);
    uo_world lo_world;
    lo_world.io_spring->uf_setphase(phase, muscle);
    frmSpring lo_dlg(nullptr, lo_world.uf_getter());

    QVERIFY(lo_dlg.uf_loaded());
    QCOMPARE(lo_dlg.io_spring, lo_world.io_spring);
    QCOMPARE(lo_dlg.Chk_muscle->isChecked(), muscle);
    QCOMPARE(lo_dlg.pb_main->isEnabled(), muscle);
    QCOMPARE(lo_dlg.pb_main->line_phase().ib_visible, muscle);
    if (muscle) {
        QCOMPARE(lo_dlg.pb_main->BackColor(), QColor(255, 255, 255));
        const auto ld_x = static_cast<float>(gd_w / 6.2831854 * phase);
        QCOMPARE(uf_linex(lo_dlg), ld_x);
        QCOMPARE(lo_dlg.pb_main->line_phase().id_x2, ld_x);
        QVERIFY(qAbs(ld_x - 1052.8 * phase) < 0.1 * phase + 1e-3);
        QVERIFY(!lo_dlg.pb_main->uf_drawn().empty());
    } else {
        QCOMPARE(lo_dlg.pb_main->BackColor(), QColor(192, 192, 192));
        QVERIFY(lo_dlg.pb_main->uf_drawn().empty());
        QCOMPARE(uf_linex(lo_dlg), 240.0f);
    }
    // The line stands vertical between 0 and 1200 in every case.
    QCOMPARE(lo_dlg.pb_main->line_phase().id_y1, 0.0f);
    QCOMPARE(lo_dlg.pb_main->line_phase().id_y2, 1200.0f);
    // Loading writes nothing to the spring.
    QCOMPARE(lo_world.io_spring->uf_ismuscle(), muscle);
    QCOMPARE(lo_world.io_spring->uf_getphase(), phase);
}

// The sine picture: centre line, then one segment per 20-twip sample.
void tst_frmSpring::phasepicture() {
    uo_world lo_world;
    lo_world.makemuscle(0.5);
    frmSpring lo_dlg(nullptr, lo_world.uf_getter());
    const std::vector<uo_drawnline>& lo_drawn = lo_dlg.pb_main->uf_drawn();

    QCOMPARE(lo_drawn.size(), std::size_t{1 + 326});
    const uo_drawnline& lo_centre = lo_drawn.front();
    QCOMPARE(lo_centre.id_x1, 0.0);
    QCOMPARE(lo_centre.id_y1, 557.5);
    QCOMPARE(lo_centre.id_x2, 6515.0);
    QCOMPARE(lo_centre.id_y2, 557.5);

    // The first segment starts at (0, c) and every one starts where the one
    // before it ended.
    QCOMPARE(lo_drawn[1].id_x1, 0.0);
    QCOMPARE(lo_drawn[1].id_y1, 557.5);
    double ld_top = 1e9, ld_bottom = -1e9;
    for (std::size_t li_i = 1; li_i < lo_drawn.size(); ++li_i) {
        const uo_drawnline& lo_seg = lo_drawn[li_i];
        QCOMPARE(lo_seg.id_x2, 20.0 * static_cast<double>(li_i - 1));
        QCOMPARE(lo_seg.id_y2, std::round(lo_seg.id_y2)); // whole twips
        QCOMPARE(lo_seg.io_colour, QColor(Qt::black));
        if (li_i > 1) {
            QCOMPARE(lo_seg.id_x1, lo_drawn[li_i - 1].id_x2);
            QCOMPARE(lo_seg.id_y1, lo_drawn[li_i - 1].id_y2);
        }
        ld_top = std::min(ld_top, lo_seg.id_y2);
        ld_bottom = std::max(ld_bottom, lo_seg.id_y2);
    }
    QCOMPARE(lo_drawn.back().id_x2, 6500.0);
    QCOMPARE(lo_drawn[1].id_y2, 558.0); // 557.5 to the even neighbour
    QVERIFY(lo_drawn[2].id_y2 < 557.5); // rises first
    QCOMPARE(ld_top, 50.0);
    QCOMPARE(ld_bottom, 1065.0);
    // A quarter period in (x = 1620 of N = 6515): near the top.
    QCOMPARE(lo_drawn[1 + 81].id_y2,
             static_cast<double>(uf_round(557.5 - 507.5 * std::sin(1620 * 6.2831854 / 6515))));
}

// A plain spring: ticking the box draws the curve and shows the line at 240;
// OK then makes a muscle of phase 240 / W x 2pi.
void tst_frmSpring::tickmuscle() {
    uo_world lo_world;
    frmSpring lo_dlg(nullptr, lo_world.uf_getter());
    QVERIFY(lo_dlg.pb_main->uf_drawn().empty());

    tick(lo_dlg.Chk_muscle);
    QVERIFY(lo_dlg.Chk_muscle->isChecked());
    QVERIFY(lo_dlg.pb_main->isEnabled());
    QCOMPARE(lo_dlg.pb_main->BackColor(), QColor(255, 255, 255));
    QCOMPARE(lo_dlg.pb_main->uf_drawn().size(), std::size_t{327});
    QVERIFY(lo_dlg.pb_main->line_phase().ib_visible);
    QCOMPARE(uf_linex(lo_dlg), 240.0f);
    QVERIFY(!lo_world.io_spring->uf_ismuscle()); // nothing applied before OK

    // Unticking and ticking again draws the curve once, not twice.
    lo_dlg.Chk_muscle->setChecked(false);
    lo_dlg.Chk_muscle->setChecked(true);
    QCOMPARE(lo_dlg.pb_main->uf_drawn().size(), std::size_t{327});

    QTest::mouseClick(lo_dlg.cb_ok, Qt::LeftButton);
    QCOMPARE(lo_dlg.result(), int(QDialog::Accepted));
    QVERIFY(lo_world.io_spring->uf_ismuscle());
    QCOMPARE(lo_world.io_spring->uf_getphase(), 240.0 / gd_w * 2 * 3.1415927);
    QVERIFY(qAbs(lo_world.io_spring->uf_getphase() - 0.228) < 0.0005);
    QVERIFY(!lo_dlg.io_spring); // released as the dialog closed
}

// A muscle: unticking greys the picture, hides the line; OK gives phase 0
// and no muscle.
void tst_frmSpring::untickmuscle() {
    uo_world lo_world;
    lo_world.makemuscle(3.0);
    frmSpring lo_dlg(nullptr, lo_world.uf_getter());

    tick(lo_dlg.Chk_muscle);
    QVERIFY(!lo_dlg.Chk_muscle->isChecked());
    QVERIFY(!lo_dlg.pb_main->isEnabled());
    QCOMPARE(lo_dlg.pb_main->BackColor(), QColor(192, 192, 192));
    QVERIFY(lo_dlg.pb_main->uf_drawn().empty());
    QVERIFY(!lo_dlg.pb_main->line_phase().ib_visible);

    QTest::mouseClick(lo_dlg.cb_ok, Qt::LeftButton);
    QVERIFY(!lo_world.io_spring->uf_ismuscle());
    QCOMPARE(lo_world.io_spring->uf_getphase(), 0.0);
}

void tst_frmSpring::okphase_data() {
    QTest::addColumn<double>("phase");
    QTest::addColumn<int>("movetopx"); // -1000: line not moved
    QTest::addColumn<double>("expected");
    const double ld_turn = 2 * 3.1415927;
    for (const double ld_p : {0.0, 0.7, 2.5, 6.2831854}) {
        // Not moved: the phase comes back through the single-precision line.
        const auto ld_x = static_cast<float>(gd_w / 6.2831854 * ld_p);
        QTest::addRow("not moved, phase %g", ld_p)
            << ld_p << -1000 << static_cast<double>(ld_x) / gd_w * ld_turn;
    }
    QTest::newRow("moved to 1500 twips") << 1.0 << 100 << 1500.0 / gd_w * ld_turn;
    QTest::newRow("moved to 0") << 1.0 << 0 << 0.0;
    // No limit: beyond either edge the phase leaves 0..2pi and is kept so.
    QTest::newRow("beyond the left edge") << 1.0 << -50 << -750.0 / gd_w * ld_turn;
    QTest::newRow("beyond the right edge") << 1.0 << 500 << 7500.0 / gd_w * ld_turn;
}

void tst_frmSpring::okphase() {
    QFETCH(double, phase);
    QFETCH(int, movetopx);
    QFETCH(double, expected);
    uo_world lo_world;
    lo_world.makemuscle(phase);
    frmSpring lo_dlg(nullptr, lo_world.uf_getter());
    if (movetopx != -1000) {
        movepointer(lo_dlg.pb_main, movetopx, Qt::LeftButton);
    }
    QTest::mouseClick(lo_dlg.cb_ok, Qt::LeftButton);

    QVERIFY(lo_world.io_spring->uf_ismuscle());
    QCOMPARE(lo_world.io_spring->uf_getphase(), expected);
    if (movetopx == -1000) {
        QVERIFY(qAbs(lo_world.io_spring->uf_getphase() - phase) < 1e-6);
    }
}

void tst_frmSpring::linefollows_data() {
    QTest::addColumn<bool>("muscle");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<float>("expectedx");
    QTest::newRow("left button") << true << int(Qt::LeftButton) << 1500.0f;
    QTest::newRow("no button") << true << int(Qt::NoButton) << 240.0f;
    QTest::newRow("right button") << true << int(Qt::RightButton) << 240.0f;
    QTest::newRow("left and right") << true << int(Qt::LeftButton | Qt::RightButton) << 240.0f;
    // A grey, disabled picture takes no mouse input.
    QTest::newRow("picture disabled") << false << int(Qt::LeftButton) << 240.0f;
}

// Only a move with the left button alone moves the line, both ends alike.
void tst_frmSpring::linefollows() {
    QFETCH(bool, muscle);
    QFETCH(int, buttons);
    QFETCH(float, expectedx);
    uo_world lo_world;
    lo_world.makemuscle(240 / (gd_w / 6.2831854)); // line at about 240
    if (!muscle) {
        lo_world.io_spring->uf_setphase(0, false);
    }
    frmSpring lo_dlg(nullptr, lo_world.uf_getter());
    lo_dlg.pb_main->setlinephase(240, 0, 240, 1200);

    movepointer(lo_dlg.pb_main, 100, Qt::MouseButtons(buttons));
    const uo_line& lo_line = lo_dlg.pb_main->line_phase();
    QCOMPARE(lo_line.id_x1, expectedx);
    QCOMPARE(lo_line.id_x2, expectedx);
    QCOMPARE(lo_line.id_y1, 0.0f);
    QCOMPARE(lo_line.id_y2, 1200.0f);
}

// A spring with its own K opens with the box ticked and the slider live.
void tst_frmSpring::ownK_opens() {
    uo_world lo_world;
    lo_world.giveownK(0.123);
    frmSpring lo_dlg(nullptr, lo_world.uf_getter());
    QVERIFY(lo_dlg.chk_K->isChecked());
    QVERIFY(lo_dlg.slider_k->Enabled());
    QCOMPARE(lo_dlg.slider_k->Value(), 123);
    QCOMPARE(lo_dlg.Label_k->text(), QStringLiteral("0.123"));
}

// Without its own K: box unticked, slider disabled at 10; the label shows
// 0.010 once the dialog is shown (the slider reports its value then).
void tst_frmSpring::plainK_opens() {
    uo_world lo_world;
    frmSpring lo_dlg(nullptr, lo_world.uf_getter());
    QVERIFY(!lo_dlg.chk_K->isChecked());
    QVERIFY(!lo_dlg.slider_k->Enabled());
    QCOMPARE(lo_dlg.slider_k->Value(), 10);
    QCOMPARE(lo_dlg.Label_k->text(), QString());
    lo_dlg.show();
    QCOMPARE(lo_dlg.Label_k->text(), QStringLiteral("0.010"));

    tick(lo_dlg.chk_K);
    QVERIFY(lo_dlg.slider_k->Enabled());
    lo_dlg.slider_k->Value(250);
    QCOMPARE(lo_dlg.Label_k->text(), QStringLiteral("0.250"));
    tick(lo_dlg.chk_K);
    QVERIFY(!lo_dlg.slider_k->Enabled());
    lo_dlg.reject();
}

void tst_frmSpring::okK_data() {
    QTest::addColumn<bool>("ownbefore");
    QTest::addColumn<bool>("tick");  // chk_K ticked at OK
    QTest::addColumn<int>("slider"); // slider value set before OK, -1 none
    QTest::addColumn<bool>("ownafter");
    QTest::addColumn<double>("kafter"); // K after OK and a later common K of 0.4
    QTest::newRow("ticked, slider at 200") << false << true << 200 << true << 0.2;
    QTest::newRow("own K kept as it was") << true << true << -1 << true << 0.123;
    QTest::newRow("own K changed") << true << true << 321 << true << 0.321;
    QTest::newRow("own K given up") << true << false << -1 << false << 0.4;
    QTest::newRow("never had one") << false << false << 300 << false << 0.4;
    QTest::newRow("ticked at 0") << false << true << 0 << true << 0.0;
}

// OK with and without the own K; afterwards the main window gives the common
// K to every spring, which only a spring without its own K takes.
void tst_frmSpring::okK() {
    QFETCH(bool, ownbefore);
    QFETCH(bool, tick);
    QFETCH(int, slider);
    QFETCH(bool, ownafter);
    QFETCH(double, kafter);
    uo_world lo_world;
    if (ownbefore) {
        lo_world.giveownK(0.123);
    }
    frmSpring lo_dlg(nullptr, lo_world.uf_getter());
    lo_dlg.chk_K->setChecked(tick);
    if (slider >= 0) {
        lo_dlg.slider_k->Value(slider);
    }
    QTest::mouseClick(lo_dlg.cb_ok, Qt::LeftButton);
    QCOMPARE(lo_world.io_spring->uf_getfixedK(), ownafter);
    lo_world.io_spring->uf_setK(0.4);
    QCOMPARE(lo_world.io_spring->uf_getK(), kafter);
}

void tst_frmSpring::leaves_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("applied");
    QTest::newRow("Cancel") << "cancel" << false;
    QTest::newRow("Esc") << "esc" << false;
    QTest::newRow("close box") << "close" << false;
    QTest::newRow("Enter") << "enter" << true;
    QTest::newRow("OK") << "ok" << true;
}

// Every way out: only OK and Enter write to the spring.
void tst_frmSpring::leaves() {
    QFETCH(QString, how);
    QFETCH(bool, applied);
    uo_world lo_world;
    lo_world.makemuscle(1.0);
    lo_world.giveownK(0.05);
    frmSpring lo_dlg(nullptr, lo_world.uf_getter());
    lo_dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&lo_dlg));
    movepointer(lo_dlg.pb_main, 200, Qt::LeftButton);
    lo_dlg.slider_k->Value(400);
    lo_dlg.cb_ok->setFocus();

    if (how == "cancel") {
        QTest::mouseClick(lo_dlg.cb_cancel, Qt::LeftButton);
    } else if (how == "esc") {
        QTest::keyClick(&lo_dlg, Qt::Key_Escape);
    } else if (how == "close") {
        QVERIFY(lo_dlg.close());
    } else if (how == "enter") {
        QTest::keyClick(lo_dlg.cb_ok, Qt::Key_Return);
    } else {
        QTest::mouseClick(lo_dlg.cb_ok, Qt::LeftButton);
    }
    QVERIFY(!lo_dlg.isVisible());
    QCOMPARE(lo_dlg.result(), int(applied ? QDialog::Accepted : QDialog::Rejected));
    QVERIFY(!lo_dlg.io_spring);
    QVERIFY(lo_world.io_spring->uf_ismuscle());
    QVERIFY(lo_world.io_spring->uf_getfixedK());
    if (applied) {
        QCOMPARE(lo_world.io_spring->uf_getphase(), 3000.0 / gd_w * 2 * 3.1415927);
        QCOMPARE(lo_world.io_spring->uf_getK(), 0.4);
    } else {
        QCOMPARE(lo_world.io_spring->uf_getphase(), 1.0);
        QCOMPARE(lo_world.io_spring->uf_getK(), 0.05);
    }
}

// No spring selected: one message with an OK button, the dialog is never
// shown and the spring is not touched.
void tst_frmSpring::failure() {
    uo_world lo_world;
    lo_world.makemuscle(1.5);
    QWidget lo_owner;
    int li_calls = 0;
    frmSpring lo_dlg(&lo_owner, [&li_calls](std::shared_ptr<uo_spring>&) -> std::int16_t {
        ++li_calls;
        return -1;
    });
    QCOMPARE(li_calls, 1);
    QVERIFY(!lo_dlg.uf_loaded());
    QCOMPARE(io_ask->io_messages.size(), std::size_t{1});
    QCOMPARE(io_ask->io_messages[0].is_text,
             QStringLiteral("Failed to find a reference to the currently selected spring!"));
    QCOMPARE(io_ask->io_messages[0].is_title, QStringLiteral("Flumo!"));
    QCOMPARE(io_ask->io_messages[0].ie_buttons, ge_buttons::ok);

    QCOMPARE(lo_dlg.exec(), int(QDialog::Rejected));
    QVERIFY(!lo_dlg.isVisible());
    QVERIFY(!lo_dlg.io_spring);
    QVERIFY(lo_world.io_spring->uf_ismuscle());
    QCOMPARE(lo_world.io_spring->uf_getphase(), 1.5);
    QCOMPARE(io_ask->io_messages.size(), std::size_t{1});
}

QTEST_MAIN(tst_frmSpring)
#include "tst_frmSpring.moc"

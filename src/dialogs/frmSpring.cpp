#include "dialogs/frmSpring.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

#include <cmath>

#include "controls/uc_scroll.h"
#include "dialogs/dialoglayout.h"
#include "dialogs/uo_phasepicture.h"
#include "platform/numformat.h"
#include "platform/qt/uo_ask.h"
#include "platform/twips.h"

namespace flumo {

namespace {

// Client area of the dialog, twips.
constexpr double gd_width = 6915;
constexpr double gd_height = 3645;

// The phase line's design place inside the picture, twips.
constexpr float gd_linex = 240;
constexpr float gd_liney1 = 0;
constexpr float gd_liney2 = 1200;

// One turn of the phase, radians, to the decimal value the World keeps.
constexpr double gd_turn = 6.2831854;

// Horizontal step of the sine picture's samples, twips.
constexpr int gi_sampledx = 20;

const QColor gc_phasewhite{255, 255, 255};
const QColor gc_phasegrey{192, 192, 192};

QCheckBox* uf_checkbox(QWidget* ao_parent, const char* as_name, const QString& as_caption,
                       double ad_left, double ad_top, double ad_width, double ad_height) {
    auto* lo_box = new QCheckBox(as_caption, ao_parent);
    lo_box->setObjectName(QString::fromLatin1(as_name));
    lo_box->setGeometry(uf_pixelrect(ad_left, ad_top, ad_width, ad_height));
    return lo_box;
}

QPushButton* uf_button(QWidget* ao_parent, const char* as_name, const QString& as_caption,
                       double ad_left, double ad_top, double ad_width, double ad_height) {
    auto* lo_button = new QPushButton(as_caption, ao_parent);
    lo_button->setObjectName(QString::fromLatin1(as_name));
    lo_button->setGeometry(uf_pixelrect(ad_left, ad_top, ad_width, ad_height));
    return lo_button;
}

} // namespace

frmSpring::frmSpring(QWidget* ao_owner,
                     std::function<std::int16_t(std::shared_ptr<uo_spring>&)> ao_getspring)
    : QDialog(ao_owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("frmSpring"));
    setWindowTitle(QStringLiteral("Spring Properties"));
    setModal(true);
    setFixedSize(uf_pixelsize(gd_width, gd_height));

    // The controls in their design states.
    Chk_muscle = uf_checkbox(this, "Chk_muscle", QStringLiteral("Spring acts as a muscle"), 120,
                             120, 6615, 255);
    Chk_muscle->setChecked(true);

    pb_main = new uo_phasepicture(this);
    pb_main->setObjectName(QStringLiteral("pb_main"));
    pb_main->setplace(120, 480, 6615, 1215);
    pb_main->ForeColor(Qt::black);
    pb_main->setEnabled(false);
    pb_main->setlinephase(gd_linex, gd_liney1, gd_linex, gd_liney2);
    pb_main->showlinephase(true);

    chk_K = uf_checkbox(this, "chk_K", QStringLiteral("Independant Spring Constant (K)"), 120, 1920,
                        6615, 255);

    slider_k = new uc_scroll(this);
    slider_k->setObjectName(QStringLiteral("slider_k"));
    slider_k->ReadProperties(
        {{"orientation", 1}, {"min", 0}, {"max", 500}, {"value", 10}, {"enabled", 0}});
    slider_k->setGeometry(uf_pixelrect(240, 2400, 5295, 375));

    Label_k = new QLabel(this);
    Label_k->setObjectName(QStringLiteral("Label_k"));
    Label_k->setGeometry(uf_pixelrect(5760, 2400, 855, 375));
    Label_k->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    cb_ok = uf_button(this, "cb_ok", QStringLiteral("OK"), 2400, 3120, 855, 375);
    cb_ok->setDefault(true);
    cb_cancel = uf_button(this, "cb_cancel", QStringLiteral("Cancel"), 3600, 3120, 855, 375);

    // A check box raises Click on every change of its value, also one made
    // here in code; toggled is exactly that.
    connect(Chk_muscle, &QCheckBox::toggled, this, &frmSpring::Chk_muscle_Click);
    connect(chk_K, &QCheckBox::toggled, this, &frmSpring::chk_K_Click);
    connect(slider_k, &uc_scroll::ValueChanged, this, &frmSpring::slider_k_ValueChanged);
    connect(pb_main, &uo_phasepicture::MouseMove, this, &frmSpring::pb_main_MouseMove);
    connect(cb_ok, &QPushButton::clicked, this, &frmSpring::cb_ok_Click);
    connect(cb_cancel, &QPushButton::clicked, this, &frmSpring::cb_cancel_Click);

    Form_Load(ao_getspring);
}

void frmSpring::Form_Load(
    const std::function<std::int16_t(std::shared_ptr<uo_spring>&)>& ao_getspring) {
    if (ao_getspring && ao_getspring(io_spring) == 1 && io_spring) {
        ib_loaded = true;
        centreonscreen(this);
        LoadSpring();
        return;
    }
    // Nothing has been changed yet; the dialog closes unseen.
    uf_ask().uf_message(
        parentWidget(),
        QStringLiteral("Failed to find a reference to the currently selected spring!"),
        QStringLiteral("Flumo!"), ge_buttons::ok, false);
    done(QDialog::Rejected);
}

int frmSpring::exec() {
    if (!ib_loaded) {
        return QDialog::Rejected;
    }
    return QDialog::exec();
}

void frmSpring::done(int ai_result) {
    io_spring.reset();
    QDialog::done(ai_result);
}

void frmSpring::LoadSpring() {
    const bool lb_muscle = io_spring->uf_ismuscle();
    if (lb_muscle) {
        // x = W / 2pi * phase: the full width stands for one turn.
        const auto ld_x = static_cast<float>(pb_main->Width() / gd_turn * io_spring->uf_getphase());
        pb_main->setlinephase(ld_x, pb_main->line_phase().id_y1, ld_x, pb_main->line_phase().id_y2);
    }
    {
        // The picture follows the box once, below, whether or not its state
        // changes here.
        const QSignalBlocker lo_block(Chk_muscle);
        Chk_muscle->setChecked(lb_muscle);
    }
    Chk_muscle_Click();

    if (!io_spring->uf_getfixedK()) {
        slider_k->Enabled(false);
        return;
    }
    chk_K->setChecked(true);
    slider_k->Value(io_spring->uf_getK() * 1000);
    slider_k->Enabled(true);
    showK();
}

void frmSpring::DrawPhase() {
    // One period of a sine over N = W - 100 twips, amplitude A = H/2 - 100
    // about the centre height c = A + 50, sampled every 20 twips; the curve
    // rises first (y grows downward).
    const double ld_w = pb_main->Width();
    const double ld_h = pb_main->Height();
    const double ld_a = ld_h / 2 - 100;
    const auto li_n = static_cast<std::int32_t>(uf_round(ld_w - 100));
    const double ld_c = ld_a + 50;

    pb_main->Line(0, ld_c, li_n, ld_c);
    double ld_lastx = 0;
    double ld_lasty = ld_c;
    for (std::int32_t li_x = 0; li_x <= li_n; li_x += gi_sampledx) {
        const auto ld_y =
            static_cast<double>(uf_round(ld_c - ld_a * std::sin(li_x * gd_turn / li_n)));
        pb_main->Line(ld_lastx, ld_lasty, li_x, ld_y);
        ld_lastx = li_x;
        ld_lasty = ld_y;
    }
    pb_main->showlinephase(true);
}

void frmSpring::ApplySpring() {
    double ld_phase = 0;
    bool lb_muscle = false;
    if (Chk_muscle->isChecked()) {
        // The inverse of LoadSpring's mapping, from the line's first end.
        // Written with half a turn doubled, as the World's phase always was;
        // the result is the same double as with gd_turn.
        ld_phase =
            static_cast<double>(pb_main->line_phase().id_x1) / pb_main->Width() * 2 * 3.1415927;
        lb_muscle = true;
    }
    io_spring->uf_setphase(ld_phase, lb_muscle);
    // uf_setK leaves a spring with its own K alone, so the flag goes off
    // before the new K is given and on again after it.
    io_spring->uf_setfixedK(false);
    if (chk_K->isChecked()) {
        io_spring->uf_setK(slider_k->Value() / 1000.0);
        io_spring->uf_setfixedK(true);
    }
}

void frmSpring::showK() {
    Label_k->setText(QString::fromStdString(uf_format(slider_k->Value() / 1000.0, "0.000")));
}

void frmSpring::Chk_muscle_Click() {
    const bool lb_muscle = Chk_muscle->isChecked();
    pb_main->BackColor(lb_muscle ? gc_phasewhite : gc_phasegrey);
    pb_main->setEnabled(lb_muscle);
    if (lb_muscle) {
        DrawPhase();
    } else {
        pb_main->showlinephase(false);
    }
}

void frmSpring::chk_K_Click() {
    slider_k->Enabled(chk_K->isChecked());
    showK();
}

void frmSpring::slider_k_ValueChanged() {
    showK();
}

void frmSpring::pb_main_MouseMove(int ai_button, int /*ai_shift*/, double ad_x, double /*ad_y*/) {
    // Left button alone; the line may go past either edge.
    if (ai_button != 1) {
        return;
    }
    const auto ld_x = static_cast<float>(ad_x);
    pb_main->setlinephase(ld_x, pb_main->line_phase().id_y1, ld_x, pb_main->line_phase().id_y2);
}

void frmSpring::cb_ok_Click() {
    ApplySpring();
    accept();
}

void frmSpring::cb_cancel_Click() {
    reject();
}

} // namespace flumo

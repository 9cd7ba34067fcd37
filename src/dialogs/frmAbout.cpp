/*
 * Builds a fixed-size modal box entirely in its constructor and afterwards just reacts to two
 * buttons and to paint events. Places and sizes are written in twips and converted to pixels on
 * the way to each widget. Texts and picture are child widgets, while the separator is painted
 * directly on the dialog. The window size is fixed first, because the closing call to
 * centreonscreen reads width and height.
 */
#include "dialogs/frmAbout.h"

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QSvgRenderer>

#include "dialogs/dialoglayout.h"
#include "flumo_version.h"
#include "platform/qt/uo_ask.h"

namespace flumo {

namespace {

// Design size of the box's client area and the separator, twips.
constexpr double gd_width = 7800;
// At 15 twips per pixel the client area comes to 7800 / 15 = 520 by 4710 / 15 = 314 pixels.
constexpr double gd_height = 4710;
constexpr double gd_liney = 3720;
constexpr double gd_linex1 = 120;
constexpr double gd_whitex2 = 7710;
constexpr double gd_greyx2 = 7725;

// The parent owns the returned label, so the pointer is kept without ever being deleted by hand.
// Text stays on one line unless the caller turns word wrap on.
QLabel* uf_label(QWidget* ao_parent, const char* as_name, const QString& as_text, double ad_left,
                 double ad_top, double ad_width, double ad_height) {
    auto* lo_label = new QLabel(as_text, ao_parent);
    lo_label->setObjectName(QString::fromLatin1(as_name));
    lo_label->setGeometry(uf_pixelrect(ad_left, ad_top, ad_width, ad_height));
    lo_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return lo_label;
}

// Changes a copy of the label's palette, so the other colour roles keep their values; WindowText
// is the role a QLabel normally draws its text in.
void blacktext(QLabel* ao_label) {
    QPalette lo_palette = ao_label->palette();
    lo_palette.setColor(QPalette::WindowText, Qt::black);
    ao_label->setPalette(lo_palette);
}

} // namespace

frmAbout::frmAbout(QWidget* ao_owner)
    : QDialog(ao_owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("frmAbout"));
    setModal(true);
    setFixedSize(uf_pixelsize(gd_width, gd_height));

    const QString ls_title = QStringLiteral("Flumo!");

    // The picture box takes the size of its picture: the drawing is made for
    // exactly this box.
    picIcon = new QLabel(this);
    picIcon->setObjectName(QStringLiteral("picIcon"));
    picIcon->setGeometry(uf_pixelrect(120, 120, 2085, 3405));
    {
        QSvgRenderer lo_svg(QStringLiteral(":/flumo_about.svg"));
        const qreal ld_ratio = devicePixelRatioF();
        // The pixmap is sized in device pixels: a 139 x 227 label at ratio 2 needs 278 x 454. With
        // the ratio set before painting, the painter still works in the label's logical size.
        QPixmap lo_pixmap(picIcon->size() * ld_ratio);
        lo_pixmap.setDevicePixelRatio(ld_ratio);
        // A new pixmap starts with undefined contents, so it is cleared even when the drawing
        // cannot be loaded; the label is then simply blank.
        lo_pixmap.fill(Qt::transparent);
        if (lo_svg.isValid()) {
            QPainter lo_painter(&lo_pixmap);
            lo_svg.render(&lo_painter, QRectF(QPointF(0, 0), QSizeF(picIcon->size())));
        }
        // The painter's scope has ended by now, so painting is finished before the label takes the
        // pixmap.
        picIcon->setPixmap(lo_pixmap);
    }

    lblTitle = uf_label(this, "lblTitle", QString(), 3120, 120, 3885, 345);
    {
        QFont lo_font = QApplication::font();
        lo_font.setPointSizeF(13.5);
        lo_font.setBold(true);
        lblTitle->setFont(lo_font);
        blacktext(lblTitle);
    }
    lblVersion = uf_label(this, "lblVersion", QString(), 3120, 600, 3885, 225);
    Label2 = uf_label(this, "Label2", QStringLiteral("Written by the Flumo! developers."), 2280,
                      960, 5415, 255);
    lblDescription = uf_label(this, "lblDescription",
                              QStringLiteral("Totally pointless, but incurably addictive, physical "
                                             "simulation of masses connected by springs."),
                              2280, 1320, 5325, 690);
    {
        QFont lo_font = QApplication::font();
        lo_font.setPointSizeF(9.75);
        lblDescription->setFont(lo_font);
        lblDescription->setWordWrap(true);
        blacktext(lblDescription);
    }
    lblDisclaimer =
        uf_label(this, "lblDisclaimer", QStringLiteral("Warning:"), 2280, 2160, 3870, 225);
    blacktext(lblDisclaimer);
    Label1 = uf_label(this, "Label1",
                      QStringLiteral("This program is provided as is, without warranty of any "
                                     "kind; you use it entirely at your own risk. Unauthorised "
                                     "reproduction or distribution of this program, or of any "
                                     "part of it, will be prosecuted."),
                      2280, 2400, 5295, 1215);
    Label1->setWordWrap(true);

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(uf_pixelrect(6405, 3825, 1260, 345));
    cmdOK->setDefault(true);
    cmdOK->setAutoDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &frmAbout::cmdOK_Click);

    cmdSysInfo = new QPushButton(QStringLiteral("&System Info..."), this);
    cmdSysInfo->setObjectName(QStringLiteral("cmdSysInfo"));
    cmdSysInfo->setGeometry(uf_pixelrect(6420, 4275, 1245, 345));
    // Without this the button would become the default while it has the focus; Enter goes on
    // meaning OK.
    cmdSysInfo->setAutoDefault(false);
    connect(cmdSysInfo, &QPushButton::clicked, this, &frmAbout::cmdSysInfo_Click);

    // Load: caption, version, title, then the place on the screen.
    setWindowTitle(QStringLiteral("About ") + ls_title);
    // Each arg fills the lowest-numbered marker still left, so the order of the calls matters: 1,
    // 2, 1 gives "Version 1.2.1".
    lblVersion->setText(
        QStringLiteral("Version %1.%2.%3").arg(gi_versionmajor).arg(gi_versionminor).arg(gi_versionrevision));
    lblTitle->setText(ls_title);
    centreonscreen(this);
    cmdOK->setFocus();
}

// Nothing needs saving, so accepting just hides the box and ends its modal loop.
void frmAbout::cmdOK_Click() {
    accept();
}

void frmAbout::cmdSysInfo_Click() {
    StartSysInfo();
}

void frmAbout::StartSysInfo() {
    uf_ask().uf_message(this, QStringLiteral("System Information Is Unavailable At This Time"),
                        QStringLiteral("Flumo!"), ge_buttons::ok, false);
}

void frmAbout::paintEvent(QPaintEvent* ao_event) {
    QDialog::paintEvent(ao_event);
    // An etched rule: a white line two pixels wide with a one-pixel grey line
    // drawn over its top pixel, so the groove looks cut into the face.
    QPainter lo_painter(this);
    const int li_y = uf_pixelsy(gd_liney);
    const int li_x1 = uf_pixelsx(gd_linex1);
    lo_painter.setPen(Qt::NoPen);
    // A QRect made from two points includes both corners, so li_y to li_y + 1 is two rows. At 15
    // twips per pixel this fills x 8 to 514, y 248 to 249.
    lo_painter.fillRect(QRect(QPoint(li_x1, li_y), QPoint(uf_pixelsx(gd_whitex2), li_y + 1)),
                        Qt::white);
    // Must follow the white fill, or its top row would be covered. It ends at x 515 in the same
    // example, one pixel beyond the white.
    lo_painter.fillRect(QRect(QPoint(li_x1, li_y), QPoint(uf_pixelsx(gd_greyx2), li_y)),
                        QColor(0x80, 0x80, 0x80));
}

} // namespace flumo

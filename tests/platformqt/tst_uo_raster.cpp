// The hand-drawn picture of a canvas against QPainter's: the same scenes,
// drawn both ways, must agree in every pixel at 100 %, on one thread and in
// bands on several, into either 32-bit format; and the widget shows exactly
// that picture on screen.
#include <QImage>
#include <QPainter>
#include <QTest>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "platform/qt/uo_canvaswidget.h"
#include "platform/qt/uo_raster.h"
#include "platform/qt/uo_rasterpool.h"
#include "platform/twips.h"

using namespace flumo;

namespace {

enum class ge_scene {
    empty,
    lines,
    shortlines,
    edges,
    axes,
    circles,
    piles,
    cloth,
    mixed,
    largecloth
};

// Where the first differing pixel is, or an empty text when none differs.
QString uf_difference(const QImage& ao_a, const QImage& ao_b) {
    if (ao_a.size() != ao_b.size()) {
        return QStringLiteral("sizes differ");
    }
    int li_count = 0;
    QString ls_first;
    for (int li_y = 0; li_y < ao_a.height(); ++li_y) {
        for (int li_x = 0; li_x < ao_a.width(); ++li_x) {
            // RGB32 leaves the alpha byte to the painter; compare colours.
            const QRgb li_a = ao_a.pixel(li_x, li_y) | 0xff000000u;
            const QRgb li_b = ao_b.pixel(li_x, li_y) | 0xff000000u;
            if (li_a != li_b) {
                if (li_count == 0) {
                    ls_first = QStringLiteral("(%1, %2): %3 against %4")
                                   .arg(li_x)
                                   .arg(li_y)
                                   .arg(li_a, 8, 16)
                                   .arg(li_b, 8, 16);
                }
                ++li_count;
            }
        }
    }
    return li_count ? QStringLiteral("%1 pixels differ, first at %2").arg(li_count).arg(ls_first)
                    : QString();
}

std::string uf_name(char ac_kind, int ai_n) {
    std::string ls_name(1, ac_kind);
    ls_name += std::to_string(ai_n);
    return ls_name;
}

// Fills ao_canvas with a scene for a picture of ai_w x ai_h pixels at
// ad_tppx, ad_tppy twips per pixel. Positions are random reals, so
// sub-pixel and fixed-point rounding get exercised everywhere.
void build(uo_canvas& ao_canvas, ge_scene ae_scene, int ai_w, int ai_h, float ad_tppx,
           float ad_tppy) {
    std::mt19937 lo_random(20261225);
    const auto lf_real = [&](double ad_lo, double ad_hi) {
        return std::uniform_real_distribution<double>(ad_lo, ad_hi)(lo_random);
    };
    int li_name = 0;
    const auto lf_line = [&](double ad_x1, double ad_y1, double ad_x2, double ad_y2, uo_rgb ao_c) {
        const std::int32_t li = ao_canvas.uf_addline(uf_name('s', li_name++));
        ao_canvas.setlineends(li, static_cast<float>(ad_x1 * ad_tppx), static_cast<float>(ad_y1 * ad_tppy),
                              static_cast<float>(ad_x2 * ad_tppx), static_cast<float>(ad_y2 * ad_tppy));
        ao_canvas.setlinecolour(li, ao_c);
        ao_canvas.setlinestyle(li, 1, true);
    };
    const auto lf_circle = [&](double ad_x, double ad_y, double ad_size, uo_rgb ao_fill) {
        const std::int32_t li = ao_canvas.uf_addcircle(uf_name('m', li_name++));
        ao_canvas.setcirclebox(li, static_cast<float>(ad_x * ad_tppx - ad_size / 2),
                               static_cast<float>(ad_y * ad_tppy - ad_size / 2),
                               static_cast<float>(ad_size), static_cast<float>(ad_size));
        ao_canvas.setcirclecolours(li, ao_fill, gc_black);
        ao_canvas.setcirclevisible(li, true);
    };
    const uo_rgb la_colours[] = {gc_black, gc_red, gc_grey};
    switch (ae_scene) {
    case ge_scene::empty:
        break;
    case ge_scene::lines:
        for (int li = 0; li < 3000; ++li) {
            lf_line(lf_real(0, ai_w), lf_real(0, ai_h), lf_real(0, ai_w), lf_real(0, ai_h),
                    la_colours[li % 2]);
        }
        break;
    case ge_scene::shortlines:
        for (int li = 0; li < 6000; ++li) {
            const double ld_x = lf_real(0, ai_w), ld_y = lf_real(0, ai_h);
            const double ld_len = li % 3 == 0 ? lf_real(0, 0.05) : lf_real(0, 3);
            const double ld_angle = lf_real(0, 6.2832);
            if (li % 7 == 0) {
                lf_line(ld_x, ld_y, ld_x, ld_y, la_colours[li % 2]); // one point
            } else {
                lf_line(ld_x, ld_y, ld_x + ld_len * std::cos(ld_angle),
                        ld_y + ld_len * std::sin(ld_angle), la_colours[li % 2]);
            }
        }
        break;
    case ge_scene::edges:
        // A line with an end at infinity is not drawn and takes no part in
        // the order of the colours.
        lf_line(std::numeric_limits<double>::infinity(), 10, 20, 20, gc_grey);
        for (int li = 0; li < 3000; ++li) {
            lf_line(lf_real(-ai_w, 2 * ai_w), lf_real(-ai_h, 2 * ai_h), lf_real(-ai_w, 2 * ai_w),
                    lf_real(-ai_h, 2 * ai_h), la_colours[li % 2]);
        }
        for (int li = 0; li < 200; ++li) {
            lf_circle(lf_real(-5, ai_w + 5), li % 2 ? lf_real(-5, 3) : lf_real(ai_h - 3, ai_h + 5),
                      100, la_colours[li % 3]);
        }
        break;
    case ge_scene::axes:
        for (int li = 0; li < 400; ++li) {
            const double ld_at = std::floor(lf_real(0, ai_h)) + (li % 4) * 0.25;
            const double ld_from = lf_real(-3, ai_w), ld_to = lf_real(0, ai_w + 3);
            // Red comes first here: the colours go in the order first seen.
            if (li % 2) {
                lf_line(ld_from, ld_at, ld_to, ld_at, la_colours[(li + 1) % 2]);
            } else {
                lf_line(ld_at, ld_from * ai_h / ai_w, ld_at, ld_to * ai_h / ai_w,
                        la_colours[(li + 1) % 2]);
            }
        }
        break;
    case ge_scene::circles:
        for (int li = 0; li < 1500; ++li) {
            lf_circle(lf_real(0, ai_w), lf_real(0, ai_h), li % 4 ? 100 : lf_real(10, 600),
                      la_colours[li % 3]);
        }
        break;
    case ge_scene::piles:
        // A dense square of circles and their springs, then a larger one
        // over it: the first, all under the second's opaque middles, is
        // drawn by nobody, while the edges of both show.
        for (const int li_side : {33, 41}) {
            const double ld_from = li_side == 33 ? 40 : 36;
            for (int li_r = 0; li_r < li_side; ++li_r) {
                for (int li_c = 0; li_c < li_side; ++li_c) {
                    const double ld_x = ld_from + li_c + lf_real(-0.3, 0.3);
                    const double ld_y = ld_from + li_r + lf_real(-0.3, 0.3);
                    lf_line(ld_x, ld_y, ld_x + 1, ld_y + lf_real(-0.3, 0.3),
                            li_c == 5 ? gc_red : gc_black);
                    lf_circle(ld_x, ld_y, 100, li_r == 3 ? gc_red : gc_black);
                }
            }
        }
        break;
    case ge_scene::cloth:
    case ge_scene::largecloth:
    case ge_scene::mixed: {
        // A dense cloth: neighbours about a pixel apart, every stamp over
        // the ones before it, as a large World looks. The large one has
        // lines enough to be sorted into bands on several threads.
        const int li_side = ae_scene == ge_scene::cloth ? 120 : (ae_scene == ge_scene::largecloth ? 170 : 40);
        const double ld_pitch = ae_scene == ge_scene::mixed ? 4.3 : 1.1;
        const double ld_left = 20.3, ld_top = 15.7;
        for (int li_r = 0; li_r < li_side; ++li_r) {
            for (int li_c = 0; li_c < li_side; ++li_c) {
                const double ld_x = ld_left + li_c * ld_pitch + lf_real(-0.4, 0.4);
                const double ld_y = ld_top + li_r * ld_pitch + lf_real(-0.4, 0.4);
                if (li_c + 1 < li_side) {
                    lf_line(ld_x, ld_y, ld_x + ld_pitch, ld_y + lf_real(-0.3, 0.3),
                            li_r == 7 ? gc_red : gc_black);
                }
                if (li_r + 1 < li_side) {
                    lf_line(ld_x, ld_y, ld_x + lf_real(-0.3, 0.3), ld_y + ld_pitch, gc_black);
                    lf_line(ld_x, ld_y, ld_x + ld_pitch, ld_y + ld_pitch, gc_black);
                }
                lf_circle(ld_x, ld_y, 100, li_r == 0 ? gc_grey : (li_c == 9 ? gc_red : gc_black));
            }
        }
        if (ae_scene == ge_scene::mixed) {
            for (int li = 0; li < 500; ++li) {
                lf_line(lf_real(0, ai_w), lf_real(0, ai_h), lf_real(0, ai_w), lf_real(0, ai_h),
                        la_colours[li % 2]);
            }
            // Hidden and removed objects leave no trace.
            for (int li = 0; li < 50; ++li) {
                lf_circle(lf_real(0, ai_w), lf_real(0, ai_h), 100, gc_red);
                ao_canvas.setcirclevisible(ao_canvas.uf_findcircle(uf_name('m', li_name - 1)),
                                           false);
                lf_line(lf_real(0, ai_w), lf_real(0, ai_h), lf_real(0, ai_w), lf_real(0, ai_h), gc_red);
                if (li % 2) {
                    ao_canvas.uf_remove(uf_name('s', li_name - 1));
                } else {
                    ao_canvas.setlinestyle(ao_canvas.uf_findline(uf_name('s', li_name - 1)),
                                           1, false);
                }
            }
        }
        break;
    }
    }
}

// The reference: the widget's QPainter drawing.
QImage uf_painted(uo_canvas& ao_canvas, QSize ao_size, QImage::Format ae_format) {
    uo_canvaswidget lo_widget;
    lo_widget.resize(ao_size);
    lo_widget.setcanvas(&ao_canvas);
    QImage lo_image(ao_size, ae_format);
    lo_image.fill(Qt::green);
    {
        QPainter lo_painter(&lo_image);
        lo_widget.paintcanvas(lo_painter, lo_image.rect());
    }
    lo_widget.setcanvas(nullptr);
    return lo_image;
}

} // namespace

Q_DECLARE_METATYPE(ge_scene)

class tst_uo_raster : public QObject {
    Q_OBJECT

  private slots:
    void samepixels_data();
    void samepixels();
    void samepixelsonscreen();
};

void tst_uo_raster::samepixels_data() {
    QTest::addColumn<ge_scene>("scene");
    QTest::addColumn<float>("tppx");
    QTest::addColumn<float>("tppy");
    QTest::addColumn<QSize>("size");
    struct uo_row {
        const char* is_name;
        ge_scene ie_scene;
    };
    const uo_row la_rows[] = {{"empty", ge_scene::empty},
                              {"lines", ge_scene::lines},
                              {"short lines", ge_scene::shortlines},
                              {"edges", ge_scene::edges},
                              {"axes", ge_scene::axes},
                              {"circles", ge_scene::circles},
                              {"piles", ge_scene::piles},
                              {"cloth", ge_scene::cloth},
                              {"mixed", ge_scene::mixed}};
    for (const uo_row& lo_row : la_rows) {
        QTest::addRow("%s, 96 dpi", lo_row.is_name)
            << lo_row.ie_scene << 15.0f << 15.0f << QSize(331, 217);
        // Unequal twips per pixel across and down, an odd size.
        QTest::addRow("%s, 12 x 10", lo_row.is_name)
            << lo_row.ie_scene << 12.0f << 10.0f << QSize(257, 190);
    }
    QTest::newRow("large cloth") << ge_scene::largecloth << 15.0f << 15.0f << QSize(331, 217);
}

void tst_uo_raster::samepixels() {
    QFETCH(ge_scene, scene);
    QFETCH(float, tppx);
    QFETCH(float, tppy);
    QFETCH(QSize, size);
    settwipsperpixel(tppx, tppy);
    uo_canvas lo_canvas;
    build(lo_canvas, scene, size.width(), size.height(), tppx, tppy);

    uo_rasterview lo_view;
    lo_view.id_sx = 1.0 / tppx;
    lo_view.id_sy = 1.0 / tppy;
    uo_rasterscene lo_scene;
    lo_scene.take(lo_canvas);
    uo_rasterpool lo_pool(3);
    for (const QImage::Format le_format :
         {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32}) {
        const QImage lo_painted = uf_painted(lo_canvas, size, le_format);
        for (uo_rasterpool* lo_bands : {static_cast<uo_rasterpool*>(nullptr), &lo_pool}) {
            uo_raster lo_raster;
            QImage lo_drawn(size, le_format);
            lo_drawn.fill(Qt::green);
            lo_raster.draw(lo_scene, lo_view, lo_drawn, true, lo_bands);
            const QString ls_diff = uf_difference(lo_drawn, lo_painted);
            QVERIFY2(ls_diff.isEmpty(), qPrintable(ls_diff + (lo_bands ? " in bands" : " in one")));
        }
    }
    settwipsperpixel(15, 15);
}

// What the widget shows (its picture from the paint thread, put on screen)
// is the reference picture, and follows the canvas as it changes.
void tst_uo_raster::samepixelsonscreen() {
    settwipsperpixel(15, 15);
    uo_canvas lo_canvas;
    build(lo_canvas, ge_scene::mixed, 300, 200, 15, 15);
    uo_canvaswidget lo_widget;
    lo_widget.resize(300, 200);
    lo_widget.setcanvas(&lo_canvas);
    lo_widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&lo_widget));
    for (int li_round = 0; li_round < 2; ++li_round) {
        QTRY_VERIFY(!lo_canvas.uf_changed() && !lo_widget.uf_painting());
        const QImage lo_shown = lo_widget.grab().toImage();
        QImage lo_painted(300, 200, QImage::Format_RGB32);
        {
            QPainter lo_painter(&lo_painted);
            lo_widget.paintcanvas(lo_painter, lo_painted.rect());
        }
        const QString ls_diff = uf_difference(lo_shown, lo_painted);
        QVERIFY2(ls_diff.isEmpty(), qPrintable(ls_diff));
        // Every circle moves a little; the next picture shows it.
        for (std::int32_t li = 0; li < static_cast<std::int32_t>(lo_canvas.uf_circles().size()); ++li) {
            const uo_circle& lo_c = lo_canvas.uf_circle(li);
            if (lo_c.ib_live) {
                lo_canvas.setcirclepos(li, lo_c.id_left + 22.5f, lo_c.id_top + 7.0f);
            }
        }
    }
    lo_widget.setcanvas(nullptr);
}

QTEST_MAIN(tst_uo_raster)
#include "tst_uo_raster.moc"

// Export Picture and Record Animation: the pictures show the masses where
// they are, the SVG is one an SVG reader takes, the GIF reads back with
// giflib, and a cancelled recording leaves nothing behind.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QInputDialog>
#include <QProgressDialog>
#include <QPainter>
#include <QPushButton>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>

#include <gif_lib.h>

#include <memory>

#include "mainwindow/w_main.h"
#include "platform/qt/uo_canvaswidget.h"
#include "platform/qt/uo_gifwriter.h"
#include "platform/qt/uo_testclock.h"
#include "platform/twips.h"
#include "scriptask.h"
#include "worldfiles.h"

using namespace flumo;
using namespace flumo::testfiles;

namespace {

// The picture a file holds, PNG or (rendered at its own size) SVG.
QImage uf_picture(const QString& as_path) {
    if (!as_path.endsWith(".svg")) {
        return QImage(as_path).convertToFormat(QImage::Format_RGB32);
    }
    QSvgRenderer lo_svg(as_path);
    if (!lo_svg.isValid()) {
        return QImage();
    }
    QImage lo_image(lo_svg.defaultSize(), QImage::Format_RGB32);
    lo_image.fill(Qt::magenta); // shows through where the SVG paints nothing
    QPainter lo_painter(&lo_image);
    lo_svg.render(&lo_painter);
    return lo_image;
}

// The darker of the two pixel rows a 1-pixel line on a whole coordinate
// may fall in (antialiased readers split it).
int uf_darkest(const QImage& ao_image, int ai_x, int ai_y) {
    return std::min(qGray(ao_image.pixel(ai_x, ai_y - 1)), qGray(ao_image.pixel(ai_x, ai_y)));
}

struct uo_gif {
    int ii_width = 0, ii_height = 0, ii_frames = 0;
    QList<int> io_delays;       // hundredths of a second, per frame
    QList<QByteArray> io_raster; // palette indices of the whole picture each frame shows
};

bool uf_readgif(const QString& as_path, uo_gif& ao_gif) {
    int li_error = 0;
    GifFileType* lo_gif = DGifOpenFileName(QFile::encodeName(as_path).constData(), &li_error);
    if (!lo_gif) {
        return false;
    }
    const bool lb_ok = DGifSlurp(lo_gif) == GIF_OK;
    if (lb_ok) {
        ao_gif.ii_width = lo_gif->SWidth;
        ao_gif.ii_height = lo_gif->SHeight;
        ao_gif.ii_frames = lo_gif->ImageCount;
        // Each frame's rectangle is drawn over the picture before it.
        QByteArray ls_shown(lo_gif->SWidth * lo_gif->SHeight, '\0');
        for (int li_i = 0; li_i < lo_gif->ImageCount; ++li_i) {
            GraphicsControlBlock lo_gcb{};
            DGifSavedExtensionToGCB(lo_gif, li_i, &lo_gcb);
            ao_gif.io_delays << lo_gcb.DelayTime;
            const GifImageDesc& lo_desc = lo_gif->SavedImages[li_i].ImageDesc;
            for (int li_y = 0; li_y < lo_desc.Height; ++li_y) {
                for (int li_x = 0; li_x < lo_desc.Width; ++li_x) {
                    ls_shown[(lo_desc.Top + li_y) * lo_gif->SWidth + lo_desc.Left + li_x] =
                        char(lo_gif->SavedImages[li_i].RasterBits[li_y * lo_desc.Width + li_x]);
                }
            }
            ao_gif.io_raster << ls_shown;
        }
    }
    DGifCloseFile(lo_gif, &li_error);
    return lb_ok;
}

} // namespace

class tst_w_main_export : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<QTemporaryDir> io_dir;
    std::unique_ptr<w_main> io_w;
    uo_scriptask io_ask;
    uo_testclock io_clock;

    // A free mass at (1200, 960) twips, a fixed one at (2400, 960) joined
    // to it, a free one at (1800, 2400) that stays selected (red).
    void buildworld() {
        const auto lo_a = io_w->AddMass(1200, 960, false, "");
        const auto lo_b = io_w->AddMass(2400, 960, true, "");
        QVERIFY(lo_a && lo_b);
        QVERIFY(io_w->AddSpring(lo_a, lo_b));
        QVERIFY(io_w->AddMass(1800, 2400, false, ""));
    }

    // The recording's length dialog: checks its default, answers ad_seconds.
    void answerlength(double ad_seconds, double* ad_default) {
        io_ask.io_ondialog.push_back([ad_seconds, ad_default](QDialog* ao_dialog) {
            auto* lo_input = qobject_cast<QInputDialog*>(ao_dialog);
            if (!lo_input) {
                return 0;
            }
            *ad_default = lo_input->doubleValue();
            lo_input->setDoubleValue(ad_seconds);
            return int(QDialog::Accepted);
        });
    }

  private slots:
    void initTestCase() { settwipsperpixel(15, 15); }
    void init() {
        io_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(io_dir->isValid());
        io_ask = uo_scriptask();
        setask(&io_ask);
        io_clock = uo_testclock();
        setclock(&io_clock);
        io_w = std::make_unique<w_main>();
        io_w->show();
        QVERIFY(QTest::qWaitForWindowExposed(io_w.get()));
    }
    void cleanup() {
        io_w.reset();
        setclock(nullptr);
        setask(nullptr);
        io_dir.reset();
    }

    // ---- Export Picture ------------------------------------------------------
    void picture_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        QTest::newRow("PNG") << "world.png" << "world.png";
        QTest::newRow("no extension: PNG") << "world" << "world.png";
        QTest::newRow("SVG") << "world.svg" << "world.svg";
    }
    void picture() {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        buildworld();
        io_ask.io_files = {io_dir->filePath(chosen)};
        io_w->m_exportpicture_Click();
        QCOMPARE(io_ask.io_calls,
                 QStringList{"save|Export Picture|PNG Pictures (*.png);;SVG Pictures (*.svg)|"});

        const QImage lo_image = uf_picture(io_dir->filePath(written));
        QCOMPARE(lo_image.size(), io_w->pb_main->size());
        // Mass centres (twips / 15) in their colours, the selected one as
        // plain as the others, the spring between the first two, white
        // elsewhere.
        QCOMPARE(lo_image.pixel(80, 64), qRgb(0, 0, 0));
        QCOMPARE(lo_image.pixel(160, 64), qRgb(100, 100, 100));
        QCOMPARE(lo_image.pixel(120, 160), qRgb(0, 0, 0));
        QVERIFY(uf_darkest(lo_image, 120, 64) < 100);
        QCOMPARE(lo_image.pixel(120, 100), qRgb(255, 255, 255));
        QCOMPARE(lo_image.pixel(lo_image.width() - 2, lo_image.height() - 2), qRgb(255, 255, 255));
    }

    // Only the canvas's objects: nothing the widget may draw over an empty
    // canvas reaches the picture.
    void empty_world_is_plain_white_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("PNG") << "empty.png";
        QTest::newRow("SVG") << "empty.svg";
    }
    void empty_world_is_plain_white() {
        QFETCH(QString, name);
        QString ls_error;
        QVERIFY2(io_w->uf_exportpicture(io_dir->filePath(name), ls_error), qPrintable(ls_error));
        const QImage lo_image = uf_picture(io_dir->filePath(name));
        QCOMPARE(lo_image.size(), io_w->pb_main->size());
        QImage lo_white(lo_image.size(), QImage::Format_RGB32);
        lo_white.fill(Qt::white);
        QVERIFY(lo_image == lo_white);
    }

    // Whatever is selected, a mass, a fixed mass or a spring, every picture
    // shows the World in its plain colours, and the screen keeps the
    // highlight.
    void pictures_leave_the_selection_out_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<double>("x"); // the point selected, twips
        QTest::addColumn<double>("y");
        QTest::addColumn<QString>("kind");
        const struct {
            const char* is_name;
            double id_x, id_y;
            const char* is_kind;
        } la_selections[] = {{"a mass", 1200, 960, "mass"},
                             {"a fixed mass", 2400, 960, "mass"},
                             {"a spring", 1800, 960, "spring"}};
        for (const char* ls_file : {"world.png", "world.svg", "run.gif"}) {
            for (const auto& lo_sel : la_selections) {
                QTest::addRow("%s, %s", ls_file, lo_sel.is_name)
                    << ls_file << lo_sel.id_x << lo_sel.id_y << lo_sel.is_kind;
            }
        }
    }
    void pictures_leave_the_selection_out() {
        QFETCH(QString, file);
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(QString, kind);
        buildworld();
        io_w->SelectAt(static_cast<float>(x), static_cast<float>(y));
        QCOMPARE(QString::fromStdString(io_w->is_seltype), kind);
        const auto lf_screen = [this] {
            QImage lo_image(io_w->pb_main->size(), QImage::Format_RGB32);
            QPainter lo_painter(&lo_image);
            io_w->pb_main->paintcanvas(lo_painter, lo_image.rect());
            return lo_image;
        };
        const QImage lo_selected = lf_screen();
        const QString ls_path = io_dir->filePath(file);
        QString ls_error;
        if (file.endsWith(".gif")) {
            QCOMPARE(io_w->uf_recordanimation(ls_path, 0.04, ls_error), w_main::ge_record::recorded);
        } else {
            QVERIFY2(io_w->uf_exportpicture(ls_path, ls_error), qPrintable(ls_error));
        }
        // The screen still shows the highlight.
        QCOMPARE(QString::fromStdString(io_w->is_seltype), kind);
        QVERIFY(lf_screen() == lo_selected);

        io_w->clearselection();
        const QImage lo_plain = lf_screen();
        QVERIFY(lo_plain != lo_selected);
        if (file.endsWith(".gif")) {
            uo_gif lo_gif;
            QVERIFY(uf_readgif(ls_path, lo_gif));
            QCOMPARE(lo_gif.ii_frames, 1);
            QByteArray ls_expected;
            for (int li_y = 0; li_y < lo_plain.height(); ++li_y) {
                for (int li_x = 0; li_x < lo_plain.width(); ++li_x) {
                    ls_expected += char(uo_gifwriter::uf_index(lo_plain.pixel(li_x, li_y)));
                }
            }
            QVERIFY(lo_gif.io_raster[0] == ls_expected);
            return;
        }
        const QImage lo_image = uf_picture(ls_path);
        QCOMPARE(lo_image.size(), lo_plain.size());
        int li_red = 0;
        for (int li_y = 0; li_y < lo_image.height(); ++li_y) {
            for (int li_x = 0; li_x < lo_image.width(); ++li_x) {
                const QRgb lo_pixel = lo_image.pixel(li_x, li_y);
                li_red += qRed(lo_pixel) > 150 && qGreen(lo_pixel) < 100 && qBlue(lo_pixel) < 100;
            }
        }
        QCOMPARE(li_red, 0);
        QCOMPARE(lo_image.pixel(80, 64), qRgb(0, 0, 0));
        QCOMPARE(lo_image.pixel(160, 64), qRgb(100, 100, 100));
        QVERIFY(uf_darkest(lo_image, 120, 64) < 100);
    }

    void picture_that_cannot_be_written() {
        buildworld();
        const QString ls_path = io_dir->filePath("no/such/folder/world.png");
        io_ask.io_files = {ls_path};
        io_w->m_exportpicture_Click();
        QCOMPARE(io_ask.io_messages.size(), std::size_t(1));
        QVERIFY(io_ask.io_messages[0].is_text.startsWith(
            "The picture could not be saved to \"" + QDir::toNativeSeparators(ls_path) + "\": "));
        QCOMPARE(io_ask.io_messages[0].is_title, QStringLiteral("Flumo! Error"));
    }

    // ---- Record Animation --------------------------------------------------------
    void record() {
        buildworld();
        const std::int64_t li_steps = io_w->ii_steps;
        double ld_default = 0;
        io_ask.io_files = {io_dir->filePath("run")};
        answerlength(0.2, &ld_default);
        io_w->m_recordanimation_Click();
        QCOMPARE(io_ask.io_calls, QStringList{"save|Record Animation|GIF Animations (*.gif)|"});
        QCOMPARE(ld_default, 5.0);
        QVERIFY(io_ask.io_messages.empty());

        // 0.2 s at 25 frames per second: 5 frames, the first as the World
        // stood, then one every 12 steps.
        uo_gif lo_gif;
        QVERIFY(uf_readgif(io_dir->filePath("run.gif"), lo_gif));
        QCOMPARE(lo_gif.ii_frames, 5);
        QCOMPARE(QSize(lo_gif.ii_width, lo_gif.ii_height), io_w->pb_main->size());
        QCOMPARE(lo_gif.io_delays, (QList<int>{4, 4, 4, 4, 4}));
        QCOMPARE(io_w->ii_steps - li_steps, std::int64_t(48));
        QVERIFY(lo_gif.io_raster[0] != lo_gif.io_raster[4]); // the free masses fell
        // The last frame is the canvas as the run left it, without the
        // selection's highlight, which the screen keeps.
        QCOMPARE(io_w->is_seltype, std::string("mass"));
        io_w->clearselection();
        QImage lo_now(io_w->pb_main->size(), QImage::Format_RGB32);
        QPainter lo_painter(&lo_now);
        io_w->pb_main->paintcanvas(lo_painter, lo_now.rect());
        lo_painter.end();
        QByteArray ls_expected;
        for (int li_y = 0; li_y < lo_now.height(); ++li_y) {
            for (int li_x = 0; li_x < lo_now.width(); ++li_x) {
                ls_expected += char(uo_gifwriter::uf_index(lo_now.pixel(li_x, li_y)));
            }
        }
        QVERIFY(lo_gif.io_raster[4] == ls_expected);
        QVERIFY(!io_w->ib_running);
        QVERIFY(io_w->m_file->isEnabled());
        QVERIFY(io_w->cb_animate->isEnabled());
    }

    void cancel_leaves_no_file_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("older"); // a file of that name was there before
        QTest::newRow("Cancel") << "cancel" << false;
        QTest::newRow("Cancel, older file kept") << "cancel" << true;
        QTest::newRow("Pause") << "pause" << false;
    }
    void cancel_leaves_no_file() {
        QFETCH(QString, how);
        QFETCH(bool, older);
        buildworld();
        const QString ls_path = io_dir->filePath("run.gif");
        if (older) {
            write(ls_path, "older");
        }
        int li_dispatches = 0;
        io_clock.io_ondispatch = [&] {
            if (++li_dispatches != 30) {
                return;
            }
            if (how == "pause") {
                io_w->cb_cancel->click();
            } else if (auto* lo_progress = io_w->findChild<QProgressDialog*>()) {
                lo_progress->cancel();
            }
        };
        QString ls_error;
        QCOMPARE(io_w->uf_recordanimation(ls_path, 5, ls_error), w_main::ge_record::cancelled);
        QVERIFY(li_dispatches >= 30 && li_dispatches < 40); // stopped soon after
        QCOMPARE(QDir(io_dir->path()).entryList(QDir::Files | QDir::Hidden),
                 older ? QStringList{"run.gif"} : QStringList());
        if (older) {
            QCOMPARE(uf_read(ls_path), QByteArray("older"));
        }
        QVERIFY(!io_w->ib_running);
        QVERIFY(!io_w->ib_stop);
        QVERIFY(io_w->m_file->isEnabled());
    }
};

QTEST_MAIN(tst_w_main_export)
#include "tst_w_main_export.moc"

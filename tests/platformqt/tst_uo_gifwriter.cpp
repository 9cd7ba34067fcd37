// The GIF writer: its fixed palette keeps the canvas's colours exact, frames
// read back from giflib pixel for pixel, and a file that cannot be made
// leaves nothing.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <gif_lib.h>

#include <cstdlib>

#include "platform/qt/uo_gifwriter.h"

using namespace flumo;

namespace {

// Every frame of a GIF as the picture it shows: its rectangle drawn in the
// colours of the global palette over the picture before it.
QList<QImage> uf_frames(const QString& as_path, QSize& ao_size, QList<QRect>* ao_boxes = nullptr) {
    // An empty list stands for failure: a file that won't open, won't decode or has no global
    // palette. ao_size then keeps the caller's value, so a default QSize fails a size check too.
    QList<QImage> lo_frames;
    int li_error = 0;
    GifFileType* lo_gif = DGifOpenFileName(QFile::encodeName(as_path).constData(), &li_error);
    if (!lo_gif) {
        return lo_frames;
    }
    // Colours are looked up in SColorMap alone, so a file without it can't be drawn. Transparency
    // and disposal aren't applied: every index paints an opaque pixel.
    if (DGifSlurp(lo_gif) == GIF_OK && lo_gif->SColorMap) {
        ao_size = QSize(lo_gif->SWidth, lo_gif->SHeight);
        QImage lo_image(ao_size, QImage::Format_RGB32);
        lo_image.fill(Qt::black);
        for (int li_i = 0; li_i < lo_gif->ImageCount; ++li_i) {
            const GifImageDesc& lo_desc = lo_gif->SavedImages[li_i].ImageDesc;
            const GifByteType* la_bits = lo_gif->SavedImages[li_i].RasterBits;
            for (int li_y = 0; li_y < lo_desc.Height; ++li_y) {
                for (int li_x = 0; li_x < lo_desc.Width; ++li_x) {
                    // The raster is packed to the frame's own width, not the screen's. For a 2x1
                    // rectangle at (2, 1), index 1 is li_x 1 and lands on pixel (3, 1).
                    const GifColorType& lo_c = lo_gif->SColorMap->Colors[la_bits[li_y * lo_desc.Width + li_x]];
                    lo_image.setPixel(lo_desc.Left + li_x, lo_desc.Top + li_y,
                                      qRgb(lo_c.Red, lo_c.Green, lo_c.Blue));
                }
            }
            // Taken once the whole rectangle is drawn; lo_image goes on to the next frame, so
            // pixels outside a small rectangle carry over.
            lo_frames << lo_image.copy();
            if (ao_boxes) {
                *ao_boxes << QRect(lo_desc.Left, lo_desc.Top, lo_desc.Width, lo_desc.Height);
            }
        }
    }
    // This frees the raster and the palette; the returned images hold pixels of their own. It runs
    // after a failed decode as well.
    DGifCloseFile(lo_gif, &li_error);
    return lo_frames;
}

} // namespace

class tst_uo_gifwriter : public QObject {
    Q_OBJECT

  private slots:
    void palette_data() {
        QTest::addColumn<QRgb>("colour");
        QTest::addColumn<int>("tolerance"); // per channel
        QTest::newRow("white") << qRgb(255, 255, 255) << 0;
        QTest::newRow("black") << qRgb(0, 0, 0) << 0;
        QTest::newRow("red") << qRgb(255, 0, 0) << 0;
        QTest::newRow("canvas grey") << qRgb(100, 100, 100) << 0;
        QTest::newRow("grey edge") << qRgb(178, 178, 178) << 3;
        // Blended edge colours need only come close: with 25, green and blue may each land
        // anywhere from 115 to 165.
        QTest::newRow("red edge") << qRgb(255, 140, 140) << 25;
        QTest::newRow("grey on red") << qRgb(180, 50, 50) << 25;
    }
    void palette() {
        QFETCH(QRgb, colour);
        QFETCH(int, tolerance);
        // There and back: the colour's palette index, then the colour stored under that index.
        const QRgb lo_mapped = uo_gifwriter::uf_colour(uo_gifwriter::uf_index(colour));
        QVERIFY2(std::abs(qRed(lo_mapped) - qRed(colour)) <= tolerance &&
                     std::abs(qGreen(lo_mapped) - qGreen(colour)) <= tolerance &&
                     std::abs(qBlue(lo_mapped) - qBlue(colour)) <= tolerance,
                 qPrintable(QString::number(lo_mapped, 16)));
    }

    // Each frame reads back as the picture handed over, whether the file
    // holds it whole or only the part that changed.
    void frames_read_back() {
        QTemporaryDir lo_dir;
        const QString ls_path = lo_dir.filePath("frames.gif");
        uo_gifwriter lo_gif;
        QString ls_error;
        QVERIFY2(lo_gif.uf_open(ls_path, 5, 3, 4, ls_error), qPrintable(ls_error));

        QImage lo_first(5, 3, QImage::Format_RGB32);
        lo_first.fill(Qt::white);
        // Marks in opposite corners show up swapped axes or a lost last row or column. The frames
        // use only colours that palette() wants exact, since whole images are compared below.
        lo_first.setPixel(0, 0, qRgb(0, 0, 0));
        lo_first.setPixel(4, 2, qRgb(255, 0, 0));
        lo_first.setPixel(2, 1, qRgb(100, 100, 100));
        // One pixel moves.
        QImage lo_second = lo_first.copy();
        lo_second.setPixel(2, 1, qRgb(255, 255, 255));
        lo_second.setPixel(3, 1, qRgb(100, 100, 100));
        // A smaller frame of another format, padded with white.
        QImage lo_small(2, 2, QImage::Format_ARGB32);
        // qRgb sets alpha to 255, so the ARGB32 frame is opaque red.
        lo_small.fill(qRgb(255, 0, 0));
        QImage lo_padded(5, 3, QImage::Format_RGB32);
        lo_padded.fill(Qt::white);
        // The small frame is expected in the top left corner.
        for (const QPoint& lo_p : {QPoint(0, 0), QPoint(1, 0), QPoint(0, 1), QPoint(1, 1)}) {
            lo_padded.setPixel(lo_p, qRgb(255, 0, 0));
        }
        // lo_second goes in twice: a frame that changes nothing must still count, hence four
        // frames below.
        const QList<QImage> lo_sent{lo_first, lo_second, lo_second, lo_small};
        for (const QImage& lo_frame : lo_sent) {
            QVERIFY(lo_gif.uf_addframe(lo_frame));
        }
        QVERIFY(!QFile::exists(ls_path)); // not before it is finished
        QVERIFY2(lo_gif.uf_finish(ls_error), qPrintable(ls_error));

        QSize lo_size;
        QList<QRect> lo_boxes;
        const QList<QImage> lo_frames = uf_frames(ls_path, lo_size, &lo_boxes);
        QCOMPARE(lo_size, QSize(5, 3));
        // QCOMPARE leaves the test on a mismatch, so the indexing below never runs past a short
        // list.
        QCOMPARE(lo_frames.size(), 4);
        QCOMPARE(lo_frames[0], lo_first);
        QCOMPARE(lo_frames[1], lo_second);
        QCOMPARE(lo_frames[2], lo_second);
        QCOMPARE(lo_frames[3], lo_padded);
        QCOMPARE(lo_boxes[0], QRect(0, 0, 5, 3));
        // The grey pixel left (2, 1) for (3, 1); both changed, and the box round them is two wide
        // and one high.
        QCOMPARE(lo_boxes[1], QRect(2, 1, 2, 1)); // only what changed is stored
    }

    void failures_leave_no_file() {
        QTemporaryDir lo_dir;
        uo_gifwriter lo_gif;
        QString ls_error;
        QVERIFY(!lo_gif.uf_open(lo_dir.filePath("missing/a.gif"), 5, 3, 4, ls_error));
        QVERIFY(!ls_error.isEmpty());
        // After a failed open a frame must be refused. The same writer is then opened again on a
        // good path.
        QVERIFY(!lo_gif.uf_addframe(QImage(5, 3, QImage::Format_RGB32)));

        const QString ls_path = lo_dir.filePath("cancelled.gif");
        QVERIFY(lo_gif.uf_open(ls_path, 5, 3, 4, ls_error));
        QImage lo_frame(5, 3, QImage::Format_RGB32);
        lo_frame.fill(Qt::white);
        QVERIFY(lo_gif.uf_addframe(lo_frame));
        lo_gif.cancel();
        // Hidden files are listed too, so a leftover under a dot name would be caught. The writer
        // is still alive here, so cancel() itself must have cleaned up, not the destructor.
        QCOMPARE(QDir(lo_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
};

QTEST_MAIN(tst_uo_gifwriter)
#include "tst_uo_gifwriter.moc"

// Build tool: renders the program's SVG icon to the square PNG sizes of the
// hicolor icon theme.
//   flumo_rendericon ICON.svg OUTDIR SIZE...   writes OUTDIR/SIZE.png for each SIZE
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

// Gives 2 for a bad command line and 1 for a file or directory that fails. Sizes are checked as
// the loop reaches them, so "16 x" writes 16.png before x is refused.
int main(int argc, char** argv) {
    QCoreApplication lo_app(argc, argv);
    const QStringList lo_args = QCoreApplication::arguments();
    // The program's own name counts too: 4 means name, icon, directory and at least one size.
    if (lo_args.size() < 4) {
        std::fprintf(stderr, "usage: flumo_rendericon ICON.svg OUTDIR SIZE...\n");
        return 2;
    }
    QSvgRenderer lo_svg(lo_args[1]);
    if (!lo_svg.isValid()) {
        std::fprintf(stderr, "flumo_rendericon: cannot read %s\n", qPrintable(lo_args[1]));
        return 1;
    }
    const QDir lo_out(lo_args[2]);
    // Makes the directory itself with any missing parents; one that already exists is no error.
    if (!lo_out.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "flumo_rendericon: cannot make %s\n", qPrintable(lo_args[2]));
        return 1;
    }
    for (qsizetype li_i = 3; li_i < lo_args.size(); ++li_i) {
        bool lb_ok = false;
        const int li_size = lo_args[li_i].toInt(&lb_ok);
        if (!lb_ok || li_size <= 0) {
            std::fprintf(stderr, "flumo_rendericon: not a size: %s\n", qPrintable(lo_args[li_i]));
            return 2;
        }
        QImage lo_image(li_size, li_size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, which would show wherever the icon draws nothing.
        lo_image.fill(Qt::transparent);
        {
            // The inner block ends the painter before the image is saved.
            QPainter lo_painter(&lo_image);
            lo_painter.setRenderHint(QPainter::Antialiasing);
            lo_svg.render(&lo_painter, QRectF(0, 0, li_size, li_size));
        }
        const QString ls_file = lo_out.filePath(QStringLiteral("%1.png").arg(li_size));
        if (!lo_image.save(ls_file, "PNG")) {
            std::fprintf(stderr, "flumo_rendericon: cannot write %s\n", qPrintable(ls_file));
            return 1;
        }
    }
    return 0;
}

// File > Examples: Worlds built into the program (examples/*.flm, made and
// tuned by tools/makeexamples.cpp), opened as Open opens a file but without
// a file name, so that Save never overwrites one. Also the grey hint the
// canvas shows while the World holds no mass.

#include "mainwindow/w_main.h"

#include <QAction>
#include <QMenu>

#include "platform/qt/uo_canvaswidget.h"

namespace flumo {

const std::vector<w_main::uo_example>& w_main::uf_examples() {
    static const std::vector<uo_example> lo_examples = {
        {"walker.flm", "Four-legged walker",
         "Walks along the floor on eight muscles, each foot running round an ellipse. At a "
         "wall AutoReverse turns the muscles round and it walks back.",
         true},
        {"inchworm.flm", "Inchworm",
         "A ladder of braced cells creeps along the floor while a wave of muscle runs down "
         "its belly.",
         true},
        {"wheel.flm", "Muscle wheel",
         "Twelve spokes are muscles, each a sixth of a turn ahead of the one before; the wheel "
         "keeps pushing itself off its bulges and rolls.",
         true},
        {"tower.flm", "Swaying tower",
         "The diagonals of the two lowest storeys are muscles pulling against each other, and "
         "the braced tower rocks from side to side.",
         true},
        {"pendulum.flm", "Pendulum chain",
         "A chain let go from level whips down and swings for a long while, since this World's "
         "drag is very low.",
         false},
        {"bridge.flm", "Suspension bridge",
         "A deck hung from a cable between two fixed pylons drops into its sag and swings "
         "there.",
         false},
        {"cloth.flm", "Hanging cloth",
         "A net of springs pinned at three fixed masses drapes into folds and sways.", false},
        {"jelly.flm", "Jelly",
         "A round blob of springs drops, squashes on the floor and wobbles back into shape.",
         false},
        {"flipper.flm", "Flipper",
         "Gravity acts up in this World, so the paddle swings over its pin. Turn World > "
         "Gravity acts down on and off to flip it back and forth.",
         false},
    };
    return lo_examples;
}

void w_main::addexamples() {
    m_examples = new QMenu(QStringLiteral("Exa&mples"), m_file);
    m_examples->setObjectName(QStringLiteral("m_examples"));
    for (const uo_example& lo_example : uf_examples()) {
        QAction* lo_item = m_examples->addAction(QString::fromUtf8(lo_example.is_title));
        const QString ls_file = QString::fromUtf8(lo_example.is_file);
        lo_item->setData(ls_file);
        lo_item->setToolTip(QString::fromUtf8(lo_example.is_shows));
        connect(lo_item, &QAction::triggered, this, [this, ls_file] { openexample(ls_file); });
    }
    m_examples->setToolTipsVisible(true);
    // Right after "&Load...": the item that follows it is the one to insert before.
    const QList<QAction*> lo_items = m_file->actions();
    const qsizetype li_load = lo_items.indexOf(m_load);
    QAction* lo_before = li_load + 1 < lo_items.size() ? lo_items[li_load + 1] : nullptr;
    m_file->insertMenu(lo_before, m_examples);

    pb_main->setemptyhint(
        QStringLiteral(
            "Right-click to add a mass \u2014 or open an example from File \u25b8 Examples"),
        [this] { return !io_masses || io_masses->Count() == 0; });
}

void w_main::openexample(const QString& as_file) {
    if (uf_savequestion(true) == ge_asked::stop) {
        return;
    }
    ClearWorld(false);
    // Saved or given up: the recovery copy of the old World goes.
    droprecovery();
    // The World file reader reads the built-in copy through Qt's resource
    // file system.
    LoadWorld((QStringLiteral(":/examples/") + as_file).toStdString());
    is_filename.clear();
}

} // namespace flumo

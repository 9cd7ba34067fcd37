// The clipboard's World files (copy, text from an editor, bad clipboard
// text), the grid, Show Muscles, and that with the View items off the
// window works as it did without them.
#include <QAction>
#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

#include <cmath>

#include "editworld.h"
#include "mainwindow/w_main.h"
#include "platform/twips.h"
#include "worldimage.h"

using namespace flumo;
using namespace flumo::testinput;
using namespace flumo::testimage;
using namespace flumo::testedit;

class tst_w_main_editview : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { settwipsperpixel(15, 15); }
    void init() {
        io_edit.start();
        QGuiApplication::clipboard()->clear();
        pointeraway();
    }
    void cleanup() { io_edit.stop(); }

    void clipboard_holds_a_world_file();
    void paste_of_text_from_an_editor();
    void paste_of_bad_clipboard_refused_data();
    void paste_of_bad_clipboard_refused();
    void grid_snaps_new_moved_and_pasted();
    void grid_and_views_off_change_nothing();
    void show_muscles_on_screen_and_in_exports();

private:
    void rightclick(double ad_x, double ad_y, const QString& as_choice) {
        io_edit.rightclick(ad_x, ad_y, as_choice);
    }

    uo_editwindow io_edit;
    std::unique_ptr<uo_testask>& io_ask = io_edit.io_ask;
    std::unique_ptr<w_main>& io_window = io_edit.io_window;
};

void tst_w_main_editview::clipboard_holds_a_world_file() {
    w_main& lo_w = *io_window;
    buildworld(lo_w);
    click(lo_w, Qt::LeftButton, 3900, 1650); // spring D-E: copied with both its masses
    QTest::keyClick(lo_w.pb_main, Qt::Key_C, Qt::ControlModifier);
    const QMimeData* lo_data = QGuiApplication::clipboard()->mimeData();
    QVERIFY(lo_data);
    const QByteArray lo_world = lo_data->data("application/x-flumo-world");
    QCOMPARE(lo_world, QByteArray("\"Flumo! 1.2.1\"\r\n.2,1,0,.25,.1,1,1,0,0\r\n#TRUE#,#TRUE#,#FALSE#\r\n"
                                  "\"mass\"\r\n\" 3\",2400,2400,0,0,#FALSE#\r\n"
                                  "\"mass\"\r\n\" 4\",5400,900,0,0,#FALSE#\r\n"
                                  "\"spring\"\r\n\" 4\",\" 3\",\" 4\",3354.10196624968,#FALSE#,0\r\n"
                                  "\"...\"\r\n"));
    QCOMPARE(lo_data->text().toLatin1(), lo_world);
    QCOMPARE(lo_w.io_history->count(), 0);
}

void tst_w_main_editview::paste_of_text_from_an_editor() {
    w_main& lo_w = *io_window;
    buildworld(lo_w);
    // Written by hand: keys that are no numbers, a muscle; only the records count.
    QGuiApplication::clipboard()->setText(
        "\"Some title\"\r\n.4,2,0,.5,.3,1,1,0,0\r\n#FALSE#,#TRUE#,#FALSE#\r\n"
        "\"mass\"\r\n\"left\",100,100,0,0,#TRUE#\r\n\"mass\"\r\n\"right\",700,100,1,0,#FALSE#\r\n"
        "\"spring\"\r\n\"x\",\"left\",\"right\",650,#TRUE#,1.5\r\n\"...\"\r\n");
    rightclick(4500, 2700, {});
    lo_w.m_paste->trigger(); // the pointer is away: beside where the text put them
    QVERIFY(io_ask->io_messages.empty());
    QCOMPARE(lo_w.io_masses->Count(), 7);
    const auto lo_left = lo_w.io_masses->Item(" 5");
    const auto lo_right = lo_w.io_masses->Item(" 6");
    QVERIFY(lo_left && lo_right);
    QCOMPARE(lo_left->id_x, 100.0 + 300);
    QCOMPARE(lo_right->id_y, 100.0 + 300);
    QVERIFY(lo_left->uf_isfixed());
    QCOMPARE(lo_right->id_velX, 1.0);
    const auto lo_spring = lo_w.io_springs->Item(" 5");
    QVERIFY(lo_spring->uf_ismuscle());
    QCOMPARE(lo_spring->uf_getphase(), 1.5);
    QCOMPARE(lo_spring->uf_getstartlength(), 650.0);
    // The World's own settings stay.
    QCOMPARE(lo_w.id_k, 0.2);
    QVERIFY(!lo_w.m_autoreverse->isChecked() == false);
    QCOMPARE(uf_picked(lo_w), (QStringList{"m5", "m6", "s5"}));
}

void tst_w_main_editview::paste_of_bad_clipboard_refused_data() {
    QTest::addColumn<QByteArray>("mime"); // empty: plain text only
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty clipboard") << QByteArray() << QString() << "The clipboard holds no Flumo! World.";
    QTest::newRow("prose") << QByteArray() << "Hello, World"
                           << "The clipboard does not hold a Flumo! World.";
    QTest::newRow("a World without masses")
        << QByteArray() << "\"Flumo! 1.2.1\"\r\n.2,1,0,.25,.1,1,1,0,0\r\n#TRUE#,#TRUE#,#FALSE#\r\n\"...\"\r\n"
        << "The World on the clipboard holds no mass.";
    QTest::newRow("World type, broken record")
        << QByteArray("\"Flumo! 1.2.1\"\r\n.2,1,0,.25,.1,1,1,0,0\r\n#TRUE#,#TRUE#,#FALSE#\r\n"
                      "\"mass\"\r\n\" 0\",1,2,0,0,#FALSE#\r\n\"spring\"\r\n\" 0\",\" 0\",\" 9\",5,#FALSE#,0\r\n")
        << "never read" << "The World on the clipboard cannot be pasted: ";
}

void tst_w_main_editview::paste_of_bad_clipboard_refused() {
    QFETCH(QByteArray, mime);
    QFETCH(QString, text);
    QFETCH(QString, message);
    w_main& lo_w = *io_window;
    buildworld(lo_w);
    if (!mime.isEmpty()) {
        auto* lo_data = new QMimeData;
        lo_data->setData("application/x-flumo-world", mime);
        lo_data->setText(text);
        QGuiApplication::clipboard()->setMimeData(lo_data);
    } else if (!text.isNull()) {
        QGuiApplication::clipboard()->setText(text);
    }
    lo_w.ib_saved = true;
    const QStringList lo_before = uf_image(lo_w);
    QTest::keyClick(lo_w.pb_main, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(io_ask->io_messages.size(), std::size_t{1});
    QVERIFY2(io_ask->io_messages[0].is_text.startsWith(message),
             qPrintable(io_ask->io_messages[0].is_text));
    QCOMPARE(io_ask->io_messages[0].is_title, QStringLiteral("Flumo! Error"));
    QCOMPARE(uf_image(lo_w), lo_before);
    QCOMPARE(lo_w.io_history->count(), 0);
    QVERIFY(lo_w.ib_saved);
}

void tst_w_main_editview::grid_snaps_new_moved_and_pasted() {
    w_main& lo_w = *io_window;
    buildworld(lo_w);
    lo_w.m_snapgrid->trigger();
    QVERIFY(lo_w.io_grid.ib_snap);
    QCOMPARE(lo_w.io_grid.ii_spacing, 300);
    rightclick(4470, 2820, "Add &Mass");
    const auto lo_new = lo_w.io_masses->Item(" 5");
    QCOMPARE(lo_new->id_x, 4500.0);
    QCOMPARE(lo_new->id_y, 2700.0);
    // A single mass dragged while paused.
    drag(lo_w, 5400, 900, 5160, 1380);
    QCOMPARE(lo_w.io_masses->Item(" 4")->id_x, 5100.0);
    QCOMPARE(lo_w.io_masses->Item(" 4")->id_y, 1500.0);
    // A selection dragged: the held mass on the grid, the rest around it.
    drag(lo_w, 2100, 1200, 3600, 2700);
    drag(lo_w, 2400, 1500, 2560, 1610);
    QCOMPARE(lo_w.io_masses->Item(" 1")->id_x, 2700.0);
    QCOMPARE(lo_w.io_masses->Item(" 1")->id_y, 1500.0);
    QCOMPARE(lo_w.io_masses->Item(" 2")->id_x, 3600.0);
    // Pasted at a point off the grid: its first mass lands on a grid point.
    QTest::keyClick(lo_w.pb_main, Qt::Key_C, Qt::ControlModifier);
    rightclick(4170, 2530, "Paste &Here");
    const auto lo_first = lo_w.io_masses->Item(" 6");
    QVERIFY(lo_first);
    QCOMPARE(std::fmod(lo_first->id_x, 300.0), 0.0);
    QCOMPARE(std::fmod(lo_first->id_y, 300.0), 0.0);
    QCOMPARE(lo_w.io_masses->Item(" 7")->id_x - lo_first->id_x, 900.0);
}

void tst_w_main_editview::grid_and_views_off_change_nothing() {
    // The same edits in a window that never saw the new items, and in one
    // that had grid, Show Grid and Show Muscles on and then off again.
    const auto lf_edits = [this](w_main& ao_w) {
        buildworld(ao_w);
        io_ask->choose("Add &Mass");
        click(ao_w, Qt::RightButton, 4470, 2820);
        drag(ao_w, 5400, 900, 5160, 1387);
        click(ao_w, Qt::LeftButton, 1500, 900);
        io_ask->choose("Add &Spring");
        click(ao_w, Qt::RightButton, 2400, 2400);
        QTest::keyClick(ao_w.pb_main, Qt::Key_Delete);
        return uf_image(ao_w);
    };
    const QStringList lo_plain = lf_edits(*io_window);
    io_edit.showwindow();
    for (QAction* lo_item : {io_window->m_snapgrid, io_window->m_showgrid, io_window->m_showmusclesitem}) {
        lo_item->trigger();
        QVERIFY(lo_item->isChecked());
    }
    for (QAction* lo_item : {io_window->m_snapgrid, io_window->m_showgrid, io_window->m_showmusclesitem}) {
        lo_item->trigger();
    }
    QCOMPARE(lf_edits(*io_window), lo_plain);
}

void tst_w_main_editview::show_muscles_on_screen_and_in_exports() {
    w_main& lo_w = *io_window;
    buildworld(lo_w);
    click(lo_w, Qt::LeftButton, 2850, 1500); // the muscle B-C selected: red stays red
    const QStringList lo_default = uf_image(lo_w);
    lo_w.m_showmusclesitem->trigger();
    QVERIFY(uf_image(lo_w) != lo_default);
    lo_w.m_showmusclesitem->trigger();
    QCOMPARE(uf_image(lo_w), lo_default); // off gives the picture back exactly
    lo_w.m_showmusclesitem->trigger();
    const uo_canvas& lo_canvas = lo_w.io_canvas;
    const auto lf_line = [&](const char* as_key) {
        return lo_canvas.uf_line(lo_w.io_springs->Item(as_key)->uf_line()).io_colour;
    };
    const auto lf_fill = [&](const char* as_key) {
        return lo_canvas.uf_circle(lo_w.io_masses->Item(as_key)->uf_shape()).io_fill;
    };
    QCOMPARE(lf_line(" 1"), gc_red);
    QCOMPARE(lf_line(" 3"), (uo_rgb{150, 0, 200}));
    QCOMPARE(lf_line(" 2"), gc_black);
    QCOMPARE(lo_canvas.uf_line(lo_w.io_springs->Item(" 3")->uf_line()).ii_width, 2);
    QCOMPARE(lo_canvas.uf_line(lo_w.io_springs->Item(" 2")->uf_line()).ii_width, 1);
    QCOMPARE(lf_fill(" 0"), gc_white);
    QCOMPARE(lf_fill(" 1"), gc_black);
    // The selection moves on: the muscle it leaves keeps its own colour.
    click(lo_w, Qt::LeftButton, 1500, 900);
    QCOMPARE(lf_line(" 1"), (uo_rgb{150, 0, 200}));
    QCOMPARE(lf_fill(" 0"), gc_red);
    click(lo_w, Qt::LeftButton, 6000, 3000);
    QCOMPARE(lf_fill(" 0"), gc_white);
    // A World read from a file is shown the same way once it is in.
    QTemporaryDir lo_dir;
    const QString ls_path = lo_dir.filePath("legs.flm");
    lo_w.SaveWorld(ls_path.toStdString());
    lo_w.ClearWorld(false);
    lo_w.LoadWorld(ls_path.toStdString());
    lo_w.pb_main->hide(); // no paint does it
    QCoreApplication::processEvents();
    lo_w.pb_main->show();
    QCOMPARE(lf_line(" 1"), (uo_rgb{150, 0, 200}));
    // The picture exported shows the muscle's colour halfway along B-C.
    const QString ls_picture = lo_dir.filePath("legs.png");
    QString ls_error;
    QVERIFY(lo_w.uf_exportpicture(ls_picture, ls_error));
    const QImage lo_png(ls_picture);
    QCOMPARE(lo_png.pixelColor(uf_pixel(2850, 1500)), QColor(150, 0, 200));
    // Off: the masses' and springs' own colours again.
    lo_w.m_showmusclesitem->trigger();
    QCOMPARE(lf_line(" 1"), gc_black);
    QCOMPARE(lo_canvas.uf_line(lo_w.io_springs->Item(" 3")->uf_line()).ii_width, 1);
    QCOMPARE(lf_fill(" 0"), lo_w.is_selname == " 0" ? gc_red : gc_grey);
}


QTEST_MAIN(tst_w_main_editview)
#include "tst_w_main_editview.moc"

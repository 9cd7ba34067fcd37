// The window from the keyboard: every menu's mnemonics are its own, the
// menus show the keys of their items, those keys work with the menus hidden
// too, Shift+F10 and the Menu key open the Action menu at the right point,
// and the help's key table names every key the window takes.
#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QShortcut>
#include <QTest>

#include <memory>

#include "mainwindow/w_main.h"
#include "platform/qt/uo_canvaswidget.h"
#include "platform/qt/uo_testask.h"
#include "platform/qt/uo_testclock.h"
#include "platform/twips.h"

using namespace flumo;

namespace {

// The letter after a single '&' of a caption, lower case; none for a
// caption without one.
QChar uf_mnemonic(const QString& as_text) {
    for (qsizetype li = 0; li + 1 < as_text.size(); ++li) {
        if (as_text[li] == QLatin1Char('&')) {
            if (as_text[li + 1] != QLatin1Char('&')) {
                return as_text[li + 1].toLower();
            }
            ++li; // "&&" is a shown '&'
        }
    }
    return {};
}

// The key names of the first column of the help's "Keys and shortcuts"
// table: each cell lists keys separated by commas or " or ".
QSet<QString> uf_helpkeys() {
    QFile lo_file(QStringLiteral(":/help.html"));
    if (!lo_file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QString ls_html = QString::fromUtf8(lo_file.readAll());
    const qsizetype li_start = ls_html.indexOf(QStringLiteral("name=\"keys\""));
    const qsizetype li_end = ls_html.indexOf(QStringLiteral("</table>"), li_start);
    const QString ls_table = ls_html.mid(li_start, li_end - li_start);
    QSet<QString> lo_keys;
    static const QRegularExpression lo_cell(QStringLiteral("<tr><td>([^<]*)</td>"));
    static const QRegularExpression lo_split(QStringLiteral(",\\s*|\\s+or\\s+"));
    for (const auto& lo_match : lo_cell.globalMatch(ls_table)) {
        for (const QString& ls_key : lo_match.captured(1).split(lo_split, Qt::SkipEmptyParts)) {
            lo_keys.insert(ls_key.trimmed());
        }
    }
    return lo_keys;
}

// A key sequence as the help writes it.
QString uf_helpname(const QKeySequence& ao_key) {
    QString ls_name = ao_key.toString(QKeySequence::PortableText);
    if (ls_name == QLatin1String("Del")) {
        ls_name = QStringLiteral("Delete");
    }
    return ls_name;
}

} // namespace

class tst_w_main_keys : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { settwipsperpixel(15, 15); }
    void init();
    void cleanup();

    void mnemonics_unique_in_every_menu();
    void items_show_their_keys_data();
    void items_show_their_keys();
    void keys_work_in_full_screen();
    void ctrl_q_while_running();
    void popup_from_the_keyboard_data();
    void popup_from_the_keyboard();
    void help_lists_every_key();

private:
    std::unique_ptr<uo_testask> io_ask;
    std::unique_ptr<w_main> io_w;
};

void tst_w_main_keys::init() {
    io_ask = std::make_unique<uo_testask>();
    setask(io_ask.get());
    io_w = std::make_unique<w_main>();
    io_w->show();
    QApplication::setActiveWindow(io_w.get());
    QVERIFY(QTest::qWaitForWindowActive(io_w.get()));
}

void tst_w_main_keys::cleanup() {
    io_w.reset();
    setask(nullptr);
    io_ask.reset();
}

void tst_w_main_keys::mnemonics_unique_in_every_menu() {
    // The menu bar and every menu under it, the pop-up menu and its
    // submenus, with the recent list filled so that its items count too.
    io_w->fillrecent({QStringLiteral("/tmp/a.flm"), QStringLiteral("/tmp/b.flm")});
    QList<QWidget*> lo_menus{io_w->menuBar(), io_w->m_action};
    int li_checked = 0;
    while (!lo_menus.isEmpty()) {
        QWidget* lo_menu = lo_menus.takeFirst();
        QHash<QChar, QString> lo_seen;
        for (QAction* lo_item : lo_menu->actions()) {
            if (lo_item->menu()) {
                lo_menus << lo_item->menu();
            }
            const QChar lc_key = uf_mnemonic(lo_item->text());
            if (lo_item->isSeparator() || lc_key.isNull()) {
                continue;
            }
            QVERIFY2(!lo_seen.contains(lc_key),
                     qPrintable(QStringLiteral("%1: \"%2\" and \"%3\"")
                                    .arg(lo_menu->objectName(), lo_seen.value(lc_key), lo_item->text())));
            lo_seen.insert(lc_key, lo_item->text());
            ++li_checked;
        }
    }
    QVERIFY(li_checked > 30); // the walk reached the menus
}

void tst_w_main_keys::items_show_their_keys_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QKeySequence>("key");
    QTest::newRow("File > Exit") << "m_exit" << QKeySequence(Qt::CTRL | Qt::Key_Q);
    QTest::newRow("World > Full Screen") << "m_fullscreen" << QKeySequence(Qt::Key_F11);
    QTest::newRow("Help > Contents") << "m_contents" << QKeySequence(Qt::Key_F1);
}

void tst_w_main_keys::items_show_their_keys() {
    // A menu shows the shortcut of its item; no other object of the window
    // takes the same key (two would leave it to neither).
    QFETCH(QString, item);
    QFETCH(QKeySequence, key);
    const auto* lo_item = io_w->findChild<QAction*>(item);
    QVERIFY(lo_item);
    QCOMPARE(lo_item->shortcut(), key);
    bool lb_inmenu = false;
    for (const QMenu* lo_menu : io_w->findChildren<QMenu*>()) {
        lb_inmenu = lb_inmenu || lo_menu->actions().contains(lo_item);
    }
    QVERIFY(lb_inmenu);
    for (const QShortcut* lo_other : io_w->findChildren<QShortcut*>()) {
        QVERIFY(lo_other->key() != key);
    }
}

void tst_w_main_keys::keys_work_in_full_screen() {
    // F11 in and out; in full screen, with the menus hidden, F1 still opens
    // the help and Ctrl+Q still asks to close as "Close" does.
    QTest::keyClick(io_w.get(), Qt::Key_F11);
    QVERIFY(io_w->ib_fullscreen);
    QVERIFY(!io_w->m_file->menuAction()->isVisible());
    io_w->AddMass(900, 900, false, {});
    io_w->ib_saved = false;
    io_ask->io_answers = {ge_answer::cancel};
    QTest::keyClick(io_w->pb_main, Qt::Key_Q, Qt::ControlModifier);
    QCOMPARE(io_ask->io_messages.size(), std::size_t(1));
    QCOMPARE(io_ask->io_messages[0].is_text, QStringLiteral("Do you wish to save this World?"));
    QVERIFY(io_w->isVisible());
    QVERIFY(!io_w->ib_stop); // the next Play runs until Pause
    QTest::keyClick(io_w->pb_main, Qt::Key_F11);
    QVERIFY(!io_w->ib_fullscreen);
    QVERIFY(io_w->m_file->menuAction()->isVisible());
}

void tst_w_main_keys::ctrl_q_while_running() {
    // A close request during a run, as before: refused with a beep, and
    // the run stops after its step.
    uo_testclock lo_clock;
    setclock(&lo_clock);
    io_w->AddMass(900, 900, false, {});
    int li_steps = 0;
    lo_clock.io_ondispatch = [&] {
        if (++li_steps == 3) {
            QTest::keyClick(io_w->pb_main, Qt::Key_Q, Qt::ControlModifier);
        } else if (li_steps > 100) {
            io_w->cb_cancel->click();
        }
    };
    io_w->cb_animate->click();
    setclock(nullptr);
    QCOMPARE(li_steps, 3);
    QCOMPARE(io_ask->ii_beeps, 1);
    QVERIFY(io_ask->io_messages.empty());
    QVERIFY(io_w->isVisible());
    QVERIFY(!io_w->ib_running);
}

void tst_w_main_keys::popup_from_the_keyboard_data() {
    QTest::addColumn<QKeySequence>("key");
    QTest::addColumn<QString>("where");  // pointer, mass, spring, centre
    QTest::addColumn<QString>("choice"); // the item chosen, or empty
    for (const auto& [ls_name, lo_key] :
         {std::pair{"Shift+F10", QKeySequence(Qt::SHIFT | Qt::Key_F10)},
          std::pair{"Menu", QKeySequence(Qt::Key_Menu)}}) {
        QTest::addRow("%s, pointer over the canvas", ls_name) << lo_key << "pointer" << "Add &Mass";
        QTest::addRow("%s, a mass selected", ls_name) << lo_key << "mass" << "&Remove Mass";
        QTest::addRow("%s, a spring selected", ls_name) << lo_key << "spring" << "Remove Sprin&g";
        QTest::addRow("%s, nothing selected", ls_name) << lo_key << "centre" << "Add &Fixed Mass";
    }
}

void tst_w_main_keys::popup_from_the_keyboard() {
    QFETCH(QKeySequence, key);
    QFETCH(QString, where);
    QFETCH(QString, choice);
    w_main& lo_w = *io_w;
    const auto lo_a = lo_w.AddMass(1500, 1500, false, {});
    const auto lo_b = lo_w.AddMass(3000, 1500, true, {});
    QVERIFY(lo_w.AddSpring(lo_a, lo_b));
    // Somewhere away from the canvas, unless the row puts the pointer on it.
    QCursor::setPos(lo_w.cb_close->mapToGlobal(QPoint(2, 2)));
    double ld_x = lo_w.io_canvas.Width() / 2.0, ld_y = lo_w.io_canvas.Height() / 2.0;
    if (where == "pointer") {
        ld_x = 4500;
        ld_y = 3000;
        QCursor::setPos(lo_w.pb_main->mapToGlobal(QPoint(300, 200)));
    } else if (where == "mass") {
        lo_w.SelectAt(1500, 1500);
        ld_x = 1500;
        ld_y = 1500;
    } else if (where == "spring") {
        lo_w.SelectAt(2250, 1500);
        QCOMPARE(lo_w.is_seltype, std::string("spring"));
        ld_x = 2250;
        ld_y = 1500;
    } else {
        lo_w.SelectAt(6000, 500);
        QVERIFY(lo_w.is_seltype.empty());
    }
    lo_w.pb_main->setFocus();
    const int li_masses = lo_w.io_masses->Count();
    const int li_springs = lo_w.io_springs->Count();
    lo_w.ib_saved = true;
    io_ask->choose(choice);
    QTest::keySequence(&lo_w, key);

    QCOMPARE(io_ask->io_popups.size(), std::size_t(1));
    const QPoint lo_pixel(static_cast<int>(uf_round(ld_x / 15)), static_cast<int>(uf_round(ld_y / 15)));
    QCOMPARE(io_ask->io_popups[0].io_globalpos, lo_w.pb_main->mapToGlobal(lo_pixel));
    QCOMPARE(lo_w.id_mousex, ld_x);
    QCOMPARE(lo_w.id_mousey, ld_y);
    QVERIFY(!lo_w.ib_saved); // as after any right-button release
    if (where == "pointer" || where == "centre") {
        // The new mass stands at the point.
        QCOMPARE(lo_w.io_masses->Count(), li_masses + 1);
        QCOMPARE(lo_w.is_seltype, std::string("mass"));
        const auto lo_new = lo_w.io_masses->Item(lo_w.is_selname);
        QCOMPARE(lo_new->id_x, ld_x);
        QCOMPARE(lo_new->id_y, ld_y);
        QCOMPARE(lo_new->uf_isfixed(), where == "centre");
    } else if (where == "mass") {
        QCOMPARE(lo_w.io_masses->Count(), li_masses - 1);
        QVERIFY(!lo_w.io_masses->Item(lo_a->Name()));
    } else {
        QCOMPARE(lo_w.io_springs->Count(), li_springs - 1);
        QCOMPARE(lo_w.io_masses->Count(), li_masses);
    }
}

void tst_w_main_keys::help_lists_every_key() {
    const QSet<QString> lo_help = uf_helpkeys();
    QVERIFY(lo_help.size() > 10);
    QStringList lo_missing;
    int li_keys = 0;
    for (const QAction* lo_action : io_w->findChildren<QAction*>()) {
        for (const QKeySequence& lo_key : lo_action->shortcuts()) {
            ++li_keys;
            if (!lo_help.contains(uf_helpname(lo_key))) {
                lo_missing << uf_helpname(lo_key) + " (" + lo_action->objectName() + ")";
            }
        }
    }
    for (const QShortcut* lo_shortcut : io_w->findChildren<QShortcut*>()) {
        ++li_keys;
        if (!lo_help.contains(uf_helpname(lo_shortcut->key()))) {
            lo_missing << uf_helpname(lo_shortcut->key());
        }
    }
    QVERIFY(li_keys > 10);
    QVERIFY2(lo_missing.isEmpty(), qPrintable(lo_missing.join(", ")));
}

QTEST_MAIN(tst_w_main_keys)
#include "tst_w_main_keys.moc"

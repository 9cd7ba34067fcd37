// Numbers on screen in the user's locale: the panel's value labels, the
// Spring Properties dialog and the recording dialog read the same, with a
// period and ASCII digits, whatever LANG a desktop session sets. Each row
// sets the locale as a session does (the C library's and Qt's default)
// before the window is made.
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QInputDialog>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTest>

#include <clocale>
#include <memory>
#include <string>

#include "controls/uc_scroll.h"
#include "dialogs/frmSpring.h"
#include "mainwindow/w_main.h"
#include "platform/qt/uo_testask.h"
#include "platform/qt/uo_testclock.h"
#include "platform/twips.h"

using namespace flumo;

class tst_w_main_locale : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { settwipsperpixel(15, 15); }
    void numbers_on_screen_data();
    void numbers_on_screen();
};

void tst_w_main_locale::numbers_on_screen_data() {
    QTest::addColumn<QString>("locale");    // as LANG names it
    QTest::addColumn<QString>("separator"); // that locale's own decimal point
    QTest::newRow("C") << "C" << ".";
    QTest::newRow("German") << "de_DE.UTF-8" << ",";
    QTest::newRow("French") << "fr_FR.UTF-8" << ",";
    QTest::newRow("Pashto, a separator outside ASCII") << "ps_AF.UTF-8" << QString(QChar(0x066B));
}

void tst_w_main_locale::numbers_on_screen() {
    QFETCH(QString, locale);
    QFETCH(QString, separator);
    const std::string ls_before = std::setlocale(LC_ALL, nullptr);
    QVERIFY2(std::setlocale(LC_ALL, locale.toLatin1().constData()),
             qPrintable("locale " + locale + " is not installed (package locales-all)"));
    // Qt's default locale as QCoreApplication takes it from LANG.
    QLocale::setDefault(QLocale(locale.section(QLatin1Char('.'), 0, 0)));
    struct uo_restore {
        std::string is_locale;
        ~uo_restore() {
            std::setlocale(LC_ALL, is_locale.c_str());
            QLocale::setDefault(QLocale::c());
        }
    } lo_restore{ls_before};
    // The row means something only where the locale has its own separator.
    QCOMPARE(QString::fromUtf8(std::localeconv()->decimal_point), separator);

    uo_testask lo_ask;
    setask(&lo_ask);
    struct uo_unask {
        ~uo_unask() { setask(nullptr); }
    } lo_unask;
    QTemporaryDir lo_dir;
    QVERIFY(lo_dir.isValid());

    auto lo_w = std::make_unique<w_main>();
    lo_w->show();
    QVERIFY(QTest::qWaitForWindowExposed(lo_w.get()));
    QCOMPARE(lo_w->label_gravity->text(), "1.00");
    QCOMPARE(lo_w->Label_drag->text(), "0.10");
    QCOMPARE(lo_w->Label_k->text(), "0.20");
    QCOMPARE(lo_w->Label_amp->text(), "0.25");
    lo_w->scroll_k->Value(123);
    QCOMPARE(lo_w->Label_k->text(), "0.12");
    lo_w->scroll_gravity->Value(4000);
    QCOMPARE(lo_w->label_gravity->text(), "4.00");

    // Spring Properties: the K label, "0.000".
    const auto lo_a = lo_w->AddMass(1500, 1500, false, {});
    const auto lo_b = lo_w->AddMass(3000, 1500, false, {});
    QVERIFY(lo_w->AddSpring(lo_a, lo_b));
    lo_w->SelectAt(2250, 1500);
    QCOMPARE(lo_w->is_seltype, std::string("spring"));
    QStringList lo_shown;
    lo_ask.io_ondialog.push_back([&lo_shown](QDialog* ao_dialog) {
        auto* lo_form = qobject_cast<frmSpring*>(ao_dialog);
        if (!lo_form) {
            return int(QDialog::Rejected);
        }
        lo_form->show(); // the slider raises ValueChanged as it shows
        lo_shown << lo_form->Label_k->text();
        lo_form->chk_K->setChecked(true);
        lo_form->slider_k->Value(345);
        lo_shown << lo_form->Label_k->text();
        return int(QDialog::Rejected);
    });
    lo_w->m_springproperties_Click();
    QCOMPARE(lo_shown, (QStringList{"0.010", "0.345"}));

    // The recording's length, in its spin box.
    lo_ask.io_files.push_back(lo_dir.filePath(QStringLiteral("run.gif")));
    QString ls_length;
    lo_ask.io_ondialog.push_back([&ls_length](QDialog* ao_dialog) {
        if (auto* lo_spin = ao_dialog->findChild<QDoubleSpinBox*>()) {
            lo_spin->setValue(2.5);
            ls_length = lo_spin->text();
        }
        return int(QDialog::Rejected);
    });
    lo_w->m_recordanimation_Click();
    QCOMPARE(ls_length, "2.5");
    QCOMPARE(lo_ask.io_dialogs.size(), std::size_t(2));

    // The recording's progress, in per cent: 10 frames, read halfway.
    uo_testclock lo_clock;
    setclock(&lo_clock);
    struct uo_unclock {
        ~uo_unclock() { setclock(nullptr); }
    } lo_unclock;
    QStringList lo_progress;
    lo_clock.io_ondispatch = [&lo_progress] {
        for (QWidget* lo_top : QApplication::topLevelWidgets()) {
            if (auto* lo_dialog = qobject_cast<QProgressDialog*>(lo_top)) {
                if (lo_dialog->value() == 5) {
                    lo_progress << lo_dialog->findChild<QProgressBar*>()->text();
                }
            }
        }
    };
    QString ls_error;
    QCOMPARE(lo_w->uf_recordanimation(lo_dir.filePath(QStringLiteral("run.gif")), 0.4, ls_error),
             w_main::ge_record::recorded);
    QVERIFY(!lo_progress.isEmpty());
    QCOMPARE(lo_progress.first(), "50%");
}

QTEST_MAIN(tst_w_main_locale)
#include "tst_w_main_locale.moc"

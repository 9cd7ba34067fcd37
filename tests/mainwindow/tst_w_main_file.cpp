// The main window's World file commands: SaveWorld and LoadWorld on real
// files, the Load and Save commands with their choosers and save question,
// and the failures a save must never hide.
#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

#include "controls/uc_scroll.h"
#include "mainwindow/w_main.h"
#include "platform/numformat.h"
#include "platform/qt/uo_testask.h"
#include "scriptask.h"
#include "platform/twips.h"

using namespace flumo;

namespace {

const QString gs_filters = QStringLiteral("Flumo! Files (*.flm);;All files (*)");
const QString gs_question = QStringLiteral("Do you wish to save this World?");

const QByteArray gs_example = "\"Flumo! 1.2.1\"\r\n"
                              ".2,1,0,.25,.1,1,1,0,0\r\n"
                              "#TRUE#,#TRUE#,#FALSE#\r\n"
                              "\"mass\"\r\n"
                              "\" 0\",1200,960,0,0,#FALSE#\r\n"
                              "\"mass\"\r\n"
                              "\" 1\",2400,960,0,0,#TRUE#\r\n"
                              "\"spring\"\r\n"
                              "\" 0\",\" 0\",\" 1\",1200,#FALSE#,0\r\n"
                              "\"...\"\r\n";
const QByteArray gs_head = "\"Flumo! 1.2.1\"\r\n.2,1,0,.25,.1,1,1,0,0\r\n#TRUE#,#TRUE#,#FALSE#\r\n";

QByteArray uf_read(const QString& as_path) {
    QFile lo_file(as_path);
    return lo_file.open(QIODevice::ReadOnly) ? lo_file.readAll() : QByteArray("<missing>");
}

void write(const QString& as_path, const QByteArray& as_bytes) {
    QFile lo_file(as_path);
    QVERIFY(lo_file.open(QIODevice::WriteOnly));
    QCOMPARE(lo_file.write(as_bytes), qint64(as_bytes.size()));
}

// A device that takes no byte.
class uo_refusingdevice : public QIODevice {
  protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64) override {
        setErrorString(QStringLiteral("the medium is full"));
        return -1;
    }
};

// The World's masses and springs, one letter and the names: "m[ 0]s[ 0: 0> 1]".
QString uf_world(const w_main& ao_w) {
    QString ls_out;
    for (const auto& lo_mass : ao_w.io_masses->NewEnum()) {
        ls_out += "m[" + QString::fromStdString(lo_mass->Name()) + "]";
    }
    for (const auto& lo_spring : ao_w.io_springs->NewEnum()) {
        std::string ls_1, ls_2;
        lo_spring->uf_getmasses(ls_1, ls_2);
        ls_out += QString::fromStdString("s[" + lo_spring->Name() + ":" + ls_1 + ">" + ls_2 + "]");
    }
    return ls_out;
}

} // namespace

class tst_w_main_file : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<w_main> io_w;
    uo_scriptask io_ask;
    QTemporaryDir io_dir;

    QString uf_path(const QString& as_name) const { return io_dir.filePath(as_name); }

    // The worked example's World: a free and a fixed mass and a spring.
    void buildexample() {
        const auto lo_m0 = io_w->AddMass(1200, 960, false, "");
        const auto lo_m1 = io_w->AddMass(2400, 960, true, "");
        QVERIFY(lo_m0 && lo_m1);
        QVERIFY(io_w->AddSpring(lo_m0, lo_m1));
    }

    // Opens a file through the Load command, the World being saved or empty.
    void open(const QString& as_path) {
        io_ask.io_files = {as_path};
        io_w->m_load_Click();
    }

  private slots:
    void initTestCase() {
        settwipsperpixel(15, 15);
        QVERIFY(io_dir.isValid());
    }
    void init() {
        io_ask = uo_scriptask();
        setask(&io_ask);
        io_w = std::make_unique<w_main>();
    }
    void cleanup() {
        io_w.reset();
        setask(nullptr);
    }

    // ---- the writer --------------------------------------------------------------
    void saveWritesTheWorkedExample() {
        buildexample();
        QVERIFY(!io_w->ib_saved);
        const QString ls_path = uf_path("example.flm");
        io_w->SaveWorld(ls_path.toStdString());
        QCOMPARE(uf_read(ls_path), gs_example);
        QVERIFY(io_w->ib_saved);
        QVERIFY(io_w->is_filename.empty()); // SaveWorld never sets it
        QVERIFY(io_ask.io_calls.isEmpty());
    }

    void saveReplacesTheWholeFile() {
        const QString ls_path = uf_path("replace.flm");
        write(ls_path, QByteArray(4000, 'x'));
        io_w->SaveWorld(ls_path.toStdString());
        QCOMPARE(uf_read(ls_path), gs_head + "\"...\"\r\n");
    }

    // What SaveWorld reads from the window: settings, the gravity check mark,
    // velocities, muscles and the spring's start length.
    void saveWritesTheWindowsState() {
        io_w->scroll_k->Value(125);
        io_w->scroll_gravity->Value(4000);
        io_w->scroll_amp->Value(1000);
        io_w->scroll_drag->Value(0);
        io_w->id_phase = 1.5;
        io_w->ii_direction = -1;
        io_w->m_gravityactsdown_Click();
        io_w->m_autoreverse_Click();
        const auto lo_m0 = io_w->AddMass(300, 400.5, false, "");
        const auto lo_m1 = io_w->AddMass(700, 400.5, false, "");
        lo_m0->id_velX = -0.75;
        lo_m1->id_velY = 1.25e-7;
        const auto lo_spring = io_w->AddSpring(lo_m1, lo_m0);
        lo_spring->id_startlength = 350.25;
        lo_spring->uf_setphase(2.5, true);
        const QString ls_path = uf_path("state.flm");
        io_w->SaveWorld(ls_path.toStdString());
        QCOMPARE(uf_read(ls_path), QByteArray("\"Flumo! 1.2.1\"\r\n"
                                              ".125,4,1.5,1,0,-1,-1,0,0\r\n"
                                              "#FALSE#,#FALSE#,#FALSE#\r\n"
                                              "\"mass\"\r\n"
                                              "\" 0\",300,400.5,-.75,0,#FALSE#\r\n"
                                              "\"mass\"\r\n"
                                              "\" 1\",700,400.5,0,1.25E-07,#FALSE#\r\n"
                                              "\"spring\"\r\n"
                                              "\" 0\",\" 1\",\" 0\",350.25,#TRUE#,2.5\r\n"
                                              "\"...\"\r\n"));
    }

    // ---- the reader ----------------------------------------------------------------
    void loadBuildsTheWorld() {
        const QString ls_path = uf_path("load.flm");
        write(ls_path, gs_example);
        open(ls_path);
        QCOMPARE(io_w->is_filename, ls_path.toStdString());
        QCOMPARE(uf_world(*io_w), QString("m[ 0]m[ 1]s[ 0: 0> 1]"));
        const auto lo_m1 = io_w->io_masses->Item(" 1");
        double ld_x = 0, ld_y = 0;
        lo_m1->uf_getpos(ld_x, ld_y);
        QCOMPARE(ld_x, 2400.0);
        QCOMPARE(ld_y, 960.0);
        QVERIFY(lo_m1->uf_isfixed());
        QVERIFY(!io_w->io_masses->Item(" 0")->uf_isfixed());
        QVERIFY(io_w->io_canvas.uf_findcircle("m1") >= 0);
        QVERIFY(io_w->io_canvas.uf_findline("s0") >= 0);
        QVERIFY(!io_w->ib_saved); // the sliders' handlers mark it changed
        QVERIFY(io_w->m_save->isEnabled());
        QCOMPARE(io_ask.io_calls, QStringList{"open|Open Flumo! World|" + gs_filters + "|"});

        // Saved again, it is the same file.
        const QString ls_again = uf_path("again.flm");
        io_w->SaveWorld(ls_again.toStdString());
        QCOMPARE(uf_read(ls_again), gs_example);
    }

    // Springs get fresh keys in file order, the common K and their rest
    // length from the loaded centres; only muscles take the phase read.
    void loadedSprings() {
        const QString ls_path = uf_path("springs.flm");
        write(ls_path, gs_head + "\"mass\"\r\n\" 0\",1000,1000,1.5,-2.25,#FALSE#\r\n"
                                 "\"mass\"\r\n\" 1\",1300,1400,0,0,#FALSE#\r\n"
                                 "\"spring\"\r\n\" 4\",\" 0\",\" 1\",900,#TRUE#,1.25\r\n"
                                 "\"spring\"\r\n\" 9\",\" 1\",\" 0\",800,#FALSE#,2.5\r\n"
                                 "\"spring\"\r\n\" 2\",\" 0\",\" 1\",700,#TRUE#,-.5\r\n"
                                 "\"...\"\r\n");
        open(ls_path);
        QCOMPARE(uf_world(*io_w), QString("m[ 0]m[ 1]s[ 0: 0> 1]s[ 1: 1> 0]s[ 2: 0> 1]"));
        const auto lo_m0 = io_w->io_masses->Item(" 0");
        QCOMPARE(lo_m0->id_velX, 1.5);
        QCOMPARE(lo_m0->id_velY, -2.25);
        const auto lo_muscle = io_w->io_springs->Item(" 0");
        const auto lo_plain = io_w->io_springs->Item(" 1");
        QVERIFY(lo_muscle->uf_ismuscle());
        QCOMPARE(lo_muscle->uf_getphase(), 1.25);
        QCOMPARE(lo_muscle->id_startlength, 900.0);
        QVERIFY(!lo_plain->uf_ismuscle());
        QCOMPARE(lo_plain->uf_getphase(), 0.0);
        QCOMPARE(lo_plain->id_startlength, 800.0);
        QCOMPARE(lo_plain->uf_getfreelength(), 500.0); // 300-400-500 triangle: not 800
        QCOMPARE(lo_plain->uf_getK(), 0.2);
        QVERIFY(!lo_plain->uf_getfixedK());

        // write -> read -> write: the second file equals the first.
        const QString ls_first = uf_path("first.flm"), ls_second = uf_path("second.flm");
        io_w->SaveWorld(ls_first.toStdString());
        io_w->ib_saved = true;
        open(ls_first);
        io_w->SaveWorld(ls_second.toStdString());
        QCOMPARE(uf_read(ls_second), uf_read(ls_first));
        QVERIFY(uf_read(ls_first).contains("\" 1\",\" 1\",\" 0\",800,#FALSE#,0\r\n"));
    }

    // Names are bytes: whatever a file holds in a name comes back.
    void namesComeBackUnchanged() {
        const QByteArray ls_bytes =
            gs_head + "\"mass\"\r\n\"  caf\xe9, \xff\",100,200,0,0,#FALSE#\r\n"
                      "\"mass\"\r\nq\"uote,300,400,0,0,#FALSE#\r\n"
                      "\"spring\"\r\n\" 0\",q\"uote,\"  caf\xe9, \xff\",200,#FALSE#,0\r\n"
                      "\"...\"\r\n";
        const QString ls_path = uf_path("names.flm");
        write(ls_path, ls_bytes);
        open(ls_path);
        QCOMPARE(io_w->io_masses->Count(), 2);
        QVERIFY(io_w->io_masses->Item("  caf\xe9, \xff"));
        QVERIFY(io_w->io_masses->Item("q\"uote"));
        QCOMPARE(io_w->io_springs->Count(), 1);
        const QString ls_saved = uf_path("names2.flm");
        io_w->SaveWorld(ls_saved.toStdString());
        QCOMPARE(uf_read(ls_saved), ls_bytes);
    }

    // The reader's edge cases, each a small file opened with the Load command.
    void loadEdgeCases_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("world");
        QTest::addColumn<QString>("message"); // "invalid": "Invalid file format!", World cleared;
                                              // "partial": only part read, name forgotten
        QTest::addColumn<QString>("settings"); // K G phase drag amp direction sign, after
        QTest::addColumn<bool>("gravitydown");
        const QByteArray ls_m0 = "\"mass\"\r\n\" 0\",1200,960,0,0,#FALSE#\r\n";
        const QByteArray ls_m1 = "\"mass\"\r\n\" 1\",2400,960,0,0,#TRUE#\r\n";
        const QByteArray ls_s = "\"spring\"\r\n\" 0\",\" 0\",\" 1\",1200,#FALSE#,0\r\n";
        const QByteArray ls_end = "\"...\"\r\n";
        const QString ls_defaults = ".2 1 0 .1 .25 1 1";
        QTest::newRow("sliders clamp and round")
            << QByteArray("\"Flumo! 1.2.1\"\r\n.7,-1,12.5,.2345,1.5,-1,-1,0,0\r\n"
                          "#FALSE#,#FALSE#,#FALSE#\r\n") +
                   ls_end
            << "" << "" << ".5 0 12.5 1 .234 -1 -1" << false;
        QTest::newRow("head lines only") << gs_head + ls_end << "" << "" << ls_defaults << true;
        QTest::newRow("empty file") << QByteArray() << "" << "" << ls_defaults << false;
        QTest::newRow("no end marker") << gs_head + ls_m0 + ls_m1 + ls_s << "m[ 0]m[ 1]s[ 0: 0> 1]"
                                       << "" << ls_defaults << true;
        QTest::newRow("empty line ends the load")
            << gs_head + ls_m0 + "\r\n" + ls_m1 + ls_end << "m[ 0]" << "" << ls_defaults << true;
        QTest::newRow("another title")
            << "\"Other 7.0.0\"\r\n.2,1,0,.25,.1,1,1,0,0\r\n#TRUE#,#TRUE#,#FALSE#\r\n" + ls_m0 +
                   ls_end
            << "m[ 0]" << "" << ls_defaults << true;
        QTest::newRow("Mass") << gs_head + ls_m0 + "\"Mass\"\r\n\" 1\",2400,960,0,0,#TRUE#\r\n" +
                                     ls_end
                              << "" << "invalid" << ls_defaults << true;
        QTest::newRow("spring to a missing mass")
            << gs_head + ls_m0 + ls_m1 + ls_s +
                   "\"spring\"\r\n\" 1\",\" 0\",\" 7\",9,#FALSE#,0\r\n" + ls_s + ls_end
            << "m[ 0]m[ 1]s[ 0: 0> 1]" << "partial" << ls_defaults << true;
        QTest::newRow("repeated mass name") << gs_head + ls_m0 + ls_m1 + ls_m0 + ls_s + ls_end
                                            << "m[ 0]m[ 1]" << "partial" << ls_defaults << true;
        // A nameless mass gets the collection's next key, which a spring may
        // name; a later mass under that key is a name used twice.
        QTest::newRow("nameless mass gets a fresh key")
            << gs_head + ls_m0 + "\"mass\"\r\n\"\",2400,960,0,0,#TRUE#\r\n" + ls_s + ls_end
            << "m[ 0]m[ 1]s[ 0: 0> 1]" << "" << ls_defaults << true;
        QTest::newRow("a fresh key taken by a later name")
            << gs_head + ls_m0 + "\"mass\"\r\n\"\",2400,960,0,0,#TRUE#\r\n" + ls_m1 + ls_s +
                   ls_end
            << "m[ 0]m[ 1]" << "partial" << ls_defaults << true;
        QTest::newRow("names sharing a canvas object")
            << gs_head + ls_m0 + "\"mass\"\r\n\"0\",5,5,0,0,#FALSE#\r\n" + ls_m1 + ls_end << "m[ 0]"
            << "partial" << ls_defaults << true;
        QTest::newRow("ends after the title")
            << QByteArray("\"Flumo! 1.2.1\"\r\n") << "" << "invalid" << ls_defaults << true;
        QTest::newRow("ends after the settings")
            << QByteArray("\"Flumo! 1.2.1\"\r\n.3,1,0,.25,.1,1,1,0,0\r\n") << "" << "invalid"
            << ls_defaults << true; // cleared: the defaults again
        QTest::newRow("ends after the flags") << gs_head << "" << "invalid" << ls_defaults << true;
        QTest::newRow("huge coordinate is invalid")
            << gs_head + ls_m0 + "\"mass\"\r\n\" 1\",2E+154,960,0,0,#TRUE#\r\n" + ls_s + ls_end << ""
            << "invalid" << ls_defaults << true;
        QTest::newRow("huge muscle phase is invalid")
            << gs_head + ls_m0 + ls_m1 + "\"spring\"\r\n\" 0\",\" 0\",\" 1\",1200,#TRUE#,1E+308\r\n" +
                   ls_end
            << "" << "invalid" << ls_defaults << true;
        QTest::newRow("file cut inside a record")
            << gs_head + ls_m0 + "\"mass\"\r\n\" 1\",2400," << "m[ 0]" << "partial" << ls_defaults
            << true;
        QTest::newRow("overflowing K is not read")
            << QByteArray("\"Flumo! 1.2.1\"\r\n1E+400\r\n#TRUE#,#FALSE#,#FALSE#\r\n") + ls_end << ""
            << "" << ls_defaults << false;
        QTest::newRow("infinite position is invalid")
            << gs_head + ls_m0 + "\"mass\"\r\n\" 1\",-inf,960,0,0,#TRUE#\r\n" + ls_s + ls_end
            << "" << "invalid" << ls_defaults << true;
        QTest::newRow("overflowing velocity is invalid")
            << gs_head + ls_m0 + "\"mass\"\r\n\" 1\",5,960,1E+999,0,#TRUE#\r\n" + ls_end << ""
            << "invalid" << ls_defaults << true;
    }
    void loadEdgeCases() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, world);
        QFETCH(QString, message);
        QFETCH(QString, settings);
        QFETCH(bool, gravitydown);
        const QString ls_path = uf_path("edge.flm");
        write(ls_path, bytes);
        // The message comes while the World is still there; it is cleared after.
        int li_massesatmessage = -1;
        io_ask.io_onmessage = [&] { li_massesatmessage = io_w->io_masses->Count(); };
        open(ls_path);

        QStringList lo_expected{"open|Open Flumo! World|" + gs_filters + "|"};
        if (message == "invalid") {
            lo_expected << "message|Invalid file format!|Flumo! Error|ok|";
        }
        QStringList lo_calls = io_ask.io_calls;
        if (message == "partial") {
            QCOMPARE(lo_calls.size(), 2);
            const QStringList lo_parts = lo_calls[1].split('|');
            QVERIFY2(lo_parts[1].startsWith("Only part of this World could be read: ") &&
                         lo_parts[1].endsWith(". The rest of the file was not loaded."),
                     qPrintable(lo_parts[1]));
            QCOMPARE(lo_parts.mid(2), (QStringList{"Flumo! Error", "ok", "!"}));
            lo_calls.removeLast();
        }
        QCOMPARE(lo_calls, lo_expected);
        QCOMPARE(uf_world(*io_w), world);
        QCOMPARE(io_w->is_filename, message.isEmpty() ? ls_path.toStdString() : std::string());
        if (message == "invalid" && bytes.contains("\"Mass\"")) {
            QCOMPARE(li_massesatmessage, 1);
        }
        const auto lf_num = [](double ad) {
            QString ls = QString::number(ad, 'g', 15);
            return ls.startsWith("0.") ? ls.mid(1) : ls;
        };
        QCOMPARE(
            QStringList({lf_num(io_w->id_k), lf_num(io_w->id_gravity), lf_num(io_w->id_phase),
                         lf_num(io_w->id_drag), lf_num(io_w->id_amp),
                         QString::number(io_w->ii_direction), QString::number(io_w->ii_gravity)})
                .join(' '),
            settings);
        QCOMPARE(io_w->m_gravityactsdown->isChecked(), gravitydown);
        QCOMPARE(io_w->Label_k->text(), QString::fromStdString(uf_format(io_w->id_k, "#0.00")));
        QCOMPARE(io_w->Label_amp->text(), QString::fromStdString(uf_format(io_w->id_amp, "#0.00")));
        QCOMPARE(io_w->scroll_k->Value(), std::int16_t(std::lround(io_w->id_k * 1000)));
        QVERIFY(!io_w->ib_saved);
    }

    // A file that is not there: the World is cleared, the name kept, and
    // nothing is said.
    void loadMissingFile() {
        io_w->scroll_k->Value(400);
        io_w->m_autoreverse_Click(); // off
        const QString ls_path = uf_path("nowhere/none.flm");
        open(ls_path);
        QCOMPARE(io_w->is_filename, ls_path.toStdString());
        QCOMPARE(io_w->io_masses->Count(), 0);
        QCOMPARE(io_w->id_k, 0.2);
        QVERIFY(io_w->ib_autoreverse); // ClearWorld's default, kept by the reader
        QVERIFY(!io_w->m_gravityactsdown->isChecked());
        QCOMPARE(io_ask.io_calls.size(), 1);
    }

    // ---- the choosers -----------------------------------------------------------------
    void saveChooser() {
        buildexample();
        io_w->is_filename = "/somewhere/loaded.flm";
        io_w->m_save_Click(); // cancelled
        QCOMPARE(io_ask.io_calls,
                 QStringList{"save|Save Flumo! World|" + gs_filters + "|/somewhere/loaded.flm"});
        QVERIFY(!io_w->ib_saved);

        const QString ls_path = uf_path("chosen.flm");
        io_ask.io_calls.clear();
        io_ask.io_files = {ls_path};
        io_w->m_save_Click();
        QCOMPARE(uf_read(ls_path), gs_example);
        QVERIFY(io_w->ib_saved);
        QCOMPARE(io_w->is_filename, std::string("/somewhere/loaded.flm")); // never changed by Save
        QCOMPARE(io_ask.io_calls.size(), 1);
    }

    void saveChooserStartsEmptyWithoutFileName() {
        buildexample();
        io_w->m_save_Click();
        QCOMPARE(io_ask.io_calls, QStringList{"save|Save Flumo! World|" + gs_filters + "|"});
    }

    // The save chooser adds the extension itself (and asks about replacing
    // the file it names); the program writes exactly the path it gives.
    void defaultExtension() {
        buildexample();
        const QString ls_bare = uf_path("bare");
        write(ls_bare + ".flm", "old");
        io_ask.io_files = {ls_bare + ".flm"};
        io_w->m_save_Click();
        QCOMPARE(io_ask.io_suffixes, QStringList{"flm"});
        QCOMPARE(io_ask.io_calls.size(), 1); // no question of the program's own
        QCOMPARE(uf_read(ls_bare + ".flm"), gs_example);

        // A name the user insisted on without an extension is taken as given.
        io_ask.io_files = {ls_bare};
        io_w->m_save_Click();
        QCOMPARE(uf_read(ls_bare), gs_example);
        QCOMPARE(io_ask.io_calls.size(), 2);

        // Open: a typed name without extension that does not exist as typed.
        QVERIFY(QFile::remove(ls_bare));
        io_w->ib_saved = true;
        io_ask.io_calls.clear();
        open(ls_bare);
        QCOMPARE(io_w->is_filename, (ls_bare + ".flm").toStdString());
        QCOMPARE(io_w->io_masses->Count(), 2);
    }

    // The Load command's save question, answered each way.
    void loadQuestion_data() {
        QTest::addColumn<bool>("masses");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<QList<ge_answer>>("answers");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<int>("massesafter");
        const QString ls_ask = "message|" + gs_question + "|Flumo!|yesnocancel|!";
        const QString ls_save = "save|Save Flumo! World|" + gs_filters + "|";
        const QString ls_open = "open|Open Flumo! World|" + gs_filters + "|";
        QTest::newRow("empty World: no question")
            << false << false << QList<ge_answer>{} << QStringList{} << QStringList{ls_open} << 0;
        QTest::newRow("saved World: no question")
            << true << true << QList<ge_answer>{} << QStringList{} << QStringList{ls_open} << 2;
        QTest::newRow("No, open cancelled: unchanged")
            << true << false << QList<ge_answer>{ge_answer::no} << QStringList{}
            << QStringList{ls_ask, ls_open} << 2;
        QTest::newRow("Cancel: stop") << true << false << QList<ge_answer>{ge_answer::cancel}
                                      << QStringList{} << QStringList{ls_ask} << 2;
        QTest::newRow("Yes, save cancelled: stop, World kept")
            << true << false << QList<ge_answer>{ge_answer::yes} << QStringList{}
            << QStringList{ls_ask, ls_save} << 2;
        QTest::newRow("question closed without a button: stop")
            << true << false << QList<ge_answer>{} << QStringList{} << QStringList{ls_ask} << 2;
        QTest::newRow("Yes, saved: cleared, open follows")
            << true << false << QList<ge_answer>{ge_answer::yes} << QStringList{"SAVE"}
            << QStringList{ls_ask, ls_save, ls_open} << 0;
        QTest::newRow("Yes, save failed: stop, World kept")
            << true << false << QList<ge_answer>{ge_answer::yes} << QStringList{"FAIL"}
            << QStringList{ls_ask, ls_save, "FAILMESSAGE"} << 2;
    }
    void loadQuestion() {
        QFETCH(bool, masses);
        QFETCH(bool, saved);
        QFETCH(QList<ge_answer>, answers);
        QFETCH(QStringList, files);
        QFETCH(QStringList, calls);
        QFETCH(int, massesafter);
        if (masses) {
            buildexample();
        }
        io_w->ib_saved = saved;
        const QString ls_target = uf_path("question.flm");
        QFile::remove(ls_target);
        const QString ls_failing = uf_path("afile/inside.flm");
        write(uf_path("afile"), "a file, not a folder");
        for (QString& ls_file : files) {
            ls_file = ls_file == "SAVE" ? ls_target : ls_failing;
        }
        io_ask.io_answers.assign(answers.begin(), answers.end());
        io_ask.io_files.assign(files.begin(), files.end());
        io_w->m_load_Click();
        QStringList lo_calls = io_ask.io_calls;
        if (calls.contains("FAILMESSAGE")) {
            QCOMPARE(lo_calls.size(), 3);
            QVERIFY(lo_calls[2].startsWith("message|The World could not be saved to"));
            lo_calls[2] = "FAILMESSAGE";
        }
        QCOMPARE(lo_calls, calls);
        QCOMPARE(io_w->io_masses->Count(), massesafter);
        QCOMPARE(QFile::exists(ls_target), files.contains(ls_target));
    }

    // ---- saving never hides a failure ---------------------------------------------
    void saveFailureIsReported() {
        buildexample();
        write(uf_path("plainfile"), "in the way");
        const QString ls_path = uf_path("plainfile/world.flm");
        io_w->SaveWorld(ls_path.toStdString());
        QCOMPARE(io_ask.io_calls.size(), 1);
        const QStringList lo_parts = io_ask.io_calls[0].split('|');
        QCOMPARE(lo_parts.size(), 5);
        const QString ls_where =
            "The World could not be saved to \"" + QDir::toNativeSeparators(ls_path) + "\": ";
        QVERIFY2(lo_parts[1].startsWith(ls_where), qPrintable(lo_parts[1]));
        QVERIFY(lo_parts[1].size() > ls_where.size() + 3); // and why
        QCOMPARE(lo_parts[2], QString("Flumo! Error"));
        QCOMPARE(lo_parts[3], QString("ok"));
        QCOMPARE(lo_parts[4], QString("!"));
        QVERIFY(!io_w->ib_saved);
        QCOMPARE(uf_read(uf_path("plainfile")), QByteArray("in the way"));
    }

    // A World the file cannot hold is refused before the old file is touched.
    void unwritableWorldKeepsTheOldFile_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("velocity");
        QTest::addColumn<QString>("why");
        QTest::newRow("infinite velocity")
            << "" << std::numeric_limits<double>::infinity() << "not finite";
        QTest::newRow("NaN velocity")
            << "" << std::numeric_limits<double>::quiet_NaN() << "not finite";
        QTest::newRow("name with quote and comma") << "a\",b" << 0.0 << "double quote";
    }
    void unwritableWorldKeepsTheOldFile() {
        QFETCH(QString, name);
        QFETCH(double, velocity);
        QFETCH(QString, why);
        const auto lo_mass = io_w->AddMass(500, 500, false, name.toStdString());
        QVERIFY(lo_mass);
        lo_mass->id_velX = velocity;
        const QString ls_path = uf_path("precious.flm");
        write(ls_path, gs_example);
        io_w->SaveWorld(ls_path.toStdString());
        QCOMPARE(uf_read(ls_path), gs_example);
        QVERIFY(!io_w->ib_saved);
        QCOMPARE(io_ask.io_calls.size(), 1);
        QVERIFY(io_ask.io_calls[0].contains(why));
        QVERIFY(io_ask.io_calls[0].endsWith("|Flumo! Error|ok|!"));
        QCOMPARE(QDir(io_dir.path()).entryList({"precious*"}, QDir::Files | QDir::Hidden),
                 QStringList{"precious.flm"}); // no temporary left behind
    }

    void refusedWritesAreFailures() {
        buildexample();
        uo_refusingdevice lo_device;
        QVERIFY(lo_device.open(QIODevice::WriteOnly));
        QString ls_error;
        QVERIFY(!io_w->uf_writeworldto(lo_device, ls_error));
        QCOMPARE(ls_error, QString("the medium is full"));

        QBuffer lo_buffer;
        QVERIFY(lo_buffer.open(QIODevice::WriteOnly));
        QVERIFY(io_w->uf_writeworldto(lo_buffer, ls_error));
        QCOMPARE(lo_buffer.data(), gs_example);
    }
};

QTEST_MAIN(tst_w_main_file)
#include "tst_w_main_file.moc"

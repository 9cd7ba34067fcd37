// The main window's World file commands: SaveWorld and LoadWorld on real
// files, the Load and Save commands with their choosers and save question,
// and the failures a save must never hide.
#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>

#include "controls/uc_scroll.h"
#include "mainwindow/w_main.h"
#include "platform/numformat.h"
#include "platform/qt/uo_savefile.h"
#include "worldfile/uo_worlddata.h"
#include "platform/qt/uo_testask.h"
#include "scriptask.h"
#include "worldfiles.h"
#include "platform/twips.h"

using namespace flumo;
using namespace flumo::testfiles;

namespace {

// The recorded chooser calls carry this string between the title and the start name, as in
// "open|Open Flumo! World|<filters>|<start>". It holds no "|", so it adds no fields when such a
// call is split at "|".
const QString gs_filters = QStringLiteral("Flumo! Files (*.flm);;All files (*)");
const QString gs_question = QStringLiteral("Do you wish to save this World?");

// The settings line runs K, gravity, phase, amp, drag, direction, gravity sign, then two zeros. A
// mass record holds name, x, y, two velocities and the fixed flag; a spring record holds key, two
// mass names, start length, muscle flag and phase. Here the spring's 1200 is the distance between
// the centres at x 1200 and 2400. Writer and reader tests both compare against these bytes, so a
// change here moves both.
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
// Title, settings and flags, the three lines that come before the records. The settings equal
// those of a new window, so a load that reads this head shows the same numbers as one that reads
// nothing; tests that must tell the two apart use other values or the gravity mark.
const QByteArray gs_head = "\"Flumo! 1.2.1\"\r\n.2,1,0,.25,.1,1,1,0,0\r\n#TRUE#,#TRUE#,#FALSE#\r\n";

// A device that takes no byte.
class uo_refusingdevice : public QIODevice {
  protected:
    // QIODevice leaves both transfer functions pure virtual, so this one has to exist although the
    // device is opened for writing.
    qint64 readData(char*, qint64) override { return -1; }
    // The error text is set before the failure is returned, because the writer's caller gets its
    // reason from the device's errorString().
    qint64 writeData(const char*, qint64) override {
        setErrorString(QStringLiteral("the medium is full"));
        return -1;
    }
};

// A save file on a disk with ii_room bytes left, behaving as QSaveFile does
// there: writes that fit its 16 KiB buffer succeed and fail only when the
// buffer goes to disk (flush, or the commit's close); larger ones fail at
// once. The commit ignores a failure of the buffer it flushes and puts
// whatever reached the disk in the target's place, reporting success; or,
// with ib_commitfails, the rename fails.
class uo_fulldisk : public uo_savefile {
  public:
    // QSaveFile writes to a temporary beside the target and puts it in place at commit, so the
    // target keeps its old bytes while ii_room is being used up.
    uo_fulldisk(const QString& as_path, qint64 ai_room, bool ab_commitfails)
        : io_file(as_path), ii_room(ai_room), ib_commitfails(ab_commitfails) {}
    bool open() override { return io_file.open(QIODevice::WriteOnly); }
    qint64 write(const char* aa_data, qint64 ai_size) override {
        // The comparison is strict, so the buffer stays below 16384 bytes: with 16000 bytes held,
        // 383 more are buffered, while 384 more force a flush and then go straight to the disk.
        if (io_buffer.size() + ai_size < 16384) {
            io_buffer.append(aa_data, ai_size);
            return ai_size;
        }
        // The new bytes are dropped here and the failure is remembered. Without ib_writefailed a
        // caller that overlooked the -1 could still commit, since io_file itself has seen no
        // error.
        if (!flush()) {
            ib_writefailed = true;
            return -1;
        }
        // A write that fits in part still puts its first bytes on the disk but is reported as -1,
        // not as a short count. The flag is or-ed so that a later write that succeeds cannot clear
        // it.
        const qint64 li_done = todisk(aa_data, ai_size);
        ib_writefailed = ib_writefailed || li_done != ai_size;
        return li_done == ai_size ? ai_size : -1;
    }
    // The result is the one sign of a failed flush: ib_writefailed is not set here, so a commit()
    // after it would put the shortened file in place and return true. A saver must therefore flush
    // and check before it commits.
    bool flush() override {
        // The buffer is emptied whether or not its bytes fit, so a second flush after a failed one
        // has nothing to write and returns true.
        const QByteArray lo_buffer = std::exchange(io_buffer, {});
        return todisk(lo_buffer.constData(), lo_buffer.size()) == lo_buffer.size();
    }
    bool commit() override {
        (void)flush();
        // A failure remembered from write() stops the commit, unlike one in the flush just above.
        // The rename's text replaces is_error only when the rename is what fails; otherwise the
        // text from todisk() stays.
        if (ib_commitfails || ib_writefailed) {
            is_error = ib_commitfails ? QStringLiteral("the rename was refused") : is_error;
            // After this the target stays as it was, and the temporary file goes when io_file is
            // destroyed.
            io_file.cancelWriting();
            return false;
        }
        return io_file.commit();
    }
    void cancelWriting() override { io_file.cancelWriting(); }
    QString errorString() const override { return is_error; }

  private:
    // Returns how many bytes fitted. With 100 bytes of room and 169 asked for, 100 reach the file,
    // the room drops to 0, the error text is set and 100 comes back, which the callers compare
    // with the size. Zero bytes count as a success even on a full disk.
    qint64 todisk(const char* aa_data, qint64 ai_size) {
        const qint64 li_fits = std::min(ai_size, ii_room);
        io_file.write(aa_data, li_fits);
        ii_room -= li_fits;
        if (li_fits < ai_size) {
            is_error = QStringLiteral("No space left on device");
        }
        return li_fits;
    }
    QSaveFile io_file;
    qint64 ii_room;
    bool ib_commitfails;
    bool ib_writefailed = false;
    QByteArray io_buffer;
    QString is_error;
};

// The World's masses and springs, one letter and the names: "m[ 0]s[ 0: 0> 1]".
QString uf_world(const w_main& ao_w) {
    // The collections are walked in their own order, so a comparison with this string checks the
    // order of masses and springs as well as their names.
    QString ls_out;
    for (const auto& lo_mass : ao_w.io_masses->NewEnum()) {
        ls_out += "m[" + QString::fromStdString(lo_mass->Name()) + "]";
    }
    for (const auto& lo_spring : ao_w.io_springs->NewEnum()) {
        // The two ends come back by name and in order, so a spring from " 1" to " 0" gives "1> 0"
        // and differs from its reverse.
        std::string ls_1, ls_2;
        lo_spring->uf_getmasses(ls_1, ls_2);
        ls_out += QString::fromStdString("s[" + lo_spring->Name() + ":" + ls_1 + ">" + ls_2 + "]");
    }
    return ls_out;
}

} // namespace

// Qt Test runs init() and cleanup() around each test and around each row of a data-driven one, so
// window, script and save file maker start fresh. The temporary folder is shared by the whole run:
// a test that depends on a file being absent must remove it first.
class tst_w_main_file : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<w_main> io_w;
    // Stands in for the dialogs. It notes each request as one string with fields parted by "|",
    // and takes its replies from io_files and io_answers, where a reply is used up once given. An
    // empty io_files acts as a cancelled chooser, an empty io_answers as a question closed without
    // a button.
    uo_scriptask io_ask;
    QTemporaryDir io_dir;

    // Only joins the names; the file, and any folder inside as_name, need not exist.
    QString uf_path(const QString& as_name) const { return io_dir.filePath(as_name); }

    // The worked example's World: a free and a fixed mass and a spring.
    void buildexample() {
        // The empty names make the collection hand out the keys " 0" and " 1", which the expected
        // files rely on. A QVERIFY that fails in this helper leaves the helper alone: the calling
        // test is marked failed but runs on.
        const auto lo_m0 = io_w->AddMass(1200, 960, false, "");
        const auto lo_m1 = io_w->AddMass(2400, 960, true, "");
        QVERIFY(lo_m0 && lo_m1);
        QVERIFY(io_w->AddSpring(lo_m0, lo_m1));
    }

    // Opens a file through the Load command, the World being saved or empty.
    void open(const QString& as_path) {
        // Replaces whatever paths were still waiting. With masses in an unsaved World the command
        // would first ask its save question, find no answer and stop before this path is used.
        io_ask.io_files = {as_path};
        io_w->m_load_Click();
    }

  private slots:
    void initTestCase() {
        // At 15 twips to a pixel, which is 96 pixels to the inch, sizes do not depend on the
        // screen of the machine. It is set before init() makes the first window.
        settwipsperpixel(15, 15);
        QVERIFY(io_dir.isValid());
    }
    void init() {
        // A new script also drops io_onmessage, whose lambda in loadEdgeCases() refers to a local
        // variable of a test that has ended.
        io_ask = uo_scriptask();
        // The script is in place before the window is made, so the window has it from its
        // constructor onwards.
        setask(&io_ask);
        io_w = std::make_unique<w_main>();
    }
    void cleanup() {
        // The window goes first, while the script it talks to is still installed.
        io_w.reset();
        setask(nullptr);
        // An empty maker brings back the ordinary save file. It also lets go of the lambda from
        // fullDisk(), which refers to variables of that finished test.
        setsavefilemaker({});
    }

    // ---- the writer --------------------------------------------------------------
    void saveWritesTheWorkedExample() {
        buildexample();
        // Building the World has to mark it changed, or the check for ib_saved after the save
        // would prove nothing.
        QVERIFY(!io_w->ib_saved);
        const QString ls_path = uf_path("example.flm");
        io_w->SaveWorld(ls_path.toStdString());
        QCOMPARE(uf_read(ls_path), gs_example);
        QVERIFY(io_w->ib_saved);
        QVERIFY(io_w->is_filename.empty()); // SaveWorld never sets it
        // A save that succeeds is silent: no message and no chooser.
        QVERIFY(io_ask.io_calls.isEmpty());
    }

    void saveReplacesTheWholeFile() {
        const QString ls_path = uf_path("replace.flm");
        // The old content is far longer than the new, which is 69 bytes for a World without
        // masses. If the file were written over in place, the rest of the x's would still follow
        // the end marker.
        write(ls_path, QByteArray(4000, 'x'));
        io_w->SaveWorld(ls_path.toStdString());
        QCOMPARE(uf_read(ls_path), gs_head + "\"...\"\r\n");
    }

    // What SaveWorld reads from the window: settings, the gravity check mark,
    // velocities, muscles and the spring's start length.
    void saveWritesTheWindowsState() {
        // The sliders count in thousandths: 125 is written as .125, 4000 as 4 and 1000 as 1. Amp
        // and drag get different values, 1 and 0, so swapping them in the settings line would
        // show.
        io_w->scroll_k->Value(125);
        io_w->scroll_gravity->Value(4000);
        io_w->scroll_amp->Value(1000);
        io_w->scroll_drag->Value(0);
        io_w->id_phase = 1.5;
        io_w->ii_direction = -1;
        // Both commands toggle, and both start switched on, so one click each turns the first two
        // flags to #FALSE#. The gravity click also flips the sign, the second -1 in the settings
        // line; the first is ii_direction.
        io_w->m_gravityactsdown_Click();
        io_w->m_autoreverse_Click();
        const auto lo_m0 = io_w->AddMass(300, 400.5, false, "");
        const auto lo_m1 = io_w->AddMass(700, 400.5, false, "");
        lo_m0->id_velX = -0.75;
        // Small enough to need an exponent, which the file spells 1.25E-07 with a capital E and
        // two digits. The other velocity shows a fraction written without its leading zero, -.75.
        lo_m1->id_velY = 1.25e-7;
        // Joined from the second mass to the first, so the record has to keep the direction, \"
        // 1\" before \" 0\".
        const auto lo_spring = io_w->AddSpring(lo_m1, lo_m0);
        // The centres are 400 apart, so 350.25 in the file proves that the start length is written
        // and not the current distance.
        lo_spring->uf_setstartlength(350.25);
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
        // The start is the very text the writer test expects, so the save at the end of this test
        // closes the circle from file to World and back.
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
        // The canvas names its objects by a letter and the key without its blank: mass " 1" is
        // "m1" and spring " 0" is "s0". The search gives a negative number when nothing matches.
        QVERIFY(io_w->io_canvas.uf_findcircle("m1") >= 0);
        QVERIFY(io_w->io_canvas.uf_findline("s0") >= 0);
        QVERIFY(!io_w->ib_saved); // the sliders' handlers mark it changed
        QVERIFY(io_w->m_save->isEnabled());
        // The last field is empty because a new window has no file name for the chooser to start
        // from.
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
        // The file's spring keys 4, 9 and 2 are out of order and have gaps, so they cannot be
        // mistaken for the keys the collection gives: they become " 0", " 1" and " 2" as read.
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
        QCOMPARE(lo_muscle->uf_getstartlength(), 900.0);
        QVERIFY(!lo_plain->uf_ismuscle());
        // The record says 2.5, but the spring is not a muscle, so the phase stays 0.
        QCOMPARE(lo_plain->uf_getphase(), 0.0);
        QCOMPARE(lo_plain->uf_getstartlength(), 800.0);
        QCOMPARE(lo_plain->uf_getfreelength(), 500.0); // 300-400-500 triangle: not 800
        // A spring record has no K of its own; 0.2 is the K of the settings line, and the spring
        // is not marked as having a fixed one.
        QCOMPARE(lo_plain->uf_getK(), 0.2);
        QVERIFY(!lo_plain->uf_getfixedK());

        // write -> read -> write: the second file equals the first.
        const QString ls_first = uf_path("first.flm"), ls_second = uf_path("second.flm");
        io_w->SaveWorld(ls_first.toStdString());
        // The load left the World marked as changed. Without this the next open() would meet the
        // save question and stop there.
        io_w->ib_saved = true;
        open(ls_first);
        io_w->SaveWorld(ls_second.toStdString());
        QCOMPARE(uf_read(ls_second), uf_read(ls_first));
        // The record that came in as key 9 with phase 2.5 goes out as key 1 with phase 0. Two
        // saves alone could agree while both were wrong, so one line is checked literally.
        QVERIFY(uf_read(ls_first).contains("\" 1\",\" 1\",\" 0\",800,#FALSE#,0\r\n"));
    }

    // Names are bytes: whatever a file holds in a name comes back.
    void namesComeBackUnchanged() {
        // The bytes E9 and FF do not form valid UTF-8 here, so a name that passed through a
        // decoded string would come back altered. The first name also has leading blanks and a
        // comma, which its quotes protect; the second has a quote inside and stands without
        // enclosing quotes.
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
        // The spring names its masses by the same odd bytes, so its presence shows that the lookup
        // compares them unchanged too.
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
        // Drag comes before amp here, the reverse of the file, where .25 is amp and .1 is drag.
        const QString ls_defaults = ".2 1 0 .1 .25 1 1";
        // K .7 stops at .5, gravity -1 at 0 and drag 1.5 at 1, while amp .2345 lands on the slider
        // step 234, giving .234. The phase has no slider and passes as 12.5.
        QTest::newRow("sliders clamp and round")
            << QByteArray("\"Flumo! 1.2.1\"\r\n.7,-1,12.5,.2345,1.5,-1,-1,0,0\r\n"
                          "#FALSE#,#FALSE#,#FALSE#\r\n") +
                   ls_end
            << "" << "" << ".5 0 12.5 1 .234 -1 -1" << false;
        QTest::newRow("head lines only") << gs_head + ls_end << "" << "" << ls_defaults << true;
        // Accepted without a message and the name is kept, but the gravity mark ends up off
        // although the numbers are the defaults. A missing file gives the same result.
        QTest::newRow("empty file") << QByteArray() << "" << "" << ls_defaults << false;
        // The file may simply end between two records; that counts as a complete World.
        QTest::newRow("no end marker") << gs_head + ls_m0 + ls_m1 + ls_s << "m[ 0]m[ 1]s[ 0: 0> 1]"
                                       << "" << ls_defaults << true;
        // The masses after the empty line are not read, yet nothing is reported and the file name
        // is kept, as if the end marker stood there.
        QTest::newRow("empty line ends the load")
            << gs_head + ls_m0 + "\r\n" + ls_m1 + ls_end << "m[ 0]" << "" << ls_defaults << true;
        // The text of the title line is not compared, so the rest is read as usual.
        QTest::newRow("another title")
            << "\"Other 7.0.0\"\r\n.2,1,0,.25,.1,1,1,0,0\r\n#TRUE#,#TRUE#,#FALSE#\r\n" + ls_m0 +
                   ls_end
            << "m[ 0]" << "" << ls_defaults << true;
        // Record kinds are matched with their case. An unknown kind is invalid, not partial, so
        // the good mass before it is cleared as well.
        QTest::newRow("Mass") << gs_head + ls_m0 + "\"Mass\"\r\n\" 1\",2400,960,0,0,#TRUE#\r\n" +
                                     ls_end
                              << "" << "invalid" << ls_defaults << true;
        // Reading stops at the bad spring. The good spring placed after it would show up as a
        // second one if the reader went on.
        QTest::newRow("spring to a missing mass")
            << gs_head + ls_m0 + ls_m1 + ls_s +
                   "\"spring\"\r\n\" 1\",\" 0\",\" 7\",9,#FALSE#,0\r\n" + ls_s + ls_end
            << "m[ 0]m[ 1]s[ 0: 0> 1]" << "partial" << ls_defaults << true;
        // The third mass repeats \" 0\" and ends the reading, so the valid spring after it is
        // missing from the result.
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
        // \"0\" and \" 0\" are different keys in the collection but would both be drawn as \"m0\",
        // so the second one stops the load.
        QTest::newRow("names sharing a canvas object")
            << gs_head + ls_m0 + "\"mass\"\r\n\"0\",5,5,0,0,#FALSE#\r\n" + ls_m1 + ls_end << "m[ 0]"
            << "partial" << ls_defaults << true;
        // A file that ends inside the head is invalid, unlike one with no bytes at all. The World
        // is cleared, which leaves the gravity mark on, where the empty file leaves it off.
        QTest::newRow("ends after the title")
            << QByteArray("\"Flumo! 1.2.1\"\r\n") << "" << "invalid" << ls_defaults << true;
        QTest::newRow("ends after the settings")
            << QByteArray("\"Flumo! 1.2.1\"\r\n.3,1,0,.25,.1,1,1,0,0\r\n") << "" << "invalid"
            << ls_defaults << true; // cleared: the defaults again
        QTest::newRow("ends after the flags") << gs_head << "" << "invalid" << ls_defaults << true;
        // 2E+154 is itself a finite number, but its square, 4E+308, is above the largest double,
        // about 1.8E+308. Being finite is therefore not enough for a coordinate to be taken.
        QTest::newRow("huge coordinate is invalid")
            << gs_head + ls_m0 + "\"mass\"\r\n\" 1\",2E+154,960,0,0,#TRUE#\r\n" + ls_s + ls_end << ""
            << "invalid" << ls_defaults << true;
        QTest::newRow("huge muscle phase is invalid")
            << gs_head + ls_m0 + ls_m1 + "\"spring\"\r\n\" 0\",\" 0\",\" 1\",1200,#TRUE#,1E+308\r\n" +
                   ls_end
            << "" << "invalid" << ls_defaults << true;
        // A file that stops in the middle of a record is partial: the mass read before the cut
        // stays, but the World loses its file name so that a save does not aim at the longer file.
        QTest::newRow("file cut inside a record")
            << gs_head + ls_m0 + "\"mass\"\r\n\" 1\",2400," << "m[ 0]" << "partial" << ls_defaults
            << true;
        // 1E+400 is beyond a double. K keeps its default and the load passes without a message, in
        // contrast to the overflowing mass values below, which make the file invalid.
        QTest::newRow("overflowing K is not read")
            << QByteArray("\"Flumo! 1.2.1\"\r\n1E+400\r\n#TRUE#,#FALSE#,#FALSE#\r\n") + ls_end << ""
            << "" << ls_defaults << false;
        // A spelled-out infinity is refused like an overflowing number, and the mass already read
        // goes with it.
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
        // Called while the message is being shown, so it catches the World as it is at that
        // moment. The -1 stays if no message comes.
        io_ask.io_onmessage = [&] { li_massesatmessage = io_w->io_masses->Count(); };
        open(ls_path);

        QStringList lo_expected{"open|Open Flumo! World|" + gs_filters + "|"};
        if (message == "invalid") {
            lo_expected << "message|Invalid file format!|Flumo! Error|ok|";
        }
        QStringList lo_calls = io_ask.io_calls;
        if (message == "partial") {
            // The reason in the middle of this message differs from row to row, so its fixed
            // beginning and end are checked here and the entry is removed. What remains is then
            // compared exactly, as for the other rows.
            QCOMPARE(lo_calls.size(), 2);
            const QStringList lo_parts = lo_calls[1].split('|');
            QVERIFY2(lo_parts[1].startsWith("Only part of this World could be read: ") &&
                         lo_parts[1].endsWith(". The rest of the file was not loaded."),
                     qPrintable(lo_parts[1]));
            // This message carries the "!" mark in its last field, while the one for an invalid
            // format leaves that field empty.
            QCOMPARE(lo_parts.mid(2), (QStringList{"Flumo! Error", "ok", "!"}));
            lo_calls.removeLast();
        }
        QCOMPARE(lo_calls, lo_expected);
        QCOMPARE(uf_world(*io_w), world);
        // The name survives only a load without a message; after "invalid" and after "partial" it
        // is empty.
        QCOMPARE(io_w->is_filename, message.isEmpty() ? ls_path.toStdString() : std::string());
        // In this row one mass is read before the wrong kind turns up, so a count of 1 proves that
        // the message comes before the clearing. In other invalid rows the count may differ.
        if (message == "invalid" && bytes.contains("\"Mass\"")) {
            QCOMPARE(li_massesatmessage, 1);
        }
        // Writes a number as the rows do: 0.2 becomes ".2" and 1 stays "1". Fifteen digits hide
        // the binary remainder of a value such as 0.234.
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
        // Labels and slider have to follow the loaded values: for K .5 the label reads 0.50 and
        // the slider stands at 500.
        QCOMPARE(io_w->Label_k->text(), QString::fromStdString(uf_format(io_w->id_k, "#0.00")));
        QCOMPARE(io_w->Label_amp->text(), QString::fromStdString(uf_format(io_w->id_amp, "#0.00")));
        QCOMPARE(io_w->scroll_k->Value(), std::int16_t(std::lround(io_w->id_k * 1000)));
        QVERIFY(!io_w->ib_saved);
    }

    // A file that is not there: the World is cleared, the name kept, and
    // nothing is said.
    void loadMissingFile() {
        // K and automatic reversing are moved off their defaults first, so finding the defaults
        // afterwards shows that the World was really cleared.
        io_w->scroll_k->Value(400);
        io_w->m_autoreverse_Click(); // off
        // The folder does not exist either, so adding an extension to the name could not find a
        // file.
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
        // No path is waiting in the script, so the chooser counts as cancelled. The call itself
        // shows that the current file name is offered as the starting point, though no such file
        // exists.
        io_w->m_save_Click(); // cancelled
        QCOMPARE(io_ask.io_calls,
                 QStringList{"save|Save Flumo! World|" + gs_filters + "|/somewhere/loaded.flm"});
        QVERIFY(!io_w->ib_saved);

        const QString ls_path = uf_path("chosen.flm");
        // The entries of the first attempt are cleared so that the count at the end covers the
        // second alone.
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
        // With no file name the last field stays empty: the command proposes no name of its own.
        io_w->m_save_Click();
        QCOMPARE(io_ask.io_calls, QStringList{"save|Save Flumo! World|" + gs_filters + "|"});
    }

    // The save chooser adds the extension itself (and asks about replacing
    // the file it names); the program writes exactly the path it gives.
    void defaultExtension() {
        buildexample();
        const QString ls_bare = uf_path("bare");
        // The file exists with other content, so a question about replacing it would have to
        // appear if the program asked one itself.
        write(ls_bare + ".flm", "old");
        io_ask.io_files = {ls_bare + ".flm"};
        io_w->m_save_Click();
        // The extension is handed to the chooser as its default suffix; the script notes it here,
        // apart from the calls.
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
        // The number of masses left at the end tells a World that was kept, 2, from one that was
        // cleared, 0.
        QTest::addColumn<int>("massesafter");
        const QString ls_ask = "message|" + gs_question + "|Flumo!|yesnocancel|!";
        const QString ls_save = "save|Save Flumo! World|" + gs_filters + "|";
        const QString ls_open = "open|Open Flumo! World|" + gs_filters + "|";
        // An empty World is not asked about even though it is not marked as saved.
        QTest::newRow("empty World: no question")
            << false << false << QList<ge_answer>{} << QStringList{} << QStringList{ls_open} << 0;
        QTest::newRow("saved World: no question")
            << true << true << QList<ge_answer>{} << QStringList{} << QStringList{ls_open} << 2;
        // After No the World is not cleared before the chooser opens, so cancelling there loses
        // nothing.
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
        // \"SAVE\" is the single path supplied, so the open chooser that follows is cancelled. The
        // World is empty all the same: once saved, it is cleared before that chooser opens.
        // Compare the row with No, where it stays.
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
        // Set after building, because adding masses marks the World as changed.
        io_w->ib_saved = saved;
        const QString ls_target = uf_path("question.flm");
        // A file left by an earlier row would upset the check at the end that it exists just where
        // a save was meant to succeed.
        QFile::remove(ls_target);
        const QString ls_failing = uf_path("afile/inside.flm");
        // A plain file stands where the path needs a folder, so nothing can be created at
        // \"afile/inside.flm\".
        write(uf_path("afile"), "a file, not a folder");
        for (QString& ls_file : files) {
            // The rows are made before the paths are known, so they carry the words SAVE and FAIL,
            // and these are exchanged here for real paths.
            ls_file = ls_file == "SAVE" ? ls_target : ls_failing;
        }
        io_ask.io_answers.assign(answers.begin(), answers.end());
        io_ask.io_files.assign(files.begin(), files.end());
        io_w->m_load_Click();
        QStringList lo_calls = io_ask.io_calls;
        if (calls.contains("FAILMESSAGE")) {
            QCOMPARE(lo_calls.size(), 3);
            // The end of the message is the system's own reason, which varies, so only the
            // beginning is compared and the entry is then replaced by the word used in the row.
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
        // Kind, text, title, buttons and mark. The count holds as long as neither the path nor the
        // reason contains a "|".
        QCOMPARE(lo_parts.size(), 5);
        const QString ls_where =
            "The World could not be saved to \"" + QDir::toNativeSeparators(ls_path) + "\": ";
        QVERIFY2(lo_parts[1].startsWith(ls_where), qPrintable(lo_parts[1]));
        // The wording of the reason depends on the system, so the test asks only that more than
        // three characters follow the colon.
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
        // A name with a comma needs quotes around it, and a name with a quote inside has to stand
        // without them, so this one has no form the reader could take back.
        QTest::newRow("name with quote and comma") << "a\",b" << 0.0 << "double quote";
    }
    void unwritableWorldKeepsTheOldFile() {
        QFETCH(QString, name);
        QFETCH(double, velocity);
        QFETCH(QString, why);
        // AddMass accepts the odd name; the refusal belongs to the save.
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
        // QSaveFile names its temporary after the target with a suffix, so the pattern would find
        // one, and hidden files are included.
        QCOMPARE(QDir(io_dir.path()).entryList({"precious*"}, QDir::Files | QDir::Hidden),
                 QStringList{"precious.flm"}); // no temporary left behind
    }

    // A disk that fills up: whether the write fails at once (a World above
    // the save file's buffer) or only when the buffer is flushed (a small
    // one), and whether the save was asked for by Save itself or by Yes to
    // the question of New, Open or closing, the old file keeps its bytes,
    // the failure is shown, and the World stays, unsaved.
    void fullDisk_data() {
        // The commands other than save reach the same writer through Yes to their question, which
        // the test supplies.
        QTest::addColumn<QString>("command"); // save, new, open, close
        QTest::addColumn<int>("masses");
        QTest::addColumn<int>("room");        // bytes the disk takes
        QTest::addColumn<bool>("commitfails");
        QTest::addColumn<QString>("why");
        for (const char* ls_command : {"save", "new", "open", "close"}) {
            QTest::addRow("%s, small World, full disk", ls_command)
                << ls_command << 3 << 0 << false << "No space left on device";
            QTest::addRow("%s, large World, full disk", ls_command)
                << ls_command << 600 << 0 << false << "No space left on device";
        }
        QTest::newRow("save, small World, disk fills midway")
            << "save" << 3 << 100 << false << "No space left on device";
        // 600 masses make about 22000 bytes, so a room of 20000 takes more than one full buffer
        // and still runs out before the end.
        QTest::newRow("save, large World, disk fills midway")
            << "save" << 600 << 20000 << false << "No space left on device";
        // The room of 1 is not used: with a refused commit the test gives the disk 1 MiB, so that
        // the rename is the one thing that fails.
        QTest::newRow("save, commit refused") << "save" << 3 << 1 << true << "the rename was refused";
    }
    void fullDisk() {
        QFETCH(QString, command);
        QFETCH(int, masses);
        QFETCH(int, room);
        QFETCH(bool, commitfails);
        QFETCH(QString, why);
        const QString ls_path = uf_path("full.flm");
        write(ls_path, gs_example);
        // The maker refers to the test's own variables and lives until cleanup() removes it.
        setsavefilemaker([&](const QString& as_path) {
            return std::make_unique<uo_fulldisk>(as_path, commitfails ? 1 << 20 : room,
                                                 commitfails);
        });
        for (int li = 0; li < masses; ++li) {
            QVERIFY(io_w->AddMass(200 + 7 * li, 300 + 3 * li, li % 2 == 0, ""));
        }
        std::string ls_bytes;
        {
            // The same writer fills a memory buffer first, which measures the World without
            // touching the disk.
            QBuffer lo_buffer;
            QString ls_error;
            QVERIFY(lo_buffer.open(QIODevice::WriteOnly));
            QVERIFY(io_w->uf_writeworldto(lo_buffer, ls_error));
            ls_bytes = lo_buffer.data().toStdString();
        }
        // Three masses give 169 bytes and 600 about 22000. Should the format change so much that a
        // row no longer lies on its side of 16384, this fails instead of quietly testing the same
        // path twice.
        QCOMPARE(ls_bytes.size() > 16384, masses > 100); // both sides of the buffer
        io_w->ib_saved = false;
        io_ask.io_files = {ls_path};
        if (command == "save") {
            io_w->m_save_Click();
        } else {
            io_ask.io_answers = {ge_answer::yes};
            if (command == "new") {
                io_w->m_new_Click();
            } else if (command == "open") {
                io_w->m_load_Click();
            } else {
                // The window is shown first, because its being visible afterwards means something
                // only then. close() returns false when the window turns the request down.
                io_w->show();
                QVERIFY(!io_w->close());
                QVERIFY(io_w->isVisible());
            }
        }
        QCOMPARE(uf_read(ls_path), gs_example);
        QVERIFY(!io_w->ib_saved);
        QCOMPARE(io_w->io_masses->Count(), masses);
        const QString ls_message = "message|The World could not be saved to \"" +
                                   QDir::toNativeSeparators(ls_path) + "\": " + why +
                                   ".|Flumo! Error|ok|!";
        // The last entry is compared because the question and the save chooser may come before it,
        // depending on the command.
        QCOMPARE(io_ask.io_calls.last(), ls_message);
        QCOMPARE(io_ask.io_calls.filter("open|").size(), 0); // Open went no further
        QCOMPARE(QDir(io_dir.path()).entryList({"full*"}, QDir::Files | QDir::Hidden),
                 QStringList{"full.flm"}); // no temporary left behind
    }

    // Anything but a regular file is refused at once, before the World is
    // touched: a device that never ends, a pipe with no writer, a folder.
    void notRegularFiles_data() {
        QTest::addColumn<QString>("path");
        // Reading this device to its end would not return, so a missing refusal shows as a test
        // that hangs.
        QTest::newRow("character device") << "/dev/zero";
        QTest::newRow("pipe") << "FIFO";
        QTest::newRow("folder") << "DIR";
    }
    void notRegularFiles() {
        QFETCH(QString, path);
        if (path == "FIFO") {
            path = uf_path("pipe.flm");
            QFile::remove(path);
            // Opening a pipe for reading normally waits for a writer, and none comes. The old pipe
            // is removed first because mkfifo fails on a name that exists.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (path == "DIR") {
            path = uf_path("folder.flm");
            QVERIFY(QDir().mkpath(path));
        }
        buildexample();
        // Marked as saved so that the command goes straight to the chooser and the refusal is the
        // one message.
        io_w->ib_saved = true;
        io_w->is_filename = "/kept/name.flm";
        const QString ls_message = "message|\"" + QDir::toNativeSeparators(path) +
                                   "\" cannot be opened: it is not a file but a folder, a device "
                                   "or a pipe.|Flumo! Error|ok|!";
        open(path);
        QCOMPARE(io_ask.io_calls, (QStringList{"open|Open Flumo! World|" + gs_filters + "|",
                                               ls_message}));
        // The refusal comes before any clearing: masses, spring and the old file name are still
        // there.
        QCOMPARE(uf_world(*io_w), QString("m[ 0]m[ 1]s[ 0: 0> 1]"));
        QCOMPARE(io_w->is_filename, std::string("/kept/name.flm"));

        // LoadWorld itself, asked directly, refuses too and aims no save at it.
        io_ask.io_calls.clear();
        io_w->ClearWorld(false);
        // The name is set as if the load had already adopted it, so that finding it empty
        // afterwards shows LoadWorld() took it away.
        io_w->is_filename = path.toStdString();
        io_w->LoadWorld(path.toStdString());
        QCOMPARE(io_ask.io_calls, QStringList{ls_message});
        QCOMPARE(io_w->io_masses->Count(), 0);
        QVERIFY(io_w->is_filename.empty());
    }

    // After a partly read file, Save asks where to write, and the complete
    // file is not replaced by the part unless the user picks it.
    void partlyReadFileHasNoName() {
        const QString ls_path = uf_path("part.flm");
        // The example up to its spring, then a spring to a mass \" 9\" that no record defines.
        // Both masses are read before the trouble, which makes the result partial.
        const QByteArray ls_bytes = gs_example.left(gs_example.indexOf("\"spring\"")) +
                                    "\"spring\"\r\n\" 0\",\" 0\",\" 9\",1200,#FALSE#,0\r\n\"...\"\r\n";
        write(ls_path, ls_bytes);
        open(ls_path);
        QCOMPARE(io_ask.io_calls.size(), 2);
        QCOMPARE(io_ask.io_calls[1],
                 QString("message|Only part of this World could be read: a spring is joined to "
                         "the mass \" 9\", which is not in the World. The rest of the file was "
                         "not loaded.|Flumo! Error|ok|!"));
        QCOMPARE(uf_world(*io_w), QString("m[ 0]m[ 1]"));
        QVERIFY(io_w->is_filename.empty());
        io_ask.io_calls.clear();
        io_w->m_save_Click(); // cancelled
        // The empty last field shows that the chooser does not even propose the partly read file.
        QCOMPARE(io_ask.io_calls, QStringList{"save|Save Flumo! World|" + gs_filters + "|"});
        QCOMPARE(uf_read(ls_path), ls_bytes);
    }

    // Loading selects as adding each mass in turn would (each addition's
    // selection step replaces the one before), with one hit test per mass
    // and spring at most, not one per earlier mass for every mass read.
    void loadSelection_data() {
        QTest::addColumn<QByteArray>("records");
        QTest::addColumn<QString>("selected"); // kind and key
        // Coordinates are passed as text so that the rows control the exact digits in the file.
        const auto lf_mass = [](const char* as_name, const char* as_x, const char* as_y,
                                bool ab_fixed) {
            return QByteArray("\"mass\"\r\n\"") + as_name + "\"," + as_x + "," + as_y + ",0,0," +
                   (ab_fixed ? "#TRUE#" : "#FALSE#") + "\r\n";
        };
        const auto lf_spring = [](const char* as_1, const char* as_2) {
            return QByteArray("\"spring\"\r\n\" 0\",\"") + as_1 + "\",\"" + as_2 +
                   "\",100,#FALSE#,0\r\n";
        };
        QTest::newRow("the last mass")
            << lf_mass(" 0", "1000", "1000", false) + lf_mass(" 1", "2000", "1000", true) +
                   lf_spring(" 0", " 1")
            << "mass  1";
        // The last mass lies 30 and 20 twips from the first, about 36 in all, so its point falls
        // on the first mass too, and the hit test finds that one.
        QTest::newRow("an earlier mass under the last one")
            << lf_mass(" 0", "1000", "1000", false) + lf_mass(" 1", "2000", "1000", false) +
                   lf_mass(" 2", "1030", "1020", true)
            << "mass  0";
        // So far out that the selection step's single-precision point misses
        // the last mass itself: a spring read before it lies there, a spring
        // read after it does not count.
        QTest::newRow("a spring read before the last mass")
            << lf_mass(" 0", "1000", "5000", false) + lf_mass(" 1", "200000000000000", "5000", false) +
                   lf_spring(" 0", " 1") + lf_mass(" 2", "100000000000000", "5000", false)
            << "spring  0";
        // The same geometry, but when the last mass selects, the spring does not exist yet, so the
        // point meets nothing and the selection ends empty.
        QTest::newRow("a spring read after it does not count")
            << lf_mass(" 0", "1000", "5000", false) + lf_mass(" 1", "200000000000000", "5000", false) +
                   lf_mass(" 2", "100000000000000", "5000", false) + lf_spring(" 0", " 1")
            << "";
        // The name \"1\" would share the canvas object \"m1\" with \" 1\" and stops the load. Mass
        // \" 3\" is not read, and the selection belongs to \" 1\", the last mass made.
        QTest::newRow("a load that stops keeps the last mass made")
            << lf_mass(" 0", "1000", "1000", false) + lf_mass(" 1", "3000", "1000", false) +
                   lf_mass("1", "1000", "1000", false) + lf_mass(" 3", "5000", "1000", false)
            << "mass  1";
    }
    void loadSelection() {
        QFETCH(QByteArray, records);
        QFETCH(QString, selected);
        io_w->io_canvas.setsize(6000, 4000);
        const QString ls_path = uf_path("select.flm");
        write(ls_path, gs_head + records + "\"...\"\r\n");
        // The counter is set to zero so that it holds the hit tests of this load alone.
        io_w->ii_loadhittests = 0;
        open(ls_path);
        // Keys begin with a blank, so kind and key are two blanks apart, as in \"mass  1\".
        // Trimming turns the single blank of an empty selection into an empty string.
        QCOMPARE(QString::fromStdString(io_w->is_seltype + " " + io_w->is_selname).trimmed(),
                 selected);
        QVERIFY(io_w->ii_loadhittests <= io_w->io_masses->Count() + io_w->io_springs->Count());

        // The same records added one by one with AddMass and AddSpring, each
        // mass selecting at its point, leave the same selection and the same
        // colours on the canvas.
        w_main lo_byhand;
        // Both canvases get the same size, so a difference in the result cannot come from their
        // areas.
        lo_byhand.io_canvas.setsize(6000, 4000);
        const uo_worldread lo_read = uf_readworld((gs_head + records).toStdString(), uo_worldsettings{});
        for (const uo_worldrecord& lo_record : lo_read.io_records) {
            if (const auto* lo_mass = std::get_if<uo_massrecord>(&lo_record)) {
                // A refused mass ends the loop, just as the load stops at that record; in the last
                // row this happens at the name \"1\".
                if (!lo_byhand.AddMass(lo_mass->id_x, lo_mass->id_y, lo_mass->ib_fixed,
                                       lo_mass->is_name)) {
                    break;
                }
            } else {
                const auto& lo_spring = std::get<uo_springrecord>(lo_record);
                lo_byhand.AddSpring(lo_byhand.io_masses->Item(lo_spring.is_mass1),
                                    lo_byhand.io_masses->Item(lo_spring.is_mass2));
            }
        }
        QCOMPARE(io_w->is_seltype, lo_byhand.is_seltype);
        QCOMPARE(io_w->is_selname, lo_byhand.is_selname);
        // Circles are compared by position in the list, which works because both Worlds create
        // them in the same order. The sizes are checked first so that the index stays within both
        // lists.
        const auto& la_circles = io_w->io_canvas.uf_circles();
        const auto& la_byhand = lo_byhand.io_canvas.uf_circles();
        QCOMPARE(la_circles.size(), la_byhand.size());
        for (std::size_t li = 0; li < la_circles.size(); ++li) {
            QVERIFY(la_circles[li].io_fill == la_byhand[li].io_fill);
        }
        const auto& la_lines = io_w->io_canvas.uf_lines();
        const auto& la_linesbyhand = lo_byhand.io_canvas.uf_lines();
        QCOMPARE(la_lines.size(), la_linesbyhand.size());
        for (std::size_t li = 0; li < la_lines.size(); ++li) {
            QVERIFY(la_lines[li].io_colour == la_linesbyhand[li].io_colour);
        }
    }

    // The work of loading grows with the World, not with its square: a
    // thousand masses apart from each other cost one hit test each.
    void loadHitTestsPerMass() {
        QByteArray ls_bytes = gs_head;
        const int li_masses = 1000;
        for (int li = 0; li < li_masses; ++li) {
            // Forty columns and 25 rows, 200 twips apart: mass 41 sits at 200,200 and mass 999 at
            // 7800,4800. No point falls on another mass, so each selects itself.
            ls_bytes += "\"mass\"\r\n\" " + QByteArray::number(li) + "\"," +
                        QByteArray::number(200 * (li % 40)) + "," +
                        QByteArray::number(200 * (li / 40)) + ",0,0,#FALSE#\r\n";
        }
        const QString ls_path = uf_path("many.flm");
        write(ls_path, ls_bytes + "\"...\"\r\n");
        io_w->ii_loadhittests = 0;
        open(ls_path);
        QCOMPARE(io_w->io_masses->Count(), li_masses);
        QCOMPARE(io_w->is_selname, std::string(" 999"));
        // An exact count, not a limit. One test per pair of masses would come to 499500.
        QCOMPARE(io_w->ii_loadhittests, std::int64_t(li_masses));
    }

    void refusedWritesAreFailures() {
        buildexample();
        uo_refusingdevice lo_device;
        QVERIFY(lo_device.open(QIODevice::WriteOnly));
        QString ls_error;
        // The writer has to return false and pass on the device's own text, from which the message
        // to the user can be built.
        QVERIFY(!io_w->uf_writeworldto(lo_device, ls_error));
        QCOMPARE(ls_error, QString("the medium is full"));

        QBuffer lo_buffer;
        QVERIFY(lo_buffer.open(QIODevice::WriteOnly));
        // ls_error still holds the earlier text at this point, so success is judged by the result.
        // The same World written to a willing device gives the full example, which shows that the
        // failure came from the device.
        QVERIFY(io_w->uf_writeworldto(lo_buffer, ls_error));
        QCOMPARE(lo_buffer.data(), gs_example);
    }
};

// Supplies main() with the application object that the widgets need. The moc file is included
// after the class because a Q_OBJECT class defined in a .cpp file needs its generated code in the
// same unit.
QTEST_MAIN(tst_w_main_file)
#include "tst_w_main_file.moc"

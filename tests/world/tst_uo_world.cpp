// The World built from a World file's reading, against the main window
// built from the same file: settings limited as the sliders limit them,
// records through the same key and canvas-name rules, the same description
// for the writer.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "clothworld.h"
#include "mainwindow/w_main.h"
#include "platform/qt/uo_testask.h"
#include "platform/twips.h"
#include "world/uo_world.h"
#include "worldfile/uo_worlddata.h"

using namespace flumo;
using namespace flumo::testworld;

namespace {

std::uint64_t uf_bits(double ad_value) { return std::bit_cast<std::uint64_t>(ad_value); }

std::string uf_settingsfile(double ad_k, double ad_gravity, double ad_phase, double ad_amp,
                            double ad_drag) {
    uo_worlddata lo_world;
    lo_world.io_settings.id_k = ad_k;
    lo_world.io_settings.id_gravity = ad_gravity;
    lo_world.io_settings.id_phase = ad_phase;
    lo_world.io_settings.id_amp = ad_amp;
    lo_world.io_settings.id_drag = ad_drag;
    lo_world.io_settings.ii_direction = -1;
    lo_world.io_settings.ii_gravity = -1;
    lo_world.io_settings.ib_autoreverse = false;
    lo_world.io_settings.ib_gravityactsdown = false;
    return uf_filetext(lo_world);
}

// The text as the writer gives a World description.
std::string uf_bytes(const uo_worlddata& ao_world) {
    std::string ls_text, ls_error;
    return uf_writeworld(ao_world, ls_text, ls_error) ? ls_text : "(not writable) " + ls_error;
}

} // namespace

class tst_uo_world : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { settwipsperpixel(15, 15); }
    void init();
    void cleanup();

    void settings_limited_like_sliders_data();
    void settings_limited_like_sliders();
    void records_like_window_data();
    void records_like_window();
    void clear_keeps_last_wall();
    void snapshot_gives_the_records();
    void ran_world_is_kept_data();
    void ran_world_is_kept();
    void pieces_give_the_file_data();
    void pieces_give_the_file();

private:
    // The window with the file opened as Open does it (cleared, then read).
    std::unique_ptr<w_main> uf_windowwith(const std::string& as_text);
    // A World built from the same bytes, from the settings a fresh World has.
    static uo_built uf_build(uo_world& ao_world, const std::string& as_text);

    uo_testask io_ask;
    std::unique_ptr<QTemporaryDir> io_dir;
};

void tst_uo_world::init() {
    setask(&io_ask);
    io_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(io_dir->isValid());
}

void tst_uo_world::cleanup() {
    io_dir.reset();
    setask(nullptr);
}

std::unique_ptr<w_main> tst_uo_world::uf_windowwith(const std::string& as_text) {
    const std::string ls_path = io_dir->filePath(QStringLiteral("in.flm")).toStdString();
    std::ofstream(ls_path, std::ios::binary) << as_text;
    auto lo_window = std::make_unique<w_main>();
    lo_window->ClearWorld(false);
    lo_window->is_filename = ls_path;
    lo_window->LoadWorld(ls_path);
    return lo_window;
}

uo_built tst_uo_world::uf_build(uo_world& ao_world, const std::string& as_text) {
    return ao_world.uf_build(uf_readworld(as_text, ao_world.uf_settings()));
}

void tst_uo_world::settings_limited_like_sliders_data() {
    QTest::addColumn<double>("k");
    QTest::addColumn<double>("gravity");
    QTest::addColumn<double>("amp");
    QTest::addColumn<double>("drag");
    // What the World holds afterwards.
    QTest::addColumn<double>("wantk");
    QTest::addColumn<double>("wantgravity");
    QTest::addColumn<double>("wantamp");
    QTest::addColumn<double>("wantdrag");

    QTest::newRow("defaults stand") << 0.2 << 1.0 << 0.25 << 0.1 << 0.2 << 1.0 << 0.25 << 0.1;
    QTest::newRow("above the tops") << 0.7 << 4.2 << 1.5 << 2.0 << 0.5 << 4.0 << 1.0 << 1.0;
    QTest::newRow("below the bottoms") << -0.1 << -1.0 << -3.0 << -0.5 << 0.0 << 0.0 << 0.0 << 0.0;
    // Between whole thousandths: rounded (halves to even), the linear drive
    // to the thousandth as it is.
    QTest::newRow("thousandths") << 0.2345 << 1.0005 << 0.33333 << 0.0125 << 0.234 << 1.0 << 0.333
                                 << 0.012;
    // Near the top of a square-law slider the whole positions lie further
    // apart than a thousandth: the value comes back as that of the nearest
    // whole position.
    QTest::newRow("square-law positions") << 0.499 << 3.999 << 0.999 << 0.998 << 0.498 << 3.998
                                          << 0.999 << 0.998;
}

void tst_uo_world::settings_limited_like_sliders() {
    QFETCH(double, k);
    QFETCH(double, gravity);
    QFETCH(double, amp);
    QFETCH(double, drag);
    QFETCH(double, wantk);
    QFETCH(double, wantgravity);
    QFETCH(double, wantamp);
    QFETCH(double, wantdrag);

    const std::string ls_text = uf_settingsfile(k, gravity, 12.5, amp, drag);
    uo_world lo_world;
    const uo_built lo_built = uf_build(lo_world, ls_text);
    QCOMPARE(lo_built.uf_records(), std::size_t{0});
    QVERIFY(lo_built.ib_complete);

    QCOMPARE(uf_bits(lo_world.id_k), uf_bits(wantk));
    QCOMPARE(uf_bits(lo_world.id_gravity), uf_bits(wantgravity));
    QCOMPARE(uf_bits(lo_world.id_amp), uf_bits(wantamp));
    QCOMPARE(uf_bits(lo_world.id_drag), uf_bits(wantdrag));
    // Phase, direction, gravity sign and the flags are taken as read.
    QCOMPARE(lo_world.id_phase, 12.5);
    QCOMPARE(lo_world.ii_direction, std::int16_t{-1});
    QCOMPARE(lo_world.ii_gravity, std::int16_t{-1});
    QVERIFY(!lo_world.ib_autoreverse);
    QVERIFY(!lo_world.ib_gravityactsdown);

    // The window's sliders leave the same bits, and both describe the World
    // to the writer alike.
    const auto lo_window = uf_windowwith(ls_text);
    QCOMPARE(uf_bits(lo_window->id_k), uf_bits(lo_world.id_k));
    QCOMPARE(uf_bits(lo_window->id_gravity), uf_bits(lo_world.id_gravity));
    QCOMPARE(uf_bits(lo_window->id_amp), uf_bits(lo_world.id_amp));
    QCOMPARE(uf_bits(lo_window->id_drag), uf_bits(lo_world.id_drag));
    QCOMPARE(uf_bytes(lo_window->io_world.uf_worlddata()), uf_bytes(lo_world.uf_worlddata()));
}

void tst_uo_world::records_like_window_data() {
    QTest::addColumn<std::string>("text");
    QTest::addColumn<std::size_t>("records"); // records the World takes
    QTest::addColumn<bool>("refused");

    {
        // Muscles, a fixed row, start lengths apart from the distances, a K
        // that is not the default: every loaded spring takes the file's K.
        uo_worlddata lo_world;
        lo_world.io_settings.id_k = 0.3;
        uo_cloth lo_cloth;
        lo_cloth.ib_fixedtop = true;
        lo_cloth.ii_muscleevery = 3;
        lo_cloth.id_stretch = 1.25;
        lo_cloth.id_velX = 4.5;
        addcloth(lo_world, lo_cloth);
        const std::size_t li_records = lo_world.io_records.size();
        QTest::newRow("cloth") << uf_filetext(lo_world) << li_records << false;
    }
    {
        // " 5" and "5" share the canvas name m5: the second is refused, and
        // what came before it stays.
        uo_worlddata lo_world;
        lo_world.io_records.push_back(uo_massrecord{" 5", 100, 200, 1, 2, false});
        lo_world.io_records.push_back(uo_massrecord{"5", 300, 200, 0, 0, false});
        lo_world.io_records.push_back(uo_massrecord{" 6", 500, 200, 0, 0, true});
        QTest::newRow("canvas name taken") << uf_filetext(lo_world) << std::size_t{1} << true;
    }
    {
        // A nameless mass gets the next made key, " 8" here; springs may name
        // it, and a spring naming a mass not present stops the build.
        uo_worlddata lo_world;
        lo_world.io_records.push_back(uo_massrecord{" 7", 100, 200, 0, 0, false});
        lo_world.io_records.push_back(uo_massrecord{"", 900, 200, 0, 0, false});
        lo_world.io_records.push_back(uo_springrecord{"x", " 7", " 8", 800, true, 0.5});
        lo_world.io_records.push_back(uo_springrecord{"y", " 8", " 9", 800, false, 0});
        lo_world.io_records.push_back(uo_massrecord{" 9", 100, 900, 0, 0, false});
        QTest::newRow("made key, then a missing mass") << uf_filetext(lo_world) << std::size_t{3}
                                                       << true;
    }
}

void tst_uo_world::records_like_window() {
    QFETCH(std::string, text);
    QFETCH(std::size_t, records);
    QFETCH(bool, refused);

    uo_world lo_world;
    const uo_built lo_built = uf_build(lo_world, text);
    QCOMPARE(lo_built.uf_records(), records);
    QCOMPARE(!lo_built.ib_complete, refused);
    QCOMPARE(static_cast<std::size_t>(lo_world.io_masses->Count() + lo_world.io_springs->Count()),
             records);

    // Built as it is read: the same World, refused at the same record.
    uo_world lo_streamed;
    lo_streamed.setthreads(2);
    uo_worldread lo_read;
    const uo_built lo_streambuilt = lo_streamed.uf_readbuild(text, lo_read);
    QCOMPARE(lo_streambuilt.uf_records(), records);
    QCOMPARE(lo_streambuilt.ib_complete, lo_built.ib_complete);
    QCOMPARE(lo_read.ie_end, ge_readend::complete);
    QVERIFY(lo_read.io_records.empty());
    QCOMPARE(uf_bytes(lo_streamed.uf_worlddata()), uf_bytes(lo_world.uf_worlddata()));
    QCOMPARE(lo_streamed.io_canvas.uf_count(), lo_world.io_canvas.uf_count());

    const auto lo_window = uf_windowwith(text);
    QCOMPARE(lo_window->io_masses->Count(), lo_world.io_masses->Count());
    QCOMPARE(lo_window->io_springs->Count(), lo_world.io_springs->Count());
    QCOMPARE(lo_window->io_canvas.uf_count(), lo_world.io_canvas.uf_count());
    QCOMPARE(uf_bytes(lo_window->io_world.uf_worlddata()), uf_bytes(lo_world.uf_worlddata()));

    // What the file does not hold is alike too: rest lengths and constants.
    auto lo_theirs = lo_window->io_springs->NewEnum().begin();
    for (const auto& lo_spring : lo_world.io_springs->NewEnum()) {
        const auto& lo_other = *lo_theirs;
        QCOMPARE(lo_spring->Name(), lo_other->Name());
        QCOMPARE(uf_bits(lo_spring->uf_getfreelength()), uf_bits(lo_other->uf_getfreelength()));
        QCOMPARE(uf_bits(lo_spring->uf_getK()), uf_bits(lo_other->uf_getK()));
        QCOMPARE(uf_bits(lo_spring->uf_getK()), uf_bits(lo_world.id_k));
        ++lo_theirs;
    }
}

void tst_uo_world::clear_keeps_last_wall() {
    uo_world lo_world;
    uo_worlddata lo_data;
    lo_data.io_settings.id_phase = 2.0;
    lo_data.io_settings.id_k = 0.4;
    addcloth(lo_data, uo_cloth{});
    QVERIFY(uf_build(lo_world, uf_filetext(lo_data)).ib_complete);
    QVERIFY(lo_world.io_canvas.uf_count() > 0);
    lo_world.ii_lastwall = 1;

    lo_world.clear();
    QCOMPARE(lo_world.io_masses->Count(), 0);
    QCOMPARE(lo_world.io_springs->Count(), 0);
    QCOMPARE(lo_world.io_canvas.uf_count(), std::size_t{0}); // every picture is gone
    QCOMPARE(lo_world.id_phase, 0.0);
    QCOMPARE(lo_world.id_k, 0.2);
    QCOMPARE(lo_world.ii_lastwall, std::int16_t{1});
    // The keys start afresh.
    QCOMPARE(lo_world.uf_addmass(10, 10, false, {})->Name(), std::string(" 0"));
}

// The autosave's copy gives the same file as the World itself, through
// steps, edits and a new World of the same size, and reads the keys again
// exactly when a mass or spring came or went.
void tst_uo_world::snapshot_gives_the_records() {
    uo_world lo_world;
    uo_worlddata lo_data;
    uo_cloth lo_cloth;
    lo_cloth.ii_columns = 6;
    lo_cloth.ii_rows = 5;
    lo_cloth.ii_muscleevery = 3;
    lo_cloth.id_velX = 12;
    addcloth(lo_data, lo_cloth);
    QVERIFY(uf_build(lo_world, uf_filetext(lo_data)).ib_complete);
    lo_world.io_canvas.setsize(20000, 12000);

    // The copy's keys, and whether its file is the World's.
    struct uo_check {
        std::shared_ptr<const uo_worldsnapshot::uo_keys> io_keys;
        bool ib_same;
    };
    const auto lf_check = [&] {
        const uo_worldsnapshot lo_copy = lo_world.uf_snapshot();
        return uo_check{lo_copy.io_keys,
                        uf_bytes(uf_worlddata(lo_copy)) == uf_bytes(lo_world.uf_worlddata())};
    };
    const uo_check lo_first = lf_check();
    QVERIFY2(lo_first.ib_same, "as built");
    std::int16_t li_code = 0;
    for (int li = 0; li < 25; ++li) {
        lo_world.step(li_code);
    }
    lo_world.io_springs->uf_at(4)->uf_setphase(1.5, true);
    const uo_check lo_stepped = lf_check();
    QVERIFY2(lo_stepped.ib_same, "after steps and a new phase");
    QCOMPARE(lo_stepped.io_keys, lo_first.io_keys); // the keys are shared

    auto lo_mass = lo_world.uf_addmass(3000, 3000, false, {});
    QVERIFY(lo_world.uf_addspring(lo_mass, lo_world.io_masses->uf_at(2)));
    const uo_check lo_added = lf_check();
    QVERIFY2(lo_added.ib_same, "after a mass and a spring came");
    QVERIFY(lo_added.io_keys != lo_first.io_keys);
    lo_world.io_springs->Delete(std::string(lo_world.io_springs->uf_at(7)->Name()));
    const uo_check lo_lost = lf_check();
    QVERIFY2(lo_lost.ib_same, "after a spring went");
    QVERIFY(lo_lost.io_keys != lo_added.io_keys);
    lo_world.io_masses->Delete(std::string(lo_mass->Name()));
    const uo_check lo_gone = lf_check();
    QVERIFY2(lo_gone.ib_same, "after a mass went, its spring holding it");

    // A new World of the same size as before: nothing may be taken over.
    lo_world.clear();
    lo_cloth.id_left = 2000;
    uo_worlddata lo_other;
    addcloth(lo_other, lo_cloth);
    QVERIFY(uf_build(lo_world, uf_filetext(lo_other)).ib_complete);
    const uo_check lo_new = lf_check();
    QVERIFY2(lo_new.ib_same, "a new World");
    QVERIFY(lo_new.io_keys != lo_gone.io_keys);
}

void tst_uo_world::ran_world_is_kept_data() {
    QTest::addColumn<std::string>("text");
    QTest::addColumn<std::int64_t>("steps");
    QTest::addColumn<double>("gathered"); // what the fixed mass's speed then exceeds

    QFile lo_example(QStringLiteral(":/examples/pendulum.flm"));
    QVERIFY(lo_example.open(QIODevice::ReadOnly));
    QTest::newRow("pendulum, 300,000 steps")
        << lo_example.readAll().toStdString() << std::int64_t{300000} << 2e6;

    uo_worlddata lo_muscle;
    lo_muscle.io_records.push_back(uo_massrecord{" 0", 3000, 2000, 0, 0, true});
    lo_muscle.io_records.push_back(uo_massrecord{" 1", 4000, 2000, 0, 0, false});
    lo_muscle.io_records.push_back(uo_springrecord{" 0", " 0", " 1", 1e15, true, 0});
    QTest::newRow("muscle of 1E+15, 300 steps") << uf_filetext(lo_muscle) << std::int64_t{300}
                                                << gd_largest;
}

// A fixed mass gathers impulses without end, so a World that ran long holds
// numbers beyond anything that was read in. It still saves, the copy reads
// back as saved and runs on, and saving changes nothing in the running World:
// it steps on to the bits of one that was never saved.
void tst_uo_world::ran_world_is_kept() {
    QFETCH(std::string, text);
    QFETCH(std::int64_t, steps);
    QFETCH(double, gathered);

    uo_world lo_saved, lo_straight;
    for (uo_world* lo_world : {&lo_saved, &lo_straight}) {
        QVERIFY(uf_build(*lo_world, text).ib_complete);
        lo_world->io_canvas.setsize(9855, 4575);
    }
    std::int16_t li_code = 0;
    for (std::int64_t li = 0; li < steps; ++li) {
        lo_saved.step(li_code);
    }
    const auto& lo_fixed = *lo_saved.io_masses->uf_at(0);
    QVERIFY(lo_fixed.uf_isfixed());
    QVERIFY2(std::hypot(lo_fixed.id_velX, lo_fixed.id_velY) > gathered,
             std::to_string(lo_fixed.id_velY).c_str());

    const std::string ls_file = uf_bytes(lo_saved.uf_worlddata());
    QVERIFY2(ls_file.rfind("\"Flumo!", 0) == 0, ls_file.c_str());
    QCOMPARE(uf_bytes(uf_worlddata(lo_saved.uf_snapshot())), ls_file); // the autosave's copy

    uo_world lo_reloaded;
    QVERIFY(uf_build(lo_reloaded, ls_file).ib_complete);
    lo_reloaded.io_canvas.setsize(9855, 4575);
    QCOMPARE(uf_bytes(lo_reloaded.uf_worlddata()), ls_file);

    std::int16_t li_reloadedcode = 0;
    for (int li = 0; li < 1000; ++li) {
        lo_saved.step(li_code);
        lo_reloaded.step(li_reloadedcode);
    }
    std::int16_t li_straightcode = 0;
    for (std::int64_t li = 0; li < steps + 1000; ++li) {
        lo_straight.step(li_straightcode);
    }
    QVERIFY(uf_bytes(lo_reloaded.uf_worlddata()).rfind("\"Flumo!", 0) == 0);
    QCOMPARE(uf_bits(lo_saved.id_phase), uf_bits(lo_straight.id_phase));
    QCOMPARE(lo_saved.ii_direction, lo_straight.ii_direction);
    auto lo_other = lo_straight.io_masses->NewEnum().begin();
    for (const auto& lo_mass : lo_saved.io_masses->NewEnum()) {
        const auto& lo_theirs = *lo_other;
        QCOMPARE(uf_bits(lo_mass->id_x), uf_bits(lo_theirs->id_x));
        QCOMPARE(uf_bits(lo_mass->id_y), uf_bits(lo_theirs->id_y));
        QCOMPARE(uf_bits(lo_mass->id_velX), uf_bits(lo_theirs->id_velX));
        QCOMPARE(uf_bits(lo_mass->id_velY), uf_bits(lo_theirs->id_velY));
        ++lo_other;
    }
}

void tst_uo_world::pieces_give_the_file_data() {
    QTest::addColumn<int>("threads");
    QTest::newRow("one thread") << 1;
    QTest::newRow("four threads") << 4;
}

// The text written in pieces, on threads or not, is the writer's own, holes
// in the walks and all; a number the file cannot hold fails it the same way.
void tst_uo_world::pieces_give_the_file() {
    QFETCH(int, threads);
    uo_world lo_world;
    lo_world.setthreads(threads);
    QCOMPARE(lo_world.uf_threads(), threads);
    uo_worlddata lo_data;
    uo_cloth lo_cloth;
    lo_cloth.ii_columns = 190; // more masses and springs than one piece holds
    lo_cloth.ii_rows = 180;
    lo_cloth.id_spacing = 20;
    lo_cloth.ii_muscleevery = 5;
    addcloth(lo_data, lo_cloth);
    QVERIFY(uf_build(lo_world, uf_filetext(lo_data)).ib_complete);
    lo_world.io_canvas.setsize(9855, 4575);
    std::int16_t li_code = 0;
    for (int li = 0; li < 3; ++li) {
        lo_world.step(li_code);
    }
    for (const std::uint32_t li_place : {7u, 40000u, 100000u}) {
        lo_world.io_springs->Delete(std::string(lo_world.io_springs->uf_at(li_place)->Name()));
    }
    lo_world.io_masses->Delete(std::string(lo_world.io_masses->uf_at(33000)->Name()));

    std::size_t li_pieces = 0;
    const auto lf_joined = [&](std::string& as_error) {
        std::vector<std::string> la_pieces;
        std::string ls_text;
        if (!lo_world.uf_writepieces(la_pieces, as_error)) {
            return std::string("(refused)");
        }
        li_pieces = la_pieces.size();
        for (const std::string& ls_piece : la_pieces) {
            ls_text += ls_piece;
        }
        return ls_text;
    };
    // The same pieces handed over in order as they are made; ai_failat:
    // the store that fails, counted from 1 (0: none).
    std::size_t li_stores = 0;
    const auto lf_stored = [&](std::string& as_error, std::size_t ai_failat, bool& ab_made) {
        std::string ls_text;
        li_stores = 0;
        ab_made = lo_world.uf_writepieces(
            [&](std::string_view as_piece) {
                if (++li_stores == ai_failat) {
                    return false;
                }
                ls_text += as_piece;
                return true;
            },
            as_error);
        return ls_text;
    };
    const std::string ls_whole = uf_bytes(lo_world.uf_worlddata());
    std::string ls_error;
    bool lb_made = false;
    QCOMPARE(lf_joined(ls_error), ls_whole);
    QVERIFY(ls_error.empty());
    QVERIFY2(li_pieces > 4, "the records' text came in more than one piece each");
    QCOMPARE(lf_stored(ls_error, 0, lb_made), ls_whole);
    QVERIFY(lb_made && ls_error.empty());
    QCOMPARE(li_stores, li_pieces);
    // A store that fails ends the making there, with no reason of its own.
    (void)lf_stored(ls_error, 3, lb_made);
    QVERIFY(!lb_made && ls_error.empty());
    QCOMPARE(li_stores, std::size_t{3});

    lo_world.io_masses->uf_at(34000)->id_x = 2e15;
    QCOMPARE(lf_joined(ls_error), std::string("(refused)"));
    QCOMPARE(QString::fromStdString(ls_error),
             QString("the World holds a number too large for a World file"));
    // Handed over as made, the pieces stop before the one that holds it.
    const std::string ls_before = lf_stored(ls_error, 0, lb_made);
    QVERIFY(!lb_made);
    QCOMPARE(QString::fromStdString(ls_error),
             QString("the World holds a number too large for a World file"));
    QVERIFY(ls_before.size() < ls_whole.size());
    QCOMPARE(ls_before, ls_whole.substr(0, ls_before.size()));
    QVERIFY(ls_before.find("\" 34000\"") == std::string::npos);
}

QTEST_MAIN(tst_uo_world)
#include "tst_uo_world.moc"

// A World whose file stores a size of its own runs headless with its walls
// there, as Play runs it in the window; --canvas, when given, still wins;
// a World that follows the window's size runs on the canvas it is given.
#include <QTemporaryDir>
#include <QPushButton>
#include <QTest>

#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "clothworld.h"
#include "mainwindow/w_main.h"
#include "platform/qt/uo_clock.h"
#include "platform/qt/uo_testask.h"
#include "platform/qt/uo_testclock.h"
#include "platform/twips.h"
#include "world/uo_headless.h"
#include "world/uo_world.h"
#include "worldfile/uo_worlddata.h"

using namespace flumo;
using namespace flumo::testworld;

namespace {

constexpr int gi_steps = 300;

// A cloth thrown right and down inside a 5000 x 3000 World: within the run
// it meets that World's floor and right wall, which a 9855 x 4575 canvas
// has far away, so the walls' place shows in every number.
std::string uf_smallworld(std::int32_t ai_width, std::int32_t ai_height) {
    uo_worlddata lo_world;
    lo_world.io_settings.id_k = 0.3;
    lo_world.io_settings.id_gravity = 0.7;
    lo_world.io_settings.id_amp = 0.5;
    lo_world.io_settings.ii_worldwidth = ai_width;
    lo_world.io_settings.ii_worldheight = ai_height;
    uo_cloth lo_cloth;
    lo_cloth.ii_columns = 5;
    lo_cloth.ii_rows = 3;
    lo_cloth.id_left = 3200;
    lo_cloth.id_top = 1800;
    lo_cloth.id_velX = 30;
    lo_cloth.id_velY = 5;
    lo_cloth.ii_muscleevery = 3;
    addcloth(lo_world, lo_cloth);
    return uf_filetext(lo_world);
}

// as_text read, stepped gi_steps times between walls at ad_width x
// ad_height, and written: what a run on that canvas must give.
std::string uf_steppedbetween(const std::string& as_text, double ad_width, double ad_height) {
    uo_world lo_world;
    if (!lo_world.uf_build(uf_readworld(as_text, lo_world.uf_settings())).ib_complete) {
        return "(not built)";
    }
    lo_world.io_canvas.setsize(static_cast<float>(ad_width), static_cast<float>(ad_height));
    std::int16_t li_code = 0;
    for (int li_step = 0; li_step < gi_steps; ++li_step) {
        lo_world.step(li_code);
    }
    std::string ls_text, ls_error;
    return uf_writeworld(lo_world.uf_worlddata(), ls_text, ls_error) ? ls_text : ls_error;
}

std::string uf_readall(const std::string& as_path) {
    std::ifstream lo_in(as_path, std::ios::binary);
    std::ostringstream lo_text;
    lo_text << lo_in.rdbuf();
    return lo_in ? lo_text.str() : std::string("(unreadable)");
}

} // namespace

class tst_uo_headlesssize : public QObject {
    Q_OBJECT

  private:
    uo_testask io_ask;
    uo_testclock io_clock;
    std::unique_ptr<QTemporaryDir> io_dir;

    std::string uf_path(const char* as_name) const {
        return io_dir->filePath(QLatin1String(as_name)).toStdString();
    }

    // The run's output, with the canvas given (ab_canvas) or left to the World.
    std::string uf_headless(const std::string& as_input, bool ab_canvas, double ad_width,
                            double ad_height) {
        uo_headlessrun lo_run;
        lo_run.is_input = as_input;
        lo_run.ii_steps = gi_steps;
        lo_run.id_width = ad_width;
        lo_run.id_height = ad_height;
        lo_run.ib_canvas = ab_canvas;
        std::ostringstream lo_out, lo_err;
        if (uf_runheadless(lo_run, lo_out, lo_err) != gi_headlessdone) {
            return "(failed) " + lo_err.str();
        }
        return lo_out.str();
    }

  private slots:
    void initTestCase() { settwipsperpixel(15, 15); }
    void init() {
        setask(&io_ask);
        setclock(&io_clock);
        io_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(io_dir->isValid());
    }
    void cleanup() {
        io_dir.reset();
        setclock(nullptr);
        setask(nullptr);
    }

    // Without --canvas: byte for byte what the window saves after Play ran
    // the same steps, and not what the default canvas gives.
    void own_size_as_in_the_window() {
        const std::string ls_input = uf_path("in.flm");
        std::ofstream(ls_input, std::ios::binary) << uf_smallworld(5000, 3000);

        w_main lo_window;
        lo_window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&lo_window));
        lo_window.ClearWorld(false);
        lo_window.LoadWorld(ls_input);
        QCOMPARE(lo_window.io_canvas.Width(), 5000.0f);
        QCOMPARE(lo_window.io_canvas.Height(), 3000.0f);
        int li_steps = 0;
        io_clock.io_ondispatch = [&] {
            if (++li_steps >= gi_steps) {
                QTest::mouseClick(lo_window.cb_cancel, Qt::LeftButton);
            }
        };
        QTest::mouseClick(lo_window.cb_animate, Qt::LeftButton);
        io_clock.io_ondispatch = nullptr;
        QCOMPARE(lo_window.ii_steps, std::int64_t{gi_steps});
        QVERIFY(lo_window.uf_saveworld(uf_path("window.flm")));
        const std::string ls_window = uf_readall(uf_path("window.flm"));

        const std::string ls_headless = uf_headless(ls_input, false, 9855, 4575);
        QCOMPARE(ls_headless, ls_window);
        QCOMPARE(ls_headless, uf_steppedbetween(uf_smallworld(5000, 3000), 5000, 3000));
        QVERIFY(ls_headless != uf_steppedbetween(uf_smallworld(5000, 3000), 9855, 4575));
    }

    // --canvas given wins over the World's own size; a World that follows
    // the window runs on the canvas it is given, given or not.
    void given_canvas_data() {
        QTest::addColumn<int>("ownwidth"); // 0: follows the window
        QTest::addColumn<int>("ownheight");
        QTest::addColumn<bool>("given");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("wallx"); // where the walls must stand
        QTest::addColumn<double>("wally");
        QTest::newRow("own size, --canvas given") << 5000 << 3000 << true << 9855.0 << 4575.0
                                                   << 9855.0 << 4575.0;
        QTest::newRow("own size, --canvas 5000x2500") << 5000 << 3000 << true << 5000.0
                                                       << 2500.0 << 5000.0 << 2500.0;
        QTest::newRow("own size, no --canvas") << 5000 << 3000 << false << 9855.0 << 4575.0
                                                << 5000.0 << 3000.0;
        QTest::newRow("follows, no --canvas") << 0 << 0 << false << 9855.0 << 4575.0 << 9855.0
                                              << 4575.0;
        QTest::newRow("follows, --canvas given") << 0 << 0 << true << 5000.0 << 3000.0 << 5000.0
                                                 << 3000.0;
    }
    void given_canvas() {
        QFETCH(int, ownwidth);
        QFETCH(int, ownheight);
        QFETCH(bool, given);
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(double, wallx);
        QFETCH(double, wally);
        const std::string ls_world = uf_smallworld(ownwidth, ownheight);
        const std::string ls_input = uf_path("in.flm");
        std::ofstream(ls_input, std::ios::binary) << ls_world;
        QCOMPARE(uf_headless(ls_input, given, width, height),
                 uf_steppedbetween(ls_world, wallx, wally));
    }
};

QTEST_MAIN(tst_uo_headlesssize)
#include "tst_uo_headlesssize.moc"

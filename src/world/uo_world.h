#pragma once
// One World apart from any window: the masses and springs, the canvas they
// keep their pictures on, the World settings, the one-step order and the
// World's file description. The main window owns one and shows it; a
// headless run, a benchmark or a test uses one without a window.
//
// Settings are in the panel's units: gravity, drag, K and the muscle drive
// are slider values / 1000, so each is a whole number of thousandths within
// its slider's range once it went through uf_limitsetting.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/masses.h"
#include "model/springs.h"
#include "model/uo_stepinputs.h"
#include "model/uo_stepthreads.h"
#include "platform/uo_canvas.h"
#include "world/uo_worldbuild.h"
#include "world/uo_worldsnapshot.h"
#include "worldfile/uo_recordcount.h"
#include "worldfile/uo_worlddata.h"

namespace flumo {

// The four sliders of the settings panel: their top value (bottom is 0) and
// their scale, as the main window's designs give them.
enum class ge_setting { gravity, drag, k, amp };
struct uo_settingrange {
    std::int16_t ii_max;    // slider value at the top end; the setting's top is ii_max / 1000
    std::int16_t ii_scale;  // 1 square law, 0 linear
};
uo_settingrange uf_settingrange(ge_setting ae_setting);

// ad_value as its slider leaves it: ad_value x 1000 limited to the slider's
// range, rounded to a whole value, through the slider's whole positions and
// back, / 1000. Gravity 4.2 gives 4, K 0.2345 gives 0.234, K -1 gives 0.
double uf_limitsetting(ge_setting ae_setting, double ad_value);

class uo_world {
public:
    uo_world();
    ~uo_world();
    uo_world(const uo_world&) = delete;
    uo_world& operator=(const uo_world&) = delete;

    // What the masses and springs draw on; its size is the walls' (twips).
    uo_canvas io_canvas;
    // Always valid collections except inside the window's ClearWorld.
    std::unique_ptr<masses> io_masses;
    std::unique_ptr<springs> io_springs;

    // World settings.
    double id_gravity = 1.0;         // G, 0 to 4
    std::int16_t ii_gravity = 1;     // 1 gravity acts down, -1 up
    double id_drag = 0.1;            // 0 to 1
    double id_k = 0.2;               // 0 to 0.5; the K every new spring gets
    double id_amp = 0.25;            // muscle drive, 0 to 1
    double id_phase = 0;             // radians, 0 to 6.2831854
    std::int16_t ii_direction = 1;   // +1 or -1: the way the phase advances
    bool ib_autoreverse = true;
    std::int16_t ii_lastwall = 0;    // wall code of the last reversal; kept by clear
    bool ib_gravityactsdown = true;  // the flag the file stores beside ii_gravity
    // The World's own size, twips, which its canvas then has; 0 x 0: the
    // canvas's size is whoever shows it's (the window's).
    std::int32_t ii_worldwidth = 0;
    std::int32_t ii_worldheight = 0;

    // What a step reads, from the settings: G, its sign, drag, common K.
    uo_stepinputs uf_stepinputs() const;

    // One physics step with ao_in (the window hands in its sliders' values).
    // ai_code is the run's wall code, 0 at the start of a run and carried
    // from step to step. ao_held (may be null) is placed at
    // (ad_heldx, ad_heldy) instead of moving.
    void step(const uo_stepinputs& ao_in, std::int16_t& ai_code, const uo_mass* ao_held = nullptr,
              double ad_heldx = 0, double ad_heldy = 0);
    // A step as Play takes it with nothing held, from the World's settings.
    void step(std::int16_t& ai_code) { step(uf_stepinputs(), ai_code); }
    // Moves every line, then every circle, whose pixel changed in the step.
    void redraw();

    // The threads a step shares its work out to, the caller's among them;
    // 1, the default, steps on the caller's thread alone. Every number a
    // step gives is the same whatever the count. The threads belong to this
    // World: Worlds of their own may be stepped at the same time.
    void setthreads(int ai_threads);
    int uf_threads() const;
    // Those threads, for other work between two steps (the quantities);
    // null for one thread.
    uo_stepthreads* uf_pool() const { return io_threads.get(); }

    // Deletes every spring, then every mass (their pictures leave the
    // canvas), puts fresh empty collections in their place and the default
    // settings back, the phase 0; ii_lastwall stays.
    void clear();

    // A mass under as_name (a made key when empty); null, changing nothing,
    // when the key or its canvas name is taken.
    std::shared_ptr<uo_mass> uf_addmass(double ad_x, double ad_y, bool ab_fixed,
                                        const std::string& as_name);
    // A relaxed spring with the World's K, drawn; null when its line's name
    // is taken.
    std::shared_ptr<uo_spring> uf_addspring(std::shared_ptr<uo_mass> ao_mass1,
                                            std::shared_ptr<uo_mass> ao_mass2);

    // The settings as the file stores them.
    uo_worldsettings uf_settings() const;
    // Takes the file's settings: G, drag, K and the drive limited as the
    // sliders limit them, the rest as given.
    void setsettings(const uo_worldsettings& ao_set);

    // Fills the World, which the caller has cleared, from what the reader
    // gave: the settings, then the records in order through uf_addmass
    // (velocities set) and uf_addspring (start length set, a muscle with
    // its phase), up to the first refused record. The reader's own ending
    // (invalid keyword, a record that failed to read) is ao_read.ie_end.
    // A record is refused when it is a mass whose key or canvas name is
    // taken or a spring naming a mass not present (ib_complete false).
    uo_built uf_build(const uo_worldread& ao_read);
    // Room for that many more masses and springs in the collections and on
    // the canvas, so that their tables do not grow step by step while a
    // World is built.
    void makeroom(const uo_recordcount& ao_room);

    // Reads the World file's bytes (uf_readworld on the World's threads,
    // from the World's settings) and builds the World, which the caller has
    // cleared, as the records come: the same World and ao_read as reading
    // first and then uf_build give, save that ao_read keeps no records (only
    // their count) and that the records of a reading that did not complete
    // are built up to its end or the first refused one.
    // Room for the records the bytes count (uf_countrecords) is made first,
    // as uf_build makes it.
    // ao_donebelow as uf_readworld's.
    uo_built uf_readbuild(std::string_view as_bytes, uo_worldread& ao_read,
                          const uo_donebelow& ao_donebelow = {});
    // The same, pulling the bytes from ao_source piece by piece on the
    // caller's thread: memory follows the World built, not the file. Room
    // is made for ao_room's records (the caller may have counted them).
    uo_built uf_readbuild(uo_bytesource ao_source, uo_worldread& ao_read,
                          const uo_recordcount& ao_room = {});

    // The World as the file holds it: settings, every mass, then every
    // spring, each in collection order.
    uo_worlddata uf_worlddata() const;

    // The file's text of the same, in pieces to be stored one after
    // another, written on the World's threads (see uf_writepieces).
    bool uf_writepieces(std::vector<std::string>& ao_pieces, std::string& as_error) const;
    // The same pieces handed to ao_store in order as they are made on the
    // World's threads, never held whole (see uf_writepieces in
    // world/uo_worldbuild.h); fits uf_replacefile's piece maker.
    bool uf_writepieces(const std::function<bool(std::string_view)>& ao_store,
                        std::string& as_error) const;

    // A copy of the same, quick to take while the World runs (the autosave
    // takes one between two steps); uf_worlddata(copy) gives the records.
    // Copies taken while no mass or spring came or went share their keys.
    uo_worldsnapshot uf_snapshot() const;

private:
    mutable std::shared_ptr<const uo_worldsnapshot::uo_keys> io_snapshotkeys;
    std::unique_ptr<uo_stepthreads> io_threads; // null for one thread
};

} // namespace flumo

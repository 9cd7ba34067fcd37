#include "world/uo_world.h"

#include <algorithm>
#include <new>
#include <optional>
#include <utility>
#include <variant>

#include "controls/uc_scrollmap.h"
#include "model/uo_step.h"

namespace flumo {

namespace {

// Slider value per unit of a setting.
constexpr double gd_sliderscale = 1000.0;

} // namespace

uo_settingrange uf_settingrange(ge_setting ae_setting) {
    switch (ae_setting) {
    case ge_setting::gravity:
        return {4000, 1};
    case ge_setting::drag:
        return {1000, 1};
    case ge_setting::k:
        return {500, 1};
    case ge_setting::amp:
        break;
    }
    return {1000, 0};
}

double uf_limitsetting(ge_setting ae_setting, double ad_value) {
    // The slider's own mapping: the value is limited and rounded, stored as
    // the whole position nearest to it and read back from that position.
    const uo_settingrange lo_range = uf_settingrange(ae_setting);
    uc_scrollmap lo_map;
    lo_map.ii_min = 0;
    lo_map.ii_max = lo_range.ii_max;
    lo_map.setscalemode(lo_range.ii_scale);
    lo_map.setvalue(ad_value * gd_sliderscale);
    return lo_map.uf_PositionToValue() / gd_sliderscale;
}

uo_world::uo_world()
    : io_masses(std::make_unique<masses>()), io_springs(std::make_unique<springs>()) {}

uo_world::~uo_world() {
    // Springs hold their masses; both take their pictures off io_canvas,
    // which outlives them.
    io_springs.reset();
    io_masses.reset();
}

uo_stepinputs uo_world::uf_stepinputs() const {
    uo_stepinputs lo_in;
    lo_in.id_gravity = id_gravity;
    lo_in.ii_gravity = ii_gravity;
    lo_in.id_drag = id_drag;
    lo_in.id_k = id_k;
    return lo_in;
}

void uo_world::step(const uo_stepinputs& ao_in, std::int16_t& ai_code, const uo_mass* ao_held,
                    double ad_heldx, double ad_heldy) {
    uo_stepsettings lo_set;
    lo_set.io_in = ao_in;
    lo_set.id_amp = id_amp;
    lo_set.ib_autoreverse = ib_autoreverse;
    uo_stepstate lo_state;
    lo_state.id_phase = id_phase;
    lo_state.ii_direction = ii_direction;
    lo_state.ii_lastwall = ii_lastwall;
    lo_state.ii_code = ai_code;
    uf_step(*io_masses, *io_springs, lo_set, lo_state, ao_held, ad_heldx, ad_heldy,
            io_threads.get());
    id_phase = lo_state.id_phase;
    ii_direction = lo_state.ii_direction;
    ii_lastwall = lo_state.ii_lastwall;
    ai_code = lo_state.ii_code;
}

bool uo_world::uf_writepieces(std::vector<std::string>& ao_pieces, std::string& as_error) const {
    return flumo::uf_writepieces(uf_settings(), *io_masses, *io_springs, uf_threads(), ao_pieces,
                                 as_error);
}

bool uo_world::uf_writepieces(const std::function<bool(std::string_view)>& ao_store,
                              std::string& as_error) const {
    return flumo::uf_writepieces(uf_settings(), *io_masses, *io_springs, uf_threads(), ao_store,
                                 as_error);
}

void uo_world::setthreads(int ai_threads) {
    if (ai_threads <= 1) {
        io_threads.reset();
    } else if (!io_threads || io_threads->uf_threads() != ai_threads) {
        io_threads = std::make_unique<uo_stepthreads>(ai_threads);
    }
}

int uo_world::uf_threads() const { return io_threads ? io_threads->uf_threads() : 1; }

void uo_world::redraw() { uf_redraw(*io_masses, *io_springs, io_threads.get()); }

void uo_world::clear() {
    // The walks may delete the element they stand on; the key is copied
    // first, since the deletion destroys the object that holds it.
    for (const auto& lo_spring : io_springs->NewEnum()) {
        const std::string ls_name = lo_spring->Name();
        io_springs->Delete(ls_name);
    }
    for (const auto& lo_mass : io_masses->NewEnum()) {
        const std::string ls_name = lo_mass->Name();
        io_masses->Delete(ls_name);
    }
    io_springs = std::make_unique<springs>();
    io_masses = std::make_unique<masses>();

    const std::int16_t li_lastwall = ii_lastwall;
    const uo_worldsettings lo_defaults;
    setsettings(lo_defaults);
    ii_lastwall = li_lastwall;
}

std::shared_ptr<uo_mass> uo_world::uf_addmass(double ad_x, double ad_y, bool ab_fixed,
                                              const std::string& as_name) {
    return io_masses->Add(&io_canvas, ad_x, ad_y, ab_fixed, as_name);
}

std::shared_ptr<uo_spring> uo_world::uf_addspring(std::shared_ptr<uo_mass> ao_mass1,
                                                  std::shared_ptr<uo_mass> ao_mass2) {
    return io_springs->Add(&io_canvas, std::move(ao_mass1), std::move(ao_mass2), id_k);
}

uo_worldsettings uo_world::uf_settings() const {
    uo_worldsettings lo_set;
    lo_set.id_k = id_k;
    lo_set.id_gravity = id_gravity;
    lo_set.id_phase = id_phase;
    lo_set.id_amp = id_amp;
    lo_set.id_drag = id_drag;
    lo_set.ii_direction = ii_direction;
    lo_set.ii_gravity = ii_gravity;
    lo_set.ib_autoreverse = ib_autoreverse;
    lo_set.ib_gravityactsdown = ib_gravityactsdown;
    lo_set.ii_worldwidth = ii_worldwidth;
    lo_set.ii_worldheight = ii_worldheight;
    return lo_set;
}

void uo_world::setsettings(const uo_worldsettings& ao_set) {
    id_k = uf_limitsetting(ge_setting::k, ao_set.id_k);
    id_gravity = uf_limitsetting(ge_setting::gravity, ao_set.id_gravity);
    id_amp = uf_limitsetting(ge_setting::amp, ao_set.id_amp);
    id_drag = uf_limitsetting(ge_setting::drag, ao_set.id_drag);
    id_phase = ao_set.id_phase;
    ii_direction = ao_set.ii_direction;
    ii_gravity = ao_set.ii_gravity;
    ib_autoreverse = ao_set.ib_autoreverse;
    ib_gravityactsdown = ao_set.ib_gravityactsdown;
    // The walls stand before the first mass is placed between them.
    ii_worldwidth = ao_set.ii_worldwidth;
    ii_worldheight = ao_set.ii_worldheight;
    if (ii_worldwidth > 0 && ii_worldheight > 0) {
        io_canvas.setsize(static_cast<float>(ii_worldwidth), static_cast<float>(ii_worldheight));
    }
    // A K that changed reaches every spring that follows the common one.
    for (const auto& lo_spring : io_springs->NewEnum()) {
        lo_spring->uf_setK(id_k);
    }
}

void uo_world::makeroom(const uo_recordcount& ao_room) {
    // A count is a hint, taken before a record is read: never more than a
    // collection can hold, and room that cannot be had is left to the
    // records themselves (a file of keyword lines alone must be refused
    // as invalid, not fail for want of memory).
    const std::size_t li_masses = std::min<std::size_t>(ao_room.ii_masses, uo_massstore::gi_most);
    const std::size_t li_springs =
        std::min<std::size_t>(ao_room.ii_springs, uo_springstore::gi_most);
    try {
        io_masses->reserve(static_cast<std::size_t>(io_masses->Count()) + li_masses);
        io_springs->reserve(static_cast<std::size_t>(io_springs->Count()) + li_springs);
        io_canvas.reservemore(li_masses, li_springs);
    } catch (const std::bad_alloc&) {
    }
}

uo_built uo_world::uf_build(const uo_worldread& ao_read) {
    setsettings(ao_read.io_settings);
    // Room for every record first: the key indexes and the canvas's name
    // table then never grow while the World is built.
    std::size_t li_masses = 0;
    for (const uo_worldrecord& lo_record : ao_read.io_records) {
        li_masses += std::holds_alternative<uo_massrecord>(lo_record) ? 1 : 0;
    }
    makeroom({li_masses, ao_read.io_records.size() - li_masses});
    return uf_buildworld(ao_read.io_records, *io_masses, *io_springs, &io_canvas, id_k);
}

namespace {

// Builds a World as its records are read, under the settings read first.
class uo_buildsink : public uo_recordsink {
  public:
    uo_buildsink(uo_world& ao_world, const uo_recordcount& ao_room)
        : io_world(ao_world), io_room(ao_room) {}
    void settings(const uo_worldsettings& ao_settings) override {
        io_world.setsettings(ao_settings);
        io_world.makeroom(io_room);
        io_builder.emplace(*io_world.io_masses, *io_world.io_springs, &io_world.io_canvas,
                           io_world.id_k);
    }
    ge_take uf_take(const uo_massrecord& ao_mass) override { return io_builder->uf_take(ao_mass); }
    ge_take uf_take(const uo_springrecord& ao_spring) override {
        return io_builder->uf_take(ao_spring);
    }
    void names(std::unordered_set<std::string>& ao_names) const override {
        io_world.io_masses->uf_each(
            [&ao_names](const uo_mass& ao_mass) { ao_names.insert(ao_mass.Name()); });
    }
    uo_built uf_built() const { return io_builder ? io_builder->uf_built() : uo_built(); }

  private:
    uo_world& io_world;
    uo_recordcount io_room;
    std::optional<uo_worldbuilder> io_builder;
};

} // namespace

uo_built uo_world::uf_readbuild(std::string_view as_bytes, uo_worldread& ao_read,
                                const uo_donebelow& ao_donebelow) {
    uo_buildsink lo_sink(*this, uf_countrecords(as_bytes));
    ao_read = uf_readworld(as_bytes, uf_settings(), uf_threads(), lo_sink, std::size_t{1} << 22,
                           ao_donebelow);
    return lo_sink.uf_built();
}

uo_built uo_world::uf_readbuild(uo_bytesource ao_source, uo_worldread& ao_read,
                                const uo_recordcount& ao_room) {
    uo_buildsink lo_sink(*this, ao_room);
    ao_read = uf_readworld(std::move(ao_source), uf_settings(), lo_sink);
    return lo_sink.uf_built();
}

uo_worlddata uo_world::uf_worlddata() const {
    return flumo::uf_worlddata(uf_settings(), *io_masses, *io_springs);
}

uo_worldsnapshot uo_world::uf_snapshot() const {
    uo_worldsnapshot lo_copy = flumo::uf_snapshot(uf_settings(), *io_masses, *io_springs, io_snapshotkeys);
    io_snapshotkeys = lo_copy.io_keys;
    return lo_copy;
}

} // namespace flumo

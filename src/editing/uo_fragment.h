#pragma once
// A part of a World on its way through the clipboard, and the clipboard's
// text form of it: a whole World file (title, settings, flags, records,
// "..."), so that a copy pastes into another window and a World file copied
// from a text editor pastes in. Pasting takes only the records; the
// settings and flags of the text are left aside.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/masses.h"
#include "model/springs.h"
#include "platform/uo_canvas.h"
#include "worldfile/uo_worlddata.h"

namespace flumo {

// The MIME type of a World file on the clipboard; plain text carries the
// same bytes.
inline constexpr const char* gs_worldmime = "application/x-flumo-world";

struct uo_fragment {
    std::vector<uo_massrecord> io_masses;
    // Springs refer to masses of io_masses by name.
    std::vector<uo_springrecord> io_springs;
    // Per spring, its own K, or a negative number when it follows the
    // World's K. The file does not hold it, so a fragment read from text
    // has none; a copy kept inside the program does.
    std::vector<double> ia_ownK;

    bool uf_empty() const { return io_masses.empty(); }
};

// The given masses, in the order given, and those of the given springs whose
// both ends are among them.
uo_fragment uf_fragment(const std::vector<std::shared_ptr<uo_mass>>& ao_masses,
                        const std::vector<std::shared_ptr<uo_spring>>& ao_springs);

// The World file text of a fragment under ao_settings; false with as_error
// when a number cannot be written so that it reads back.
bool uf_fragmenttext(const uo_fragment& ao_fragment, const uo_worldsettings& ao_settings,
                     std::string& as_text, std::string& as_error);

// Reads a fragment from World file text. False, with as_error a sentence
// for the user, for text that is not a World file, a World file that stops
// at a failing record, or one without a mass. Text of ai_least bytes or
// more is parsed in parts on ai_threads threads (0: one per hardware
// thread), to the same fragment: a paste of 10k masses is about 2.6 MB of
// text, which one thread reads in some 35 ms.
inline constexpr std::size_t gi_fragmentleast = std::size_t{1} << 18;
bool uf_readfragment(std::string_view as_text, uo_fragment& ao_fragment, std::string& as_error,
                     int ai_threads = 0, std::size_t ai_least = gi_fragmentleast);

// The centre of the box around the fragment's mass centres, twips.
void uf_fragmentcentre(const uo_fragment& ao_fragment, double& ad_x, double& ad_y);

struct uo_addedfragment {
    std::vector<std::shared_ptr<uo_mass>> io_masses;   // in fragment order
    std::vector<std::shared_ptr<uo_spring>> io_springs;
};

// Adds the fragment shifted by (ad_dx, ad_dy): every mass under a made key
// (the collections' key rule, in fragment order) with its velocity and fixed
// flag, then every spring between the new masses, relaxed at their new
// positions, with ad_k or its own K, its start length and, for a muscle,
// its phase. Nothing is selected. A mass whose canvas name is taken (a
// hand-edited key in the World) is left out, and so are its springs.
uo_addedfragment uf_addfragment(const uo_fragment& ao_fragment, double ad_dx, double ad_dy,
                                masses& ao_masses, springs& ao_springs, uo_canvas* apb_canvas,
                                double ad_k);

} // namespace flumo

#pragma once
// A search run from the command line: read IN, search, write OUT, with a
// line per generation (at most one a second) on ao_out:
//
//   start=D muscles=M islands=I                 the World's own phases
//   generation=G best=D mean=M evaluations=E seconds=T
//   ...
//   best=D                                      the score of OUT, all digits
//
// D is in twips: the change of the free masses' mean x over one trial, as
// the direction counts it. Messages go to ao_err as "flumo: ...".

#include <functional>
#include <iosfwd>
#include <memory>

#include "evolve/uo_evolveline.h"
#include "evolve/uo_evolvesearch.h"

namespace flumo {

// The search itself: uf_evolve on this machine, or one spread over ranks.
using uo_searcher =
    std::function<uo_evolveresult(std::shared_ptr<const uo_trialbase>, const uo_evolvesettings&,
                                  const std::function<void(const uo_evolveprogress&)>&)>;

// Exit codes, as for a headless run.
inline constexpr int gi_evolvedone = 0;
inline constexpr int gi_evolvebadinput = 1;  // IN refused, or no muscle or free mass
inline constexpr int gi_evolvebadoutput = 2; // OUT could not be written

// Reads, searches with ao_search (uf_evolve when empty), writes. OUT is
// written only when the search ran to its end; on any failure it stays as
// it was. With ab_report false (a helping process of a search spread over
// several) nothing is printed and nothing written, the exit code the same.
int uf_runevolve(const uo_evolveline& ao_line, std::ostream& ao_out, std::ostream& ao_err,
                 const uo_searcher& ao_search = {}, bool ab_report = true);

// The line for one generation, with its line break.
std::string uf_progressline(const uo_evolveprogress& ao_step);

} // namespace flumo

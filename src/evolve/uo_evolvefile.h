#pragma once
// The World file of a search, in and out. The input is read as a headless
// run reads it; the base a search starts from is that World written and read
// back, which is the World the result file will hold apart from its phases.
// So a trial of the base with phases that the file holds exactly is a run
// of the written file, to the bit.

#include <string>
#include <vector>

#include "evolve/uo_trial.h"

namespace flumo {

// Reads as_path into ao_base with the walls of a (ad_width x ad_height)
// canvas; when ab_canvas is false, a World whose file stores a size of its
// own keeps its walls there, as a headless run does. False, with as_error
// saying why, for a file a headless run refuses, and for a World that holds
// no muscle or no free mass.
bool uf_loadbase(const std::string& as_path, float ad_width, float ad_height, uo_trialbase& ao_base,
                 std::string& as_error, bool ab_canvas = true);

// Writes the base with aa_phases (one per muscle, as the file holds them)
// to as_path atomically. False, with as_error, when it could not; as_path
// then stays as it was.
bool uf_savephases(const uo_trialbase& ao_base, const std::vector<double>& aa_phases,
                   const std::string& as_path, std::string& as_error);

} // namespace flumo

#pragma once
// The quantities of a headless run as a CSV file (--quantities): the header
// and one row per state the run goes through, step 0 (the World as read)
// to step N. Standard library and the World only.

#include <cstdint>
#include <iosfwd>
#include <string>

#include "analysis/uo_quantities.h"
#include "world/uo_headless.h"

namespace flumo {

// Rows written to a new file beside the target, which replaces the target
// only when commit() succeeds; a file that is given up (or whose object
// goes without a commit) leaves the target as it was and no temporary file.
class uo_quantityfile {
  public:
    uo_quantityfile() = default;
    ~uo_quantityfile();
    uo_quantityfile(const uo_quantityfile&) = delete;
    uo_quantityfile& operator=(const uo_quantityfile&) = delete;

    // Creates the temporary file and writes the header. False, with
    // as_error, when as_path is no regular file or nothing can be made there.
    bool uf_open(const std::string& as_path, std::string& as_error);
    // One row; false, with as_error, once a write failed.
    bool uf_add(const uo_sample& ao_sample, std::string& as_error);
    // Flushes, syncs and renames over the target.
    bool uf_commit(std::string& as_error);
    // Removes the temporary file.
    void giveup();

  private:
    bool uf_flush(std::string& as_error);
    std::string is_path;
    std::string is_temp;
    std::string is_buffer;
    int ii_fd = -1;
};

// A headless run (world/uo_headless.h) that also writes the quantities of
// every step to as_csv; with as_csv empty, the plain run. A CSV that cannot
// be made or written ends the run with gi_headlessbadoutput, saying why on
// ao_err, before OUT is written; the CSV itself stays as it was then. It
// replaces the old file only after OUT was written.
int uf_runwithquantities(uo_headlessrun ao_run, const std::string& as_csv, std::ostream& ao_out,
                         std::ostream& ao_err);

} // namespace flumo

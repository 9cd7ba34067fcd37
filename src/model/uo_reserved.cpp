/*
 * Backs uo_reservedarray with private anonymous mappings: a range is first mapped without access,
 * then opened piece by piece in place, and unmapped as a whole.
 */
#include "model/uo_reserved.h"

#include <sys/mman.h>
#include <unistd.h>

namespace flumo {

void* uf_reserveaddresses(std::size_t ai_bytes) {
    // No access and no swap behind it: the range costs address space only.
    void* lo_at = mmap(nullptr, ai_bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                       -1, 0);
    // mmap reports failure as MAP_FAILED, not null, while uo_reservedarray::reserve tests for null
    // before it tries half the size.
    return lo_at == MAP_FAILED ? nullptr : lo_at;
}

void commitaddresses(void* ao_at, std::size_t ai_bytes) {
    // mprotect needs ao_at on a page boundary; grow keeps to that by committing in whole pages.
    if (mprotect(ao_at, ai_bytes, PROT_READ | PROT_WRITE) != 0) {
        throw std::bad_alloc();
    }
}

void releaseaddresses(void* ao_at, std::size_t ai_bytes) {
    munmap(ao_at, ai_bytes);
}

void discardaddresses(void* ao_at, std::size_t ai_bytes) {
    (void)madvise(ao_at, ai_bytes, MADV_DONTNEED);
}

std::size_t uf_pagebytes() {
    static const std::size_t li_page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return li_page;
}

} // namespace flumo

#include "platform/uo_memory.h"

#include <cstddef> // defines __GLIBC__ where that is the C library

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace flumo {

void uf_givebackbigblocks() {
#if defined(__GLIBC__)
    // A fixed bound also keeps the C library from moving it.
    (void)mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
}

} // namespace flumo

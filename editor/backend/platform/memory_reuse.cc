#include "editor/backend/platform/memory_reuse.hh"

#include <cstdlib> // names the C library

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace uvak::platform {

void keep_freed_memory()
{
#if defined(__GLIBC__)
    // Large blocks would otherwise be mapped on their own and unmapped when freed; from the heap, a
    // freed block is reused, and the heap's top is given back only beyond the threshold. One heap for
    // all threads: a block freed by one serves the next request whichever thread runs it, where
    // per-thread heaps would each keep a document's worth.
    ::mallopt(M_ARENA_MAX, 1);
    ::mallopt(M_MMAP_MAX, 0);
    ::mallopt(M_TRIM_THRESHOLD, 512 << 20);
#endif
}

} // namespace uvak::platform

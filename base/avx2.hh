// The loops that step over text 32 bytes at a time. UVAK_AVX2 is defined where they can be compiled
// (x86-64 with GCC or Clang); has_avx2() tells whether the processor running us can run them. Every
// such loop keeps a plain one beside it, for other processors and other systems.
#pragma once

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define UVAK_AVX2 1
#include <immintrin.h>
#endif

namespace uvak::base {

inline bool has_avx2()
{
#ifdef UVAK_AVX2
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
#else
    return false;
#endif
}

} // namespace uvak::base

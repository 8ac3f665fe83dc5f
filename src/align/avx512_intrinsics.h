// <immintrin.h> for the AVX-512 units. GCC 12's AVX-512 intrinsics start
// their unmasked results from an undefined vector, which -Wuninitialized and
// -Wmaybe-uninitialized report at every use (GCC bug 105593); the headers'
// code is silenced here, before they are read.
#pragma once

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#else
#include <immintrin.h>
#endif

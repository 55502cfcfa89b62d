// What the SSE-tier float filter kernels (the SSSE3-tier 2-D kernels and the
// instruction-level modules) keep on top of the lane layer, whose LoadAs and
// StoreAs, LoadN and StoreN (exactly k floats, so a row's last access ends at
// its last float) and Extract (shifted windows of two neighbouring vectors)
// they use: fences that keep the written order of sums and loads, a
// compile-time loop that hands its body the index as a constant, and the
// alpha-lane mask and merge.
//
// Arithmetic on __m128 is written with the compiler's vector operators
// (a + b is one addps, a * b one mulps); contraction is off in every build,
// so every product is rounded before it is added.
#ifndef KERNELS_FVEC4_H
#define KERNELS_FVEC4_H

#include <immintrin.h>
#include <stddef.h>
#include <stdint.h>

#include <type_traits>
#include <utility>

#include "kzr_build.h"
#include "kzr_lanes.h"

KZR_BEGIN
namespace fv {

typedef lanes::Vec<lanes::F32x4> V;

// v, as a register value made at this point of the code. The compiler folds
// a chain of single-use sums (acc = acc + p, term after term) into one
// expression computed where its last term is, which turns a loop nest
// written term by term into one sum after the other with every shared
// window and tap alive meanwhile; and it loads a value used twice from
// memory twice rather than copy it. A kept value is neither: the code keeps
// the written order and its loads.
KZR_FORCE_INLINE V Kept(V v) {
    __asm__("" : "+x"(v));
    return v;
}
// p, as a pointer the compiler knows nothing about: loads through it are
// made again rather than taken from a register that held the same floats
// for a while.
template <class T>
KZR_FORCE_INLINE T* Fresh(T* p) {
    __asm__ __volatile__("" : "+r"(p));
    return p;
}

// Calls f(std::integral_constant<int, I>) for I = 0..N-1 in order.
template <class F, int... I>
KZR_FORCE_INLINE void ForI(F&& f, std::integer_sequence<int, I...>) {
    (f(std::integral_constant<int, I>()), ...);
}
template <int N, class F>
KZR_FORCE_INLINE void For(F&& f) {
    ForI(f, std::make_integer_sequence<int, N>());
}

// Lane masks: LaneMask(k) has every bit set in lane k only.
KZR_FORCE_INLINE V LaneMask(int k) {
    alignas(16) static const int32_t m[8] = {0, 0, 0, -1, 0, 0, 0, 0};
    return lanes::LoadU(lanes::F32x4(), reinterpret_cast<const float*>(m + 3 - k));
}
// new in every lane but the one `keep` selects, whose bits come from old.
KZR_FORCE_INLINE V Merge(V nw, V old, V keep) { return lanes::Or(lanes::AndNot(keep, nw), lanes::And(keep, old)); }

}  // namespace fv
KZR_END

#endif  // KERNELS_FVEC4_H

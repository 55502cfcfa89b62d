// The AVX in-cache cores of the short lengths, where the passes' setup and
// loop control weigh most: for each length and direction the engine of
// psfftcore.h inlined into one body, so that every loop bound, stride and
// table offset is a constant. The same passes and operations as the general
// core, so the same bits. A file of its own, so that this inlining leaves
// the inlining of the general cores (psfftscore.cpp) as it is.
#include "psfftcore.h"

KZR_BEGIN
namespace fft {
namespace core {

#if KZR_IS_J7
namespace {

template <Dir D, int64_t N>
__attribute__((flatten)) void Fixed(const Cx* src, Cx* dst, const float* tw, const int32_t* T, Cx* buffer) {
    static_assert(HasFixed(N), "a length of the list");
    const bool toDst = dst != src && AlignedTo(dst, 4 * BuildPlan::B);
    float* work = reinterpret_cast<float*>(toDst ? dst : buffer);
    NormWith<BuildPlan, BuildPlan::P, D, true>(src, dst, N, tw, T, work, toDst);
}

}  // namespace

template <Dir D>
void NormFixed(const Cx* src, Cx* dst, int64_t N, const float* tw, const int32_t* T, Cx* buffer) {
    switch (N) {
        case 128: return Fixed<D, 128>(src, dst, tw, T, buffer);
        case 256: return Fixed<D, 256>(src, dst, tw, T, buffer);
        case 512: return Fixed<D, 512>(src, dst, tw, T, buffer);
        case 1024: return Fixed<D, 1024>(src, dst, tw, T, buffer);
        case 2048: return Fixed<D, 2048>(src, dst, tw, T, buffer);
        default: return Fixed<D, 4096>(src, dst, tw, T, buffer);
    }
}

template void NormFixed<Dir::Fwd>(const Cx*, Cx*, int64_t, const float*, const int32_t*, Cx*);
template void NormFixed<Dir::Inv>(const Cx*, Cx*, int64_t, const float*, const int32_t*, Cx*);
#endif

}  // namespace core
}  // namespace fft
KZR_END

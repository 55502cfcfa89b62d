// Partial loads and stores of the lane layer (LoadN, StoreN): k elements at
// any element misalignment, read or written exactly (the buffers hold only
// those elements, so the memory checker reports a byte beyond them), the
// other lanes of a load zero, the memory after a store untouched. The layer
// is compiled here in a namespace of the test's own; these ops have no
// build-dependent code.
#define KZR_BUILD wb
#define KZR_BUILD_ID 2
#include "../kzrcore/src/kzr_lanes.h"

#include <stdint.h>
#include <string.h>

#include <utility>

#include "kzrtest.h"

namespace {

namespace ln = kzr::wb::lanes;

// Every element offset within 16 bytes.
template <class T>
constexpr size_t kOffsets = 16 / sizeof(T);

template <class D, int K>
void CheckLoad() {
    typedef typename D::T T;
    constexpr int L = D::kLanes;
    for (size_t o = 0; o < kOffsets<T>; ++o) {
        kzrtest::ExactBuffer<T> src(K, o * sizeof(T));
        for (int i = 0; i < K; ++i) src[i] = (T)(i + 1);
        alignas(16) T out[L];
        ln::StoreU(out, ln::LoadN<K>(D(), src.data()));
        for (int i = 0; i < L; ++i) EXPECT_EQ(out[i], i < K ? (T)(i + 1) : (T)0) << "k " << K << " lane " << i;
    }
}

template <class D, int K>
void CheckStore() {
    typedef typename D::T T;
    constexpr int L = D::kLanes;
    alignas(16) T in[L];
    for (int i = 0; i < L; ++i) in[i] = (T)(i + 1);
    const auto v = ln::LoadU(D(), in);
    for (size_t o = 0; o < kOffsets<T>; ++o) {
        kzrtest::ExactBuffer<T> dst(K, o * sizeof(T));
        ln::StoreN<K>(dst.data(), v);
        for (int i = 0; i < K; ++i) EXPECT_EQ(dst[i], (T)(i + 1)) << "k " << K << " lane " << i;
    }
    // Natively: the element after the k stored ones keeps its value.
    T mem[L + 1];
    for (int i = 0; i <= L; ++i) mem[i] = (T)-7;
    ln::StoreN<K>(mem, v);
    for (int i = 0; i <= L; ++i) EXPECT_EQ(mem[i], i < K ? (T)(i + 1) : (T)-7) << "k " << K << " element " << i;
}

template <class D, int... K>
void CheckAll(std::integer_sequence<int, K...>) {
    (CheckLoad<D, K>(), ...);
    (CheckStore<D, K>(), ...);
}

TEST(Lanes, PartialFloat) { CheckAll<ln::F32x4>(std::integer_sequence<int, 1, 2, 3, 4>()); }
TEST(Lanes, PartialDouble) { CheckAll<ln::F64x2>(std::integer_sequence<int, 1, 2>()); }
TEST(Lanes, PartialInt) {
    CheckAll<ln::U8x16>(std::integer_sequence<int, 1, 2, 4, 8, 16>());
    CheckAll<ln::I16x8>(std::integer_sequence<int, 1, 2, 4, 8>());
    CheckAll<ln::I32x4>(std::integer_sequence<int, 1, 2, 4>());
}

// Lane-type semantics of the integer ops that depend on it: shifts right are
// arithmetic for signed lanes and logical for unsigned ones, and the SSE2
// extremes compare u8 lanes unsigned and i16 lanes signed (values on both
// sides of the sign bit tell each from the other form).
template <class D, int N>
void CheckShift() {
    typedef typename D::T T;
    constexpr int L = D::kLanes;
    alignas(16) T in[L], out[L];
    for (int i = 0; i < L; ++i) in[i] = (T)((i & 1) ? -(T)(1000 * i + 3) : (T)(1000 * i + 5));
    ln::StoreU(out, ln::ShiftRight<N>(D(), ln::LoadU(D(), in)));
    for (int i = 0; i < L; ++i) EXPECT_EQ(out[i], (T)(in[i] >> N)) << "lane " << i;
    ln::StoreU(out, ln::ShiftLeft<N>(D(), ln::LoadU(D(), in)));
    for (int i = 0; i < L; ++i) EXPECT_EQ(out[i], (T)((uint32_t)in[i] << N)) << "lane " << i;
}

template <class D>
void CheckExtremes() {
    typedef typename D::T T;
    constexpr int L = D::kLanes;
    const T vals[4] = {(T)0x7F, (T)0x80, (T)0x7FFF, (T)0x8000};
    alignas(16) T a[L], b[L], lo[L], hi[L];
    for (int i = 0; i < L; ++i) a[i] = vals[i % 4], b[i] = vals[(i / 4 + i + 1) % 4];
    const auto va = ln::LoadU(D(), a), vb = ln::LoadU(D(), b);
    ln::StoreU(lo, ln::Min(D(), va, vb));
    ln::StoreU(hi, ln::Max(D(), va, vb));
    for (int i = 0; i < L; ++i) {
        EXPECT_EQ(lo[i], a[i] < b[i] ? a[i] : b[i]) << "lane " << i;
        EXPECT_EQ(hi[i], a[i] > b[i] ? a[i] : b[i]) << "lane " << i;
    }
}

TEST(Lanes, IntegerLaneTypes) {
    CheckShift<ln::I16x8, 3>();
    CheckShift<ln::U16x8, 3>();
    CheckShift<ln::I32x4, 7>();
    CheckShift<ln::U32x4, 7>();
    CheckExtremes<ln::U8x16>();
    CheckExtremes<ln::I16x8>();
}

}  // namespace

// The lane layer: the one vocabulary of SIMD registers that every kernel
// family of a build writes its loops in.
//
// Types. A tag names a register by lane type and lane count; D::T is the
// lane type, D::V the register type, D::kLanes the count (Vec<D> = D::V):
//   F32x1, F64x1          one float or double (scalar code in the same form)
//   F32x4, F64x2          __m128, __m128d
//   F32x8, F64x4          __m256, __m256d (AVX build only)
//   I8x16, U8x16, I16x8, U16x8, I32x4, U32x4, I64x2, U64x2    __m128i
// Wide<T> is the widest tag of the build for T: 256 bits for float and
// double in the AVX build, 128 bits otherwise. AVX has no 256-bit integer
// arithmetic: its I32x8 (__m256i) only carries loads and conversions, and
// its U8x32 loads and stores of bytes.
//
// Ops are inline free functions on the registers themselves, so that code
// written with them compiles to the very instructions of the intrinsics it
// replaces. Tags are passed as temporaries (D()), never kept in variables:
// a variable, though empty, can change the order of the instructions; and
// an op nested in another (LoadDup in Set1) can swap the operands of
// commutative instructions where a family wrote the two apart. Ops whose
// register type does not say what they do take the tag first (Zero, Set1,
// loads, integer arithmetic and compares, widening and narrowing); the
// others are overloaded on the register types:
//   memory      Zero Set1 SetLane0, Load LoadU LoadAs<A> LoadN<K> LoadDup
//               LoadHalves LoadWiden LoadScalar, Store StoreU StoreAs<A> StoreN<K>
//               Stream FlushStream, GetLane
//   arithmetic  Add Sub Mul Div Min Max (Min/Max: the second operand when
//               either is NaN, as the instructions do; integer Min/Max take
//               the tag: u8 and i16 lanes in every build, others SSE4.1 on)
//   bits        And AndNot(a, b) = ~a & b, Or Xor, ShiftRightBytes<N>
//               ShiftLeftBytes<N>, CombineShiftRightBytes<N> (SSSE3 on),
//               ShiftLeft<N> ShiftRight<N> (integer lanes)
//   masks       Eq Lt Le NotLe Unordered (float), Eq Gt (integers), Select,
//               AnyTrue AllTrue BitsFromMask
//   shuffles    InterleaveLower/Upper (unpack), SplitEven/SplitOdd (even and
//               odd lanes of a pair, the inverse of the interleave; both work
//               within 128-bit blocks), Deinterleave/Interleave (both halves
//               at once), Extract<S> (lanes S.. of a pair), Transpose4x4,
//               Transpose8x8, LowerHalf UpperHalf Join, ConcatLowerLower
//               ConcatUpperUpper (128- and 256-bit), ConcatLowerUpper
//               (256-bit), DupEven DupOdd (SSE3 on), TableLookupBytes
//               (SSSE3 on)
//   conversion  BitCast (the same bits in another tag's register),
//               ConvertTo (exact: integers to float or double), RoundToInt
//               (in the current rounding mode), TruncateToInt (toward
//               zero), PromoteTo (widening of the low lanes), DemoteTo
//               (saturating narrowing of two registers)
// Names follow the common portable-SIMD conventions (Highway, OpenCV's
// universal intrinsics); stores take (pointer, register) as the families
// always did.
//
// Every op compiles to instructions of the build that includes it: ops above
// SSE2 exist only in the builds that have them (PromoteTo and the
// integer-source LoadWiden from SSE4.1; Extract uses a byte realignment from
// SSSE3 and two shuffles below), and Select uses the blend instruction from
// SSE4.1 on and a bitwise select below. Like all of a build's code, the layer
// lives in the build's namespace (kzr::jN::lanes).
//
// Families write their loops with these ops and keep on top of them only
// what is theirs (a window scheme, a rounding rule, an order of additions).
#ifndef KZR_LANES_H
#define KZR_LANES_H

#include <immintrin.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <type_traits>

#include "kzr_build.h"

// Plain inline, as the member functions of the families' former wrappers:
// each op is one instruction or a few, which the optimiser always inlines;
// forcing it would inline them at an earlier stage and reorder the loops'
// instructions.
#define KZR_LANE inline

KZR_BEGIN
namespace lanes {

// ---------------------------------------------------------------------------
// Tags
// ---------------------------------------------------------------------------

template <class Lane, int N> struct Simd;
#define KZR_LANES_TAG(Lane, N, Reg)                                                             \
    template <> struct Simd<Lane, N> {                                                          \
        typedef Lane T;                                                                         \
        typedef Reg V;                                                                          \
        static constexpr int kLanes = N;                                                        \
    };
KZR_LANES_TAG(float, 1, float)
KZR_LANES_TAG(double, 1, double)
KZR_LANES_TAG(float, 4, __m128)
KZR_LANES_TAG(double, 2, __m128d)
KZR_LANES_TAG(int8_t, 16, __m128i)
KZR_LANES_TAG(uint8_t, 16, __m128i)
KZR_LANES_TAG(int16_t, 8, __m128i)
KZR_LANES_TAG(uint16_t, 8, __m128i)
KZR_LANES_TAG(int32_t, 4, __m128i)
KZR_LANES_TAG(uint32_t, 4, __m128i)
KZR_LANES_TAG(int64_t, 2, __m128i)
KZR_LANES_TAG(uint64_t, 2, __m128i)
#if KZR_IS_J7
KZR_LANES_TAG(float, 8, __m256)
KZR_LANES_TAG(double, 4, __m256d)
KZR_LANES_TAG(int32_t, 8, __m256i)
KZR_LANES_TAG(uint8_t, 32, __m256i)
#endif
#undef KZR_LANES_TAG

typedef Simd<float, 1> F32x1;
typedef Simd<double, 1> F64x1;
typedef Simd<float, 4> F32x4;
typedef Simd<double, 2> F64x2;
typedef Simd<int8_t, 16> I8x16;
typedef Simd<uint8_t, 16> U8x16;
typedef Simd<int16_t, 8> I16x8;
typedef Simd<uint16_t, 8> U16x8;
typedef Simd<int32_t, 4> I32x4;
typedef Simd<uint32_t, 4> U32x4;
typedef Simd<int64_t, 2> I64x2;  // shuffles, loads and stores
typedef Simd<uint64_t, 2> U64x2;
#if KZR_IS_J7
typedef Simd<float, 8> F32x8;
typedef Simd<double, 4> F64x4;
typedef Simd<int32_t, 8> I32x8;  // loads, stores and conversions only
typedef Simd<uint8_t, 32> U8x32;  // loads and stores of bytes only
#endif

template <class D> using Vec = typename D::V;

// Integer tags (one register type, __m128i, for every width).
template <class D>
constexpr bool kIntTag = std::is_integral<typename D::T>::value && sizeof(typename D::V) == 16;
template <class D> using IfInt = std::enable_if_t<kIntTag<D>, int>;  // template <class D, IfInt<D> = 0>

template <class T> struct WideOf { typedef Simd<T, 16 / (int)sizeof(T)> type; };
#if KZR_IS_J7
template <> struct WideOf<float> { typedef F32x8 type; };
template <> struct WideOf<double> { typedef F64x4 type; };
#endif
template <class T> using Wide = typename WideOf<T>::type;

// ---------------------------------------------------------------------------
// Constants and whole registers. Scalars move through memcpy: their
// addresses need not be multiples of their size (LoadScalar: one element).
// ---------------------------------------------------------------------------

KZR_LANE float Zero(F32x1) { return 0.0f; }
KZR_LANE double Zero(F64x1) { return 0.0; }
KZR_LANE __m128 Zero(F32x4) { return _mm_setzero_ps(); }
KZR_LANE __m128d Zero(F64x2) { return _mm_setzero_pd(); }
template <class D, IfInt<D> = 0> KZR_LANE __m128i Zero(D) { return _mm_setzero_si128(); }

KZR_LANE float Set1(F32x1, float x) { return x; }
KZR_LANE double Set1(F64x1, double x) { return x; }
KZR_LANE __m128 Set1(F32x4, float x) { return _mm_set1_ps(x); }
KZR_LANE __m128d Set1(F64x2, double x) { return _mm_set1_pd(x); }
template <class D, IfInt<D> = 0> KZR_LANE __m128i Set1(D, typename D::T x) {
    if constexpr (sizeof(x) == 1) return _mm_set1_epi8((char)x);
    else if constexpr (sizeof(x) == 2) return _mm_set1_epi16((short)x);
    else if constexpr (sizeof(x) == 4) return _mm_set1_epi32((int)x);
    else return _mm_set1_epi64x((long long)x);
}

template <class T> KZR_LANE T LoadScalar(const T* p) {
    T v;
    memcpy(&v, p, sizeof v);
    return v;
}
// Whole registers: Load and Store need the register's alignment, LoadU and
// StoreU none.
#define KZR_LANES_MEMORY(Tag, V, T, pre, suf)                                                     \
    KZR_LANE V Load(Tag, const T* p) { return pre##_load_##suf(p); }                              \
    KZR_LANE V LoadU(Tag, const T* p) { return pre##_loadu_##suf(p); }                            \
    KZR_LANE void Store(T* p, V v) { pre##_store_##suf(p, v); }                                   \
    KZR_LANE void StoreU(T* p, V v) { pre##_storeu_##suf(p, v); }
KZR_LANES_MEMORY(F32x4, __m128, float, _mm, ps)
KZR_LANES_MEMORY(F64x2, __m128d, double, _mm, pd)
#if KZR_IS_J7
KZR_LANES_MEMORY(F32x8, __m256, float, _mm256, ps)
KZR_LANES_MEMORY(F64x4, __m256d, double, _mm256, pd)
KZR_LANE __m256i Load(I32x8, const int32_t* p) { return _mm256_load_si256(reinterpret_cast<const __m256i*>(p)); }
KZR_LANE __m256i LoadU(I32x8, const int32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
KZR_LANE __m256 Zero(F32x8) { return _mm256_setzero_ps(); }
KZR_LANE __m256d Zero(F64x4) { return _mm256_setzero_pd(); }
KZR_LANE __m256 Set1(F32x8, float x) { return _mm256_set1_ps(x); }
KZR_LANE __m256d Set1(F64x4, double x) { return _mm256_set1_pd(x); }
#endif
#undef KZR_LANES_MEMORY

// Scalars, aligned or not, go through memcpy.
#define KZR_LANES_SCALAR_MEMORY(Tag, T)                                                           \
    KZR_LANE T Load(Tag, const T* p) { return LoadScalar(p); }                                    \
    KZR_LANE T LoadU(Tag, const T* p) { return LoadScalar(p); }                                   \
    KZR_LANE void Store(T* p, T v) { memcpy(p, &v, sizeof v); }                                   \
    KZR_LANE void StoreU(T* p, T v) { memcpy(p, &v, sizeof v); }
KZR_LANES_SCALAR_MEMORY(F32x1, float)
KZR_LANES_SCALAR_MEMORY(F64x1, double)
#undef KZR_LANES_SCALAR_MEMORY

// Integers: one register type for every lane width.
template <class D, IfInt<D> = 0> KZR_LANE __m128i Load(D, const typename D::T* p) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(p));
}
template <class D, IfInt<D> = 0> KZR_LANE __m128i LoadU(D, const typename D::T* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
template <class T> KZR_LANE std::enable_if_t<std::is_integral<T>::value> Store(T* p, __m128i v) {
    _mm_store_si128(reinterpret_cast<__m128i*>(p), v);
}
template <class T> KZR_LANE std::enable_if_t<std::is_integral<T>::value> StoreU(T* p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

// x in lane 0, zeros above.
KZR_LANE __m128 SetLane0(F32x4, float x) { return _mm_set_ss(x); }
KZR_LANE __m128d SetLane0(F64x2, double x) { return _mm_set_sd(x); }
KZR_LANE __m128i SetLane0(I32x4, int32_t x) { return _mm_cvtsi32_si128(x); }

// Non-temporal store of a whole register (aligned address), or of one
// 32-bit integer (element alignment); FlushStream orders the non-temporal
// stores before every later store.
KZR_LANE void Stream(float* p, __m128 v) { _mm_stream_ps(p, v); }
template <class T> KZR_LANE std::enable_if_t<std::is_integral<T>::value> Stream(T* p, __m128i v) {
    _mm_stream_si128(reinterpret_cast<__m128i*>(p), v);
}
KZR_LANE void Stream(int32_t* p, int32_t v) { _mm_stream_si32(p, v); }
KZR_LANE void FlushStream() { _mm_sfence(); }
#if KZR_IS_J7
// 32 bytes at once: loads, stores and non-temporal stores of integer
// registers (moves only; AVX has no 256-bit integer arithmetic).
KZR_LANE __m256i Load(U8x32, const uint8_t* p) { return _mm256_load_si256(reinterpret_cast<const __m256i*>(p)); }
KZR_LANE __m256i LoadU(U8x32, const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
template <class T> KZR_LANE std::enable_if_t<std::is_integral<T>::value> Store(T* p, __m256i v) {
    _mm256_store_si256(reinterpret_cast<__m256i*>(p), v);
}
template <class T> KZR_LANE std::enable_if_t<std::is_integral<T>::value> StoreU(T* p, __m256i v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}
template <class T> KZR_LANE std::enable_if_t<std::is_integral<T>::value> Stream(T* p, __m256i v) {
    _mm256_stream_si256(reinterpret_cast<__m256i*>(p), v);
}
#endif

// Aligned when A says the address allows it, unaligned otherwise.
template <bool A, class D> KZR_LANE Vec<D> LoadAs(D, const typename D::T* p) {
    if constexpr (A) return Load(D(), p);
    else return LoadU(D(), p);
}
template <bool A, class T, class V> KZR_LANE void StoreAs(T* p, V v) {
    if constexpr (A) Store(p, v);
    else StoreU(p, v);
}

// One element at p (any address) in every lane.
template <class D> KZR_LANE Vec<D> LoadDup(D, const typename D::T* p) { return Set1(D(), LoadScalar(p)); }

// Lane 0.
KZR_LANE float GetLane(__m128 v) { return _mm_cvtss_f32(v); }
KZR_LANE double GetLane(__m128d v) { return _mm_cvtsd_f64(v); }
template <class D, IfInt<D> = 0> KZR_LANE typename D::T GetLane(D, __m128i v) {
    return (typename D::T)_mm_cvtsi128_si32(v);
}
#if KZR_IS_J7
KZR_LANE float GetLane(__m256 v) { return _mm256_cvtss_f32(v); }
KZR_LANE double GetLane(__m256d v) { return _mm256_cvtsd_f64(v); }
#endif

// ---------------------------------------------------------------------------
// Partial loads and stores: exactly the first K elements at p, nothing past
// them (a row's last access ends at its last element). Loads zero the other
// lanes; stores leave the memory after p[K - 1] untouched. No piece needs
// more than element alignment, except K = kLanes with Aligned.
// ---------------------------------------------------------------------------

template <int K, bool Aligned = false>
KZR_LANE __m128 LoadN(F32x4, const float* p) {
    static_assert(K >= 0 && K <= 4, "0 to 4 floats");
    if constexpr (K == 0) return _mm_setzero_ps();
    else if constexpr (K == 1) return SetLane0(F32x4(), LoadScalar(p));
    else if constexpr (K == 2) return _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(p));
    else if constexpr (K == 3)
        return _mm_movelh_ps(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(p)),
                             SetLane0(F32x4(), LoadScalar(p + 2)));
    else return LoadAs<Aligned>(F32x4(), p);
}
template <int K, bool Aligned = false>
KZR_LANE void StoreN(float* p, __m128 v) {
    static_assert(K >= 0 && K <= 4, "0 to 4 floats");
    if constexpr (K == 1) StoreU(p, GetLane(v));
    else if constexpr (K == 2) _mm_storel_pi(reinterpret_cast<__m64*>(p), v);
    else if constexpr (K == 3) {
        _mm_storel_pi(reinterpret_cast<__m64*>(p), v);
        StoreU(p + 2, GetLane(_mm_movehl_ps(v, v)));
    } else if constexpr (K == 4) StoreAs<Aligned>(p, v);
}
template <int K, bool Aligned = false>
KZR_LANE __m128d LoadN(F64x2, const double* p) {
    static_assert(K >= 0 && K <= 2, "0 to 2 doubles");
    if constexpr (K == 0) return _mm_setzero_pd();
    else if constexpr (K == 1) return SetLane0(F64x2(), LoadScalar(p));
    else return LoadAs<Aligned>(F64x2(), p);
}
template <int K, bool Aligned = false>
KZR_LANE void StoreN(double* p, __m128d v) {
    static_assert(K >= 0 && K <= 2, "0 to 2 doubles");
    if constexpr (K == 1) StoreU(p, GetLane(v));
    else if constexpr (K == 2) StoreAs<Aligned>(p, v);
}
#if KZR_IS_J7
// 256-bit registers: none or all eight (LoadN/StoreN written once for every
// register width of a family's template).
template <int K, bool Aligned = false>
KZR_LANE __m256 LoadN(F32x8, const float* p) {
    static_assert(K == 0 || K == 8, "0 or 8 floats");
    if constexpr (K == 0) return _mm256_setzero_ps();
    else return LoadAs<Aligned>(F32x8(), p);
}
template <int K, bool Aligned = false>
KZR_LANE void StoreN(float* p, __m256 v) {
    static_assert(K == 0 || K == 8, "0 or 8 floats");
    if constexpr (K == 8) StoreAs<Aligned>(p, v);
}
#endif
// Integers: K elements of 1, 2, 4, 8 or 16 bytes in all.
template <int K, bool Aligned = false, class D, IfInt<D> = 0>
KZR_LANE __m128i LoadN(D, const typename D::T* p) {
    constexpr size_t bytes = K * sizeof(typename D::T);
    static_assert(bytes <= 2 || bytes == 4 || bytes == 8 || bytes == 16, "0, 1, 2, 4, 8 or 16 bytes");
    if constexpr (bytes == 0) return _mm_setzero_si128();
    else if constexpr (bytes == 1) return _mm_cvtsi32_si128(*reinterpret_cast<const uint8_t*>(p));
    else if constexpr (bytes == 2) {
        uint16_t v;
        memcpy(&v, p, 2);
        return _mm_cvtsi32_si128(v);
    } else if constexpr (bytes == 4) {
        int32_t v;
        memcpy(&v, p, 4);
        return _mm_cvtsi32_si128(v);
    } else if constexpr (bytes == 8) return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    else return LoadAs<Aligned>(D(), p);
}
// A whole register from any address, read as two 8-byte halves (where an
// unaligned 16-byte load is slow).
template <class D, IfInt<D> = 0> KZR_LANE __m128i LoadHalves(D, const typename D::T* p) {
    const __m128d lo = _mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
    return _mm_castpd_si128(_mm_loadh_pd(lo, reinterpret_cast<const double*>(p) + 1));
}
template <int K, bool Aligned = false, class T>
KZR_LANE std::enable_if_t<std::is_integral<T>::value> StoreN(T* p, __m128i v) {
    constexpr size_t bytes = K * sizeof(T);
    static_assert(bytes <= 2 || bytes == 4 || bytes == 8 || bytes == 16, "0, 1, 2, 4, 8 or 16 bytes");
    if constexpr (bytes == 1) *reinterpret_cast<uint8_t*>(p) = static_cast<uint8_t>(_mm_cvtsi128_si32(v));
    else if constexpr (bytes == 2) {
        const uint16_t x = static_cast<uint16_t>(_mm_cvtsi128_si32(v));
        memcpy(p, &x, 2);
    } else if constexpr (bytes == 4) {
        const int32_t x = _mm_cvtsi128_si32(v);
        memcpy(p, &x, 4);
    } else if constexpr (bytes == 8) _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
    else if constexpr (bytes == 16) StoreAs<Aligned>(p, v);
}

// ---------------------------------------------------------------------------
// Arithmetic. Scalars use the operators; each op is one instruction.
// ---------------------------------------------------------------------------

#define KZR_LANES_SCALAR(T)                                                                     \
    KZR_LANE T Add(T a, T b) { return a + b; }                                                  \
    KZR_LANE T Sub(T a, T b) { return a - b; }                                                  \
    KZR_LANE T Mul(T a, T b) { return a * b; }                                                  \
    KZR_LANE T Div(T a, T b) { return a / b; }                                                  \
    KZR_LANE T Min(T a, T b) { return a < b ? a : b; }                                          \
    KZR_LANE T Max(T a, T b) { return a > b ? a : b; }
KZR_LANES_SCALAR(float)
KZR_LANES_SCALAR(double)
#undef KZR_LANES_SCALAR

#define KZR_LANES_FLOAT(V, pre, suf)                                                            \
    KZR_LANE V Add(V a, V b) { return pre##_add_##suf(a, b); }                                  \
    KZR_LANE V Sub(V a, V b) { return pre##_sub_##suf(a, b); }                                  \
    KZR_LANE V Mul(V a, V b) { return pre##_mul_##suf(a, b); }                                  \
    KZR_LANE V Div(V a, V b) { return pre##_div_##suf(a, b); }                                  \
    KZR_LANE V Min(V a, V b) { return pre##_min_##suf(a, b); }                                  \
    KZR_LANE V Max(V a, V b) { return pre##_max_##suf(a, b); }                                  \
    KZR_LANE V And(V a, V b) { return pre##_and_##suf(a, b); }                                  \
    KZR_LANE V AndNot(V a, V b) { return pre##_andnot_##suf(a, b); }                            \
    KZR_LANE V Or(V a, V b) { return pre##_or_##suf(a, b); }                                    \
    KZR_LANE V Xor(V a, V b) { return pre##_xor_##suf(a, b); }                                  \
    KZR_LANE V InterleaveLower(V a, V b) { return pre##_unpacklo_##suf(a, b); }                 \
    KZR_LANE V InterleaveUpper(V a, V b) { return pre##_unpackhi_##suf(a, b); }
KZR_LANES_FLOAT(__m128, _mm, ps)
KZR_LANES_FLOAT(__m128d, _mm, pd)
#if KZR_IS_J7
KZR_LANES_FLOAT(__m256, _mm256, ps)
KZR_LANES_FLOAT(__m256d, _mm256, pd)
#endif
#undef KZR_LANES_FLOAT

KZR_LANE __m128i And(__m128i a, __m128i b) { return _mm_and_si128(a, b); }
KZR_LANE __m128i AndNot(__m128i a, __m128i b) { return _mm_andnot_si128(a, b); }
KZR_LANE __m128i Or(__m128i a, __m128i b) { return _mm_or_si128(a, b); }
KZR_LANE __m128i Xor(__m128i a, __m128i b) { return _mm_xor_si128(a, b); }

// Wrapping integer arithmetic and compares by lane width (8 to 32 bits):
// Add, Sub, Eq and Gt (signed a > b whatever the lane type's signedness:
// SSE2 compares signed only).
#define KZR_LANES_INT(Name, op)                                                                 \
    template <class D, IfInt<D> = 0> KZR_LANE __m128i Name(D, __m128i a, __m128i b) {           \
        static_assert(sizeof(typename D::T) <= 4, "8- to 32-bit lanes");                        \
        if constexpr (sizeof(typename D::T) == 1) return _mm_##op##_epi8(a, b);                 \
        else if constexpr (sizeof(typename D::T) == 2) return _mm_##op##_epi16(a, b);           \
        else return _mm_##op##_epi32(a, b);                                                     \
    }
KZR_LANES_INT(Add, add)
KZR_LANES_INT(Sub, sub)
KZR_LANES_INT(Eq, cmpeq)
KZR_LANES_INT(Gt, cmpgt)
#undef KZR_LANES_INT

template <int N> KZR_LANE __m128i ShiftRightBytes(__m128i v) { return _mm_srli_si128(v, N); }
template <int N> KZR_LANE __m128i ShiftLeftBytes(__m128i v) { return _mm_slli_si128(v, N); }
#if KZR_BUILD_ID >= 4
// Bytes N.. N + 15 of the 32 bytes lo:hi, lo's first (SSSE3 on).
template <int N> KZR_LANE __m128i CombineShiftRightBytes(__m128i hi, __m128i lo) {
    return _mm_alignr_epi8(hi, lo, N);
}
#endif

// Integer extremes by the tag's lane type: unsigned 8-bit and signed 16-bit
// lanes in every build, the other 8- to 32-bit lane types from SSE4.1 on.
#define KZR_LANES_INT_EXTREME(Name, op)                                                         \
    template <class D, IfInt<D> = 0> KZR_LANE __m128i Name(D, __m128i a, __m128i b) {           \
        typedef typename D::T T;                                                                \
        if constexpr (std::is_same<T, uint8_t>::value) return _mm_##op##_epu8(a, b);            \
        else if constexpr (std::is_same<T, int16_t>::value) return _mm_##op##_epi16(a, b);      \
        else {                                                                                  \
            static_assert(KZR_BUILD_ID >= 6 && sizeof(T) <= 4, "SSE4.1 for this lane type");    \
            if constexpr (std::is_same<T, int8_t>::value) return _mm_##op##_epi8(a, b);         \
            else if constexpr (std::is_same<T, uint16_t>::value) return _mm_##op##_epu16(a, b); \
            else if constexpr (std::is_same<T, int32_t>::value) return _mm_##op##_epi32(a, b);  \
            else return _mm_##op##_epu32(a, b);                                                 \
        }                                                                                       \
    }
KZR_LANES_INT_EXTREME(Min, min)
KZR_LANES_INT_EXTREME(Max, max)
#undef KZR_LANES_INT_EXTREME

// Shifts of every lane by N bits: ShiftLeft, and ShiftRight, arithmetic for
// signed lane types and logical for unsigned ones (16- and 32-bit lanes).
template <int N, class D, IfInt<D> = 0> KZR_LANE __m128i ShiftLeft(D, __m128i v) {
    static_assert(sizeof(typename D::T) == 2 || sizeof(typename D::T) == 4, "16- or 32-bit lanes");
    if constexpr (sizeof(typename D::T) == 2) return _mm_slli_epi16(v, N);
    else return _mm_slli_epi32(v, N);
}
template <int N, class D, IfInt<D> = 0> KZR_LANE __m128i ShiftRight(D, __m128i v) {
    typedef typename D::T T;
    static_assert(sizeof(T) == 2 || sizeof(T) == 4, "16- or 32-bit lanes");
    if constexpr (std::is_signed<T>::value) {
        if constexpr (sizeof(T) == 2) return _mm_srai_epi16(v, N);
        else return _mm_srai_epi32(v, N);
    } else {
        if constexpr (sizeof(T) == 2) return _mm_srli_epi16(v, N);
        else return _mm_srli_epi32(v, N);
    }
}

// ---------------------------------------------------------------------------
// Float compares (all-ones lanes where true) and select. Lt, Le, Eq are
// ordered (false when either is NaN); NotLe and Unordered are true there.
// ---------------------------------------------------------------------------

KZR_LANE __m128 Eq(__m128 a, __m128 b) { return _mm_cmpeq_ps(a, b); }
KZR_LANE __m128 Lt(__m128 a, __m128 b) { return _mm_cmplt_ps(a, b); }
KZR_LANE __m128 Le(__m128 a, __m128 b) { return _mm_cmple_ps(a, b); }
KZR_LANE __m128 NotLe(__m128 a, __m128 b) { return _mm_cmpnle_ps(a, b); }
KZR_LANE __m128 Unordered(__m128 a, __m128 b) { return _mm_cmpunord_ps(a, b); }
KZR_LANE __m128d Eq(__m128d a, __m128d b) { return _mm_cmpeq_pd(a, b); }
KZR_LANE __m128d Lt(__m128d a, __m128d b) { return _mm_cmplt_pd(a, b); }
KZR_LANE __m128d Le(__m128d a, __m128d b) { return _mm_cmple_pd(a, b); }
KZR_LANE __m128d NotLe(__m128d a, __m128d b) { return _mm_cmpnle_pd(a, b); }
KZR_LANE __m128d Unordered(__m128d a, __m128d b) { return _mm_cmpunord_pd(a, b); }

// m ? a : b lane by lane; m's lanes are all ones or all zeros.
#if KZR_BUILD_ID >= 6
KZR_LANE __m128 Select(__m128 m, __m128 a, __m128 b) { return _mm_blendv_ps(b, a, m); }
KZR_LANE __m128d Select(__m128d m, __m128d a, __m128d b) { return _mm_blendv_pd(b, a, m); }
KZR_LANE __m128i Select(__m128i m, __m128i a, __m128i b) { return _mm_blendv_epi8(b, a, m); }
#else
KZR_LANE __m128 Select(__m128 m, __m128 a, __m128 b) { return Or(And(m, a), AndNot(m, b)); }
KZR_LANE __m128d Select(__m128d m, __m128d a, __m128d b) { return Or(And(m, a), AndNot(m, b)); }
KZR_LANE __m128i Select(__m128i m, __m128i a, __m128i b) { return Or(And(m, a), AndNot(m, b)); }
#endif

KZR_LANE bool AnyTrue(__m128 m) { return _mm_movemask_ps(m) != 0; }
KZR_LANE bool AnyTrue(__m128d m) { return _mm_movemask_pd(m) != 0; }
// Every lane of an integer mask set.
KZR_LANE bool AllTrue(__m128i m) { return _mm_movemask_epi8(m) == 0xFFFF; }
// Bit i set where byte lane i of the mask is (8-bit lane tags).
template <class D, IfInt<D> = 0> KZR_LANE int BitsFromMask(D, __m128i m) {
    static_assert(sizeof(typename D::T) == 1, "8-bit lanes");
    return _mm_movemask_epi8(m);
}

#if KZR_IS_J7
KZR_LANE __m256 Eq(__m256 a, __m256 b) { return _mm256_cmp_ps(a, b, _CMP_EQ_OQ); }
KZR_LANE __m256 Lt(__m256 a, __m256 b) { return _mm256_cmp_ps(a, b, _CMP_LT_OS); }
KZR_LANE __m256 Le(__m256 a, __m256 b) { return _mm256_cmp_ps(a, b, _CMP_LE_OS); }
KZR_LANE __m256 NotLe(__m256 a, __m256 b) { return _mm256_cmp_ps(a, b, _CMP_NLE_US); }
KZR_LANE __m256 Unordered(__m256 a, __m256 b) { return _mm256_cmp_ps(a, b, _CMP_UNORD_Q); }
KZR_LANE __m256d Eq(__m256d a, __m256d b) { return _mm256_cmp_pd(a, b, _CMP_EQ_OQ); }
KZR_LANE __m256d Lt(__m256d a, __m256d b) { return _mm256_cmp_pd(a, b, _CMP_LT_OS); }
KZR_LANE __m256d Le(__m256d a, __m256d b) { return _mm256_cmp_pd(a, b, _CMP_LE_OS); }
KZR_LANE __m256d NotLe(__m256d a, __m256d b) { return _mm256_cmp_pd(a, b, _CMP_NLE_US); }
KZR_LANE __m256d Unordered(__m256d a, __m256d b) { return _mm256_cmp_pd(a, b, _CMP_UNORD_Q); }
// The blend instruction by hand: the compiler rewrites the 256-bit intrinsic
// as a compare of the mask, which AVX without 256-bit integer operations can
// only do lane by lane.
KZR_LANE __m256 Select(__m256 m, __m256 a, __m256 b) {
    __m256 r;
    __asm__("vblendvps %3, %2, %1, %0" : "=x"(r) : "x"(b), "x"(a), "x"(m));
    return r;
}
KZR_LANE __m256d Select(__m256d m, __m256d a, __m256d b) {
    __m256d r;
    __asm__("vblendvpd %3, %2, %1, %0" : "=x"(r) : "x"(b), "x"(a), "x"(m));
    return r;
}
KZR_LANE bool AnyTrue(__m256 m) { return _mm256_movemask_ps(m) != 0; }
KZR_LANE bool AnyTrue(__m256d m) { return _mm256_movemask_pd(m) != 0; }
#endif

// ---------------------------------------------------------------------------
// Shuffles
// ---------------------------------------------------------------------------

// Even and odd lanes of the pair a:b, a's first: (a0 a2 b0 b2), (a1 a3 b1 b3)
// for four floats, (a0 b0), (a1 b1) for two doubles; 256-bit registers do
// this in each 128-bit half. InterleaveLower/Upper put them back.
KZR_LANE __m128 SplitEven(__m128 a, __m128 b) { return _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)); }
KZR_LANE __m128 SplitOdd(__m128 a, __m128 b) { return _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)); }
KZR_LANE __m128d SplitEven(__m128d a, __m128d b) { return _mm_unpacklo_pd(a, b); }
KZR_LANE __m128d SplitOdd(__m128d a, __m128d b) { return _mm_unpackhi_pd(a, b); }
#if KZR_IS_J7
KZR_LANE __m256 SplitEven(__m256 a, __m256 b) { return _mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)); }
KZR_LANE __m256 SplitOdd(__m256 a, __m256 b) { return _mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)); }
#endif

// Integer lanes of a and b alternately, a's first, from the low halves
// (InterleaveLower) or the high halves (InterleaveUpper); the lane width is
// the tag's (8 to 64 bits).
#define KZR_LANES_INT_INTERLEAVE(Name, op)                                                      \
    template <class D, IfInt<D> = 0> KZR_LANE __m128i Name(D, __m128i a, __m128i b) {           \
        if constexpr (sizeof(typename D::T) == 1) return _mm_##op##_epi8(a, b);                 \
        else if constexpr (sizeof(typename D::T) == 2) return _mm_##op##_epi16(a, b);           \
        else if constexpr (sizeof(typename D::T) == 4) return _mm_##op##_epi32(a, b);           \
        else return _mm_##op##_epi64(a, b);                                                     \
    }
KZR_LANES_INT_INTERLEAVE(InterleaveLower, unpacklo)
KZR_LANES_INT_INTERLEAVE(InterleaveUpper, unpackhi)
#undef KZR_LANES_INT_INTERLEAVE

#if KZR_BUILD_ID >= 4
// Bytes of `bytes` picked by the byte indices in `idx`; an index with its top
// bit set gives a zero byte (SSSE3 on).
KZR_LANE __m128i TableLookupBytes(__m128i bytes, __m128i idx) { return _mm_shuffle_epi8(bytes, idx); }
#endif

#if KZR_BUILD_ID >= 4
// Even lanes copied to the odd lanes above them (DupEven), odd lanes to the
// even lanes below (DupOdd): float registers, SSE3 on.
KZR_LANE __m128 DupEven(__m128 v) { return _mm_moveldup_ps(v); }
KZR_LANE __m128 DupOdd(__m128 v) { return _mm_movehdup_ps(v); }
#endif
#if KZR_IS_J7
KZR_LANE __m256 DupEven(__m256 v) { return _mm256_moveldup_ps(v); }
KZR_LANE __m256 DupOdd(__m256 v) { return _mm256_movehdup_ps(v); }
#endif

// Both at once: a:b to even and odd lanes, and even, odd back to a:b.
template <class V> KZR_LANE void Deinterleave(V a, V b, V& even, V& odd) {
    even = SplitEven(a, b);
    odd = SplitOdd(a, b);
}
template <class V> KZR_LANE void Interleave(V even, V odd, V& a, V& b) {
    a = InterleaveLower(even, odd);
    b = InterleaveUpper(even, odd);
}

// Floats S..S+3 of the eight floats lo:hi (S = 0..3): lo itself for S = 0,
// else one byte-wise realignment (SSSE3 on) or two shuffles (SSE2).
template <int S>
KZR_LANE __m128 Extract(__m128 lo, __m128 hi) {
    static_assert(S >= 0 && S <= 3, "a shift of 0 to 3 floats");
    if constexpr (S == 0) return lo;
#if KZR_BUILD_ID >= 4
    else return _mm_castsi128_ps(_mm_alignr_epi8(_mm_castps_si128(hi), _mm_castps_si128(lo), 4 * S));
#else
    else if constexpr (S == 2) return _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(1, 0, 3, 2));
    else if constexpr (S == 1) {
        const __m128 m = _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(0, 0, 3, 3));  // lo3 lo3 hi0 hi0
        return _mm_shuffle_ps(lo, m, _MM_SHUFFLE(2, 0, 2, 1));
    } else {
        const __m128 m = _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(1, 0, 3, 3));  // lo3 lo3 hi0 hi1
        return _mm_shuffle_ps(m, hi, _MM_SHUFFLE(2, 1, 2, 0));
    }
#endif
}

// One register from a half of each of two four-float registers:
// ConcatLowerLower(hi, lo) is lo's lower half below hi's lower half,
// ConcatUpperUpper(hi, lo) their upper halves (as the 256-bit forms below).
KZR_LANE __m128 ConcatLowerLower(__m128 hi, __m128 lo) { return _mm_movelh_ps(lo, hi); }
KZR_LANE __m128 ConcatUpperUpper(__m128 hi, __m128 lo) { return _mm_movehl_ps(hi, lo); }

// r[i] lane u <- r[u] lane i.
KZR_LANE void Transpose4x4(__m128* r) {
    const __m128 t0 = _mm_unpacklo_ps(r[0], r[1]), t1 = _mm_unpackhi_ps(r[0], r[1]);
    const __m128 t2 = _mm_unpacklo_ps(r[2], r[3]), t3 = _mm_unpackhi_ps(r[2], r[3]);
    r[0] = _mm_movelh_ps(t0, t2);
    r[1] = _mm_movehl_ps(t2, t0);
    r[2] = _mm_movelh_ps(t1, t3);
    r[3] = _mm_movehl_ps(t3, t1);
}

#if KZR_IS_J7
// Halves of 256-bit registers, and one from two halves (lo in the low half).
KZR_LANE __m128 LowerHalf(__m256 v) { return _mm256_castps256_ps128(v); }
KZR_LANE __m128 UpperHalf(__m256 v) { return _mm256_extractf128_ps(v, 1); }
KZR_LANE __m128i LowerHalf(__m256i v) { return _mm256_castsi256_si128(v); }
KZR_LANE __m128i UpperHalf(__m256i v) { return _mm256_extractf128_si256(v, 1); }
KZR_LANE __m256 Join(__m128 lo, __m128 hi) { return _mm256_insertf128_ps(_mm256_castps128_ps256(lo), hi, 1); }
KZR_LANE __m256i Join(__m128i lo, __m128i hi) {
    return _mm256_insertf128_si256(_mm256_castsi128_si256(lo), hi, 1);
}

// One register from a half of each of two: ConcatLowerLower(hi, lo) is
// lo's lower half below hi's lower half, ConcatUpperUpper(hi, lo) their
// upper halves, ConcatLowerUpper(hi, lo) lo's upper half below hi's lower
// half (the lanes of lo:hi from the middle). The first two insert a half
// (the upper one extracted first): where 256-bit operations run as two
// halves, the two-register permute costs about a cycle of every vector pipe
// and the insert next to nothing. The third stays a permute: the float
// filters' windows, which build it from two loads, ran 23 % slower with an
// extract and insert.
KZR_LANE __m256 ConcatLowerLower(__m256 hi, __m256 lo) { return _mm256_insertf128_ps(lo, LowerHalf(hi), 1); }
KZR_LANE __m256 ConcatUpperUpper(__m256 hi, __m256 lo) { return _mm256_insertf128_ps(hi, UpperHalf(lo), 0); }
KZR_LANE __m256 ConcatLowerUpper(__m256 hi, __m256 lo) { return _mm256_permute2f128_ps(lo, hi, 0x21); }

KZR_LANE void Transpose8x8(__m256* r) {
    __m256 t[8], s[8];
    for (int i = 0; i < 8; i += 2) {
        t[i] = _mm256_unpacklo_ps(r[i], r[i + 1]);
        t[i + 1] = _mm256_unpackhi_ps(r[i], r[i + 1]);
    }
    for (int i = 0; i < 8; i += 4) {
        s[i] = _mm256_shuffle_ps(t[i], t[i + 2], _MM_SHUFFLE(1, 0, 1, 0));
        s[i + 1] = _mm256_shuffle_ps(t[i], t[i + 2], _MM_SHUFFLE(3, 2, 3, 2));
        s[i + 2] = _mm256_shuffle_ps(t[i + 1], t[i + 3], _MM_SHUFFLE(1, 0, 1, 0));
        s[i + 3] = _mm256_shuffle_ps(t[i + 1], t[i + 3], _MM_SHUFFLE(3, 2, 3, 2));
    }
    for (int i = 0; i < 4; ++i) {
        r[i] = ConcatLowerLower(s[i + 4], s[i]);
        r[i + 4] = ConcatUpperUpper(s[i + 4], s[i]);
    }
}
#endif

// ---------------------------------------------------------------------------
// Conversions
// ---------------------------------------------------------------------------
// The same bits as a register of another tag's type.
KZR_LANE __m128 BitCast(F32x4, __m128 v) { return v; }
KZR_LANE __m128 BitCast(F32x4, __m128i v) { return _mm_castsi128_ps(v); }
KZR_LANE __m128 BitCast(F32x4, __m128d v) { return _mm_castpd_ps(v); }
KZR_LANE __m128d BitCast(F64x2, __m128d v) { return v; }
KZR_LANE __m128d BitCast(F64x2, __m128i v) { return _mm_castsi128_pd(v); }
KZR_LANE __m128d BitCast(F64x2, __m128 v) { return _mm_castps_pd(v); }
template <class D, IfInt<D> = 0> KZR_LANE __m128i BitCast(D, __m128i v) { return v; }
template <class D, IfInt<D> = 0> KZR_LANE __m128i BitCast(D, __m128 v) { return _mm_castps_si128(v); }
template <class D, IfInt<D> = 0> KZR_LANE __m128i BitCast(D, __m128d v) { return _mm_castpd_si128(v); }
#if KZR_IS_J7
KZR_LANE __m256 BitCast(F32x8, __m256i v) { return _mm256_castsi256_ps(v); }
KZR_LANE __m256 BitCast(F32x8, __m256d v) { return _mm256_castpd_ps(v); }
KZR_LANE __m256d BitCast(F64x4, __m256 v) { return _mm256_castps_pd(v); }
KZR_LANE __m256i BitCast(I32x8, __m256 v) { return _mm256_castps_si256(v); }
#endif


// Exact: 32-bit integers to float, the low two or all four to double.
KZR_LANE __m128 ConvertTo(F32x4, __m128i v) { return _mm_cvtepi32_ps(v); }
KZR_LANE __m128d ConvertTo(F64x2, __m128i v) { return _mm_cvtepi32_pd(v); }
// Floats to 32-bit integers in the current rounding mode (RoundToInt) or
// toward zero (TruncateToInt); NaN and out of range: the most negative
// integer. Two doubles give the two low lanes (the upper two zero).
KZR_LANE __m128i RoundToInt(__m128 v) { return _mm_cvtps_epi32(v); }
KZR_LANE __m128i TruncateToInt(__m128 v) { return _mm_cvttps_epi32(v); }
KZR_LANE __m128i TruncateToInt(__m128d v) { return _mm_cvttpd_epi32(v); }
#if KZR_IS_J7
KZR_LANE __m256 ConvertTo(F32x8, __m256i v) { return _mm256_cvtepi32_ps(v); }
KZR_LANE __m256d ConvertTo(F64x4, __m128i v) { return _mm256_cvtepi32_pd(v); }
KZR_LANE __m256i RoundToInt(__m256 v) { return _mm256_cvtps_epi32(v); }
KZR_LANE __m256i TruncateToInt(__m256 v) { return _mm256_cvttps_epi32(v); }
#endif
// Exact: the two low floats to double.
KZR_LANE __m128d PromoteTo(F64x2, __m128 v) { return _mm_cvtps_pd(v); }

// Saturating narrowing of two registers, a's lanes first: 32-bit to signed
// or unsigned 16-bit lanes, signed 16-bit to signed or unsigned 8-bit lanes. The
// unsigned 16-bit form biases, packs signed and takes the bias back off each
// lane (SSE2 has no unsigned 32-to-16 pack).
KZR_LANE __m128i DemoteTo(I16x8, __m128i a, __m128i b) { return _mm_packs_epi32(a, b); }
KZR_LANE __m128i DemoteTo(U8x16, __m128i a, __m128i b) { return _mm_packus_epi16(a, b); }
KZR_LANE __m128i DemoteTo(I8x16, __m128i a, __m128i b) { return _mm_packs_epi16(a, b); }
KZR_LANE __m128i DemoteTo(U16x8, __m128i a, __m128i b) {
    const __m128i bias = _mm_set1_epi32(32768);
    return _mm_xor_si128(_mm_packs_epi32(_mm_sub_epi32(a, bias), _mm_sub_epi32(b, bias)), _mm_set1_epi16(-32768));
}

// Four elements at p widened exactly to double (reads exactly four int32:
// the integers are loaded first, because a conversion with a memory operand
// is read as 32 bytes by some emulators), or the two at p.
KZR_LANE __m128d LoadWiden(F64x2, const int32_t* p) { return ConvertTo(F64x2(), LoadN<2>(I32x4(), p)); }
#if KZR_IS_J7
KZR_LANE __m256d LoadWiden(F64x4, const int32_t* p) {
    __m128i x = LoadU(I32x4(), p);
    __asm__("" : "+x"(x));
    return ConvertTo(F64x4(), x);
}
#endif

#if KZR_BUILD_ID >= 6
// The low four 8-bit or 16-bit lanes of v (lanes of From) widened to 32 bits,
// with From's signedness.
template <class From, IfInt<From> = 0> KZR_LANE __m128i PromoteTo(I32x4, From, __m128i v) {
    typedef typename From::T T;
    constexpr bool s = std::is_signed<T>::value;
    if constexpr (sizeof(T) == 1) return s ? _mm_cvtepi8_epi32(v) : _mm_cvtepu8_epi32(v);
    else return s ? _mm_cvtepi16_epi32(v) : _mm_cvtepu16_epi32(v);
}
// Four 8-bit or 16-bit samples at p widened to 32-bit integers or to float,
// reading exactly those samples.
template <class T> KZR_LANE __m128i LoadWiden(I32x4, const T* p) {
    typedef Wide<T> From;
    return PromoteTo(I32x4(), From(), LoadN<4>(From(), p));
}
template <class T> KZR_LANE __m128 LoadWiden(F32x4, const T* p) { return ConvertTo(F32x4(), LoadWiden(I32x4(), p)); }
#endif

}  // namespace lanes
KZR_END

#endif  // KZR_LANES_H

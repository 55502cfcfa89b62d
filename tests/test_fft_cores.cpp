// The radix-4 cores (in-cache and in-place), the bit-reversal permutations and
// the two-thread path: against a double-precision DFT, against each other bit
// for bit where the builds or the paths promise it, at every alignment and
// work-area choice, and with values moved bit for bit; the two-thread path's
// workers' flags reach the caller.
#include <float.h>
#include <math.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "test_fft.h"

namespace {

using fftt::Cd;
using kzrtest::Build;

typedef void (*NormFn)(const KzrComplex32f*, KzrComplex32f*, int, const float*, const int32_t*, KzrComplex32f*);
typedef void (*InPlaceFn)(KzrComplex32f*, int, const float*, KzrComplex32f*, int);
typedef float* (*BaseFn)(int, float*);
typedef int32_t* (*BitRevTabFn)(int, int32_t*);
typedef KzrComplex32f* (*L1Fn)(int, const float*, int, KzrComplex32f*);

template <class Fn>
Fn Get(const Build& b, const std::string& name) {
    return reinterpret_cast<Fn>(kzrtest::Symbol(std::string(b.name) + "_" + name));
}

// The cores and table builders of one build.
struct Core {
    Build build;
    NormFn norm[2];     // forward, inverse
    InPlaceFn inPlace[2];
    BaseFn base;
    BitRevTabFn bitRevNorm;
    L1Fn l1;
    // Points per run of the split block layout.
    int Block() const { return build.id == 7 ? 8 : 4; }
    // Work areas need this alignment to be used in place.
    size_t Align() const { return build.id == 7 ? 32 : 16; }
};

std::vector<Core> Cores() {
    std::vector<Core> out;
    for (const Build& b : kzrtest::SupportedBuilds()) {
        Core c;
        c.build = b;
        c.norm[0] = Get<NormFn>(b, "kzrs_cRadix4FwdNorm_32fc");
        c.norm[1] = Get<NormFn>(b, "kzrs_cRadix4InvNorm_32fc");
        c.inPlace[0] = Get<InPlaceFn>(b, "kzrs_cRadix4Fwd_32fc");
        c.inPlace[1] = Get<InPlaceFn>(b, "kzrs_cRadix4Inv_32fc");
        c.base = Get<BaseFn>(b, "kzrs_initTabTwdBase_32f");
        c.bitRevNorm = Get<BitRevTabFn>(b, "kzrs_initTabBitRevNorm");
        c.l1 = Get<L1Fn>(b, "kzrs_initTabTwd_L1_32f");
        out.push_back(c);
    }
    return out;
}

// The bit-reversal and core twiddle tables of an order, as a record holds
// them, each alone in its heap block.
struct Tables {
    kzrtest::ExactBuffer<float> tw;
    kzrtest::ExactBuffer<int32_t> br;
    Tables(const Core& c, int order) : tw((size_t)2 << order), br(((size_t)1 << order) / 4 + 1) {
        const float* src = static_cast<const float*>(kzrtest::Symbol("fft_fix_twiddle_table_32f"));
        int baseOrder = 10;
        std::vector<float> base(((size_t)1 << order) / 4 + 16);
        if (order > 10) {
            c.base(order, base.data());
            src = base.data(), baseOrder = order;
        }
        c.l1(order, src, baseOrder, reinterpret_cast<KzrComplex32f*>(tw.data()));
        c.bitRevNorm(order, br.data());
    }
};

typedef kzrtest::ExactBuffer<KzrComplex32f> Points;

void Fill(Points& p, const std::vector<float>& v) { memcpy(p.data(), v.data(), v.size() * sizeof(float)); }
const float* F(Points& p) { return reinterpret_cast<const float*>(p.data()); }

int64_t Rev(int64_t i, int bits) {
    int64_t r = 0;
    for (int b = 0; b < bits; ++b) r |= ((i >> b) & 1) << (bits - 1 - b);
    return r;
}

// The split block layout of interleaved values, and back.
std::vector<float> ToSplit(const float* v, size_t n, int block) {
    std::vector<float> s(2 * n);
    for (size_t p = 0; p < n; ++p) {
        const size_t at = 2 * (p / block) * block + p % block;
        s[at] = v[2 * p];
        s[at + block] = v[2 * p + 1];
    }
    return s;
}
std::vector<float> FromSplit(const float* s, size_t n, int block) {
    std::vector<float> v(2 * n);
    for (size_t p = 0; p < n; ++p) {
        const size_t at = 2 * (p / block) * block + p % block;
        v[2 * p] = s[at];
        v[2 * p + 1] = s[at + block];
    }
    return v;
}

int MaxCoreOrder() { return kzrtest::ReducedData() ? 11 : 14; }

// Runs fn(core, tables, order, direction) for every build, order from
// `first` and direction, with the tables of the order.
template <class Fn>
void EveryCoreOrder(int first, Fn fn) {
    for (const Core& c : Cores())
        for (int order = first; order <= MaxCoreOrder(); ++order) {
            Tables t(c, order);
            for (int dir = 0; dir < 2; ++dir) {
                SCOPED_TRACE(std::string(c.build.name) + (dir ? " inverse" : " forward") + " order " +
                             std::to_string(order));
                fn(c, t, order, dir);
            }
        }
}

// ---------------------------------------------------------------------------
// Exports.
// ---------------------------------------------------------------------------

TEST(FftCores, ExportedByTheBuildsThatHaveThem) {
    for (const char* name : {"kzrs_cRadix4FwdNorm_32fc", "kzrs_cRadix4InvNorm_32fc", "kzrs_cRadix4Fwd_32fc",
                             "kzrs_cRadix4Inv_32fc", "kzrs_BitRev1_4", "kzrs_BitRev1_8", "kzrs_BitRev2_4",
                             "kzrs_BitRev2_8", "kzrs_BitRev1_S", "kzrs_BitRev1_C", "kzrs_BitRev1_D", "kzrs_BitRev1_Z",
                             "kzrs_BitRev2_S", "kzrs_BitRev2_C", "kzrs_BitRev2_D", "kzrs_BitRev2_Z",
                             "kzrs_sBitRev1_Blk", "kzrs_cBitRev1_Blk", "kzrs_dBitRev1_Blk", "kzrs_zBitRev1_Blk"})
        kzrtest::Builds<void*>(name, "j2 j4 j5 j6 j7");
    for (const char* name : {"kzrs_cFftFwd_MT_32fc", "kzrs_cFftInv_MT_32fc", "kzrs_initTabTwd_MT_32f"})
        kzrtest::Builds<void*>(name, "j4 j6");
    for (const char* dir : {"Fwd", "Inv"})
        for (const char* name : {"kzrs_cFft%s_CoreMT_32fc", "kzrs_crFft%s_CoreMT_32f", "kzrs_cFft%s_Fact4_Last_32fc",
                                 "kzrs_crFft%s_Fact4_Last_32f"}) {
            char full[64];
            snprintf(full, sizeof full, name, dir);
            kzrtest::Builds<void*>(full, "j4 j5 j6");
        }
}

// ---------------------------------------------------------------------------
// In-cache cores.
// ---------------------------------------------------------------------------

// Every order against the DFT, both directions; an aligned out-of-place call
// leaves the buffer untouched, an in-place call and a misaligned destination
// give the same bits through the buffer.
TEST(FftCores, InCacheCoresMatchTheDftAtEveryAlignment) {
    EveryCoreOrder(3, [](const Core& c, Tables& t, int order, int dir) {
        const size_t n = (size_t)1 << order;
        const std::vector<float> x = fftt::RandomFloats(2 * n);
        Points src(n, 8), dst(n), buf(n), odd(n, 8);
        Fill(src, x);
        std::vector<float> pattern(2 * n, -7.5f);
        Fill(buf, pattern);
        c.norm[dir](src.data(), dst.data(), (int)n, t.tw.data(), t.br.data(), buf.data());
        EXPECT_TRUE(fftt::SameBits(F(src), x.data(), 8 * n)) << "source written";
        EXPECT_TRUE(fftt::SameBits(F(buf), pattern.data(), 8 * n)) << "buffer used by an aligned call";

        const std::vector<Cd> want = fftt::RefDft(fftt::ToCd(x.data(), n), dir ? 1 : -1);
        const double bound = fftt::Bound(order, fftt::Norm2(want));
        const std::vector<Cd> got = fftt::ToCd(F(dst), n);
        for (size_t k = 0; k < n; ++k) ASSERT_LE(std::abs(got[k] - want[k]), bound) << "bin " << k;

        c.norm[dir](src.data(), odd.data(), (int)n, t.tw.data(), t.br.data(), buf.data());
        EXPECT_TRUE(fftt::SameBits(F(odd), F(dst), 8 * n)) << "misaligned destination";
        c.norm[dir](src.data(), src.data(), (int)n, t.tw.data(), t.br.data(), buf.data());
        EXPECT_TRUE(fftt::SameBits(F(src), F(dst), 8 * n)) << "in place";
    });
}

// The in-place core on the bit-reversed input performs the in-cache core's
// operations: lastStage 1 gives its bits interleaved, any other value the
// same values in the split block layout; aligned data never touch the
// buffer, misaligned data go through it to the same bits.
TEST(FftCores, InPlaceCoreOnBitReversedInputGivesTheInCacheBits) {
    EveryCoreOrder(4, [](const Core& c, Tables& t, int order, int dir) {
        const size_t n = (size_t)1 << order;
        const std::vector<float> x = fftt::RandomFloats(2 * n);
        std::vector<float> rev(2 * n);
        for (size_t p = 0; p < n; ++p) {
            const size_t r = (size_t)Rev((int64_t)p, order);
            rev[2 * p] = x[2 * r], rev[2 * p + 1] = x[2 * r + 1];
        }
        Points src(n), want(n), data(n), odd(n, 8), buf(n);
        Fill(src, x);
        c.norm[dir](src.data(), want.data(), (int)n, t.tw.data(), t.br.data(), buf.data());

        const std::vector<float> pattern(2 * n, 3.25f);
        for (int last : {1, 0, 7}) {
            Fill(data, rev);
            Fill(buf, pattern);
            c.inPlace[dir](data.data(), (int)n, t.tw.data(), buf.data(), last);
            EXPECT_TRUE(fftt::SameBits(F(buf), pattern.data(), 8 * n)) << "buffer used, lastStage " << last;
            const std::vector<float> got =
                last == 1 ? std::vector<float>(F(data), F(data) + 2 * n) : FromSplit(F(data), n, c.Block());
            EXPECT_TRUE(fftt::SameBits(got.data(), F(want), 8 * n)) << "lastStage " << last;
            Fill(odd, rev);
            c.inPlace[dir](odd.data(), (int)n, t.tw.data(), buf.data(), last);
            EXPECT_TRUE(fftt::SameBits(F(odd), F(data), 8 * n)) << "misaligned data, lastStage " << last;
        }
    });
}

// The inverse core of the conjugated input gives the conjugate of the
// forward result, bit for bit (round to nearest).
TEST(FftCores, InverseOfConjugateIsConjugateOfForward) {
    for (const Core& c : Cores())
        for (int order = 3; order <= std::min(MaxCoreOrder(), 13); ++order) {
            SCOPED_TRACE(std::string(c.build.name) + " order " + std::to_string(order));
            const size_t n = (size_t)1 << order;
            Tables t(c, order);
            std::vector<float> x = fftt::RandomFloats(2 * n);
            Points src(n), fwd(n), inv(n), buf(n);
            Fill(src, x);
            c.norm[0](src.data(), fwd.data(), (int)n, t.tw.data(), t.br.data(), buf.data());
            for (size_t i = 1; i < 2 * n; i += 2) x[i] = -x[i];
            Fill(src, x);
            c.norm[1](src.data(), inv.data(), (int)n, t.tw.data(), t.br.data(), buf.data());
            std::vector<float> conj(F(fwd), F(fwd) + 2 * n);
            for (size_t i = 1; i < 2 * n; i += 2) conj[i] = -conj[i];
            EXPECT_TRUE(fftt::SameBits(F(inv), conj.data(), 8 * n));
            if (order >= 4) {
                std::vector<float> z = fftt::RandomFloats(2 * n);
                Points a(n), bc(n);
                Fill(a, z);
                for (size_t i = 1; i < 2 * n; i += 2) z[i] = -z[i];
                Fill(bc, z);
                c.inPlace[0](a.data(), (int)n, t.tw.data(), buf.data(), 1);
                c.inPlace[1](bc.data(), (int)n, t.tw.data(), buf.data(), 1);
                std::vector<float> ac(F(a), F(a) + 2 * n);
                for (size_t i = 1; i < 2 * n; i += 2) ac[i] = -ac[i];
                EXPECT_TRUE(fftt::SameBits(F(bc), ac.data(), 8 * n)) << "in-place cores";
            }
        }
}

// Even orders take the same operations in every build, and the SSE4 and
// both SSSE3 builds run one code: their bits agree.
TEST(FftCores, BuildsAgreeBitForBitWherePromised) {
    const std::vector<Core> cores = Cores();
    for (int order = 3; order <= MaxCoreOrder(); ++order) {
        const size_t n = (size_t)1 << order;
        const std::vector<float> x = fftt::RandomFloats(2 * n);
        std::vector<std::vector<float>> out;
        for (const Core& c : cores) {
            Tables t(c, order);
            Points src(n), dst(n), buf(n);
            Fill(src, x);
            c.norm[0](src.data(), dst.data(), (int)n, t.tw.data(), t.br.data(), buf.data());
            out.emplace_back(F(dst), F(dst) + 2 * n);
        }
        for (size_t i = 0; i < cores.size(); ++i)
            for (size_t j = 0; j < i; ++j) {
                const int a = cores[i].build.id, b = cores[j].build.id;
                const bool sse4Family = (a == 4 || a == 5 || a == 6) && (b == 4 || b == 5 || b == 6);
                if (order % 2 == 0 || sse4Family || order == 3)
                    EXPECT_TRUE(fftt::SameBits(out[i].data(), out[j].data(), 8 * n))
                        << cores[i].build.name << " and " << cores[j].build.name << " differ at order " << order;
            }
    }
}

// ---------------------------------------------------------------------------
// Bit reversal.
// ---------------------------------------------------------------------------

struct Member {
    const char* name;
    int size;     // element bytes
    bool formA;   // plain table (else pair list)
    bool inPlace;
};
const Member kMembers[] = {
    {"kzrs_BitRev1_4", 4, false, true},   {"kzrs_BitRev1_8", 8, false, true},  {"kzrs_BitRev2_4", 4, false, false},
    {"kzrs_BitRev2_8", 8, false, false},  {"kzrs_BitRev1_S", 4, true, true},   {"kzrs_BitRev1_C", 8, true, true},
    {"kzrs_BitRev1_D", 8, true, true},    {"kzrs_BitRev1_Z", 16, true, true},  {"kzrs_BitRev2_S", 4, true, false},
    {"kzrs_BitRev2_C", 8, true, false},   {"kzrs_BitRev2_D", 8, true, false},  {"kzrs_BitRev2_Z", 16, true, false},
    {"kzrs_sBitRev1_Blk", 4, false, true}, {"kzrs_cBitRev1_Blk", 8, false, true},
    {"kzrs_dBitRev1_Blk", 8, false, true}, {"kzrs_zBitRev1_Blk", 16, false, true}};

typedef void (*InPlaceRev)(void*, int, const int32_t*);
typedef void (*OutRev)(const void*, void*, int, const int32_t*);

// Words of every kind, signalling NaN payloads of floats and of doubles
// among them.
std::vector<uint32_t> Payload(size_t words) {
    std::vector<uint32_t> w(words);
    for (size_t i = 0; i < words; ++i) {
        const uint32_t r = (uint32_t)(fftt::Rand() * 1048576.0f) & 0x3FFFFF;
        w[i] = i % 3 == 0 ? 0x7F800000u | (r | 1) : i % 3 == 1 ? 0xFFF00000u | (r & 0x7FFFF) | 1 : r * 2654435761u;
    }
    return w;
}

// Every member, every order up to 12 (15 natively), every element offset:
// element k lands at rev(k), bit for bit; in place twice restores the data;
// out of place leaves the source alone. Orders below 2 have no table (null),
// and no member reads outside its table or data.
TEST(FftBitRev, EveryMemberPermutesBitForBit) {
    const int maxOrder = kzrtest::ReducedData() ? 10 : 15;
    for (const Build& b : kzrtest::SupportedBuilds())
        for (const Member& m : kMembers)
            for (int order = 0; order <= maxOrder; ++order) {
                if (!kzrtest::ReducedData() && order > 12 && order < maxOrder) continue;
                SCOPED_TRACE(std::string(b.name) + "_" + m.name + " order " + std::to_string(order));
                void* fn = kzrtest::Symbol(std::string(b.name) + "_" + m.name);
                ASSERT_NE(nullptr, fn);
                const size_t n = (size_t)1 << order, q = n / 4, bytes = n * m.size;
                kzrtest::ExactBuffer<int32_t> table(order >= 2 ? q + 1 : 1);
                const int32_t* t = nullptr;
                if (order >= 2) {
                    Get<BitRevTabFn>(b, m.formA ? "kzrs_initTabBitRevNorm" : "kzrs_initTabBitRev")(order, table.data());
                    t = table.data();
                }
                const std::vector<uint32_t> x = Payload(bytes / 4);
                std::vector<uint8_t> want(bytes);
                for (size_t k = 0; k < n; ++k)
                    memcpy(&want[Rev((int64_t)k, order) * m.size],
                           reinterpret_cast<const uint8_t*>(x.data()) + k * m.size, m.size);
                for (size_t offset : {(size_t)0, (size_t)4, (size_t)8}) {
                    if (offset >= (size_t)m.size) continue;
                    kzrtest::ExactBuffer<uint8_t> data(bytes, offset), out(bytes, (offset + 4) % m.size);
                    memcpy(data.data(), x.data(), bytes);
                    if (m.inPlace) {
                        reinterpret_cast<InPlaceRev>(fn)(data.data(), (int)n, t);
                        EXPECT_TRUE(fftt::SameBits(data.data(), want.data(), bytes)) << "offset " << offset;
                        reinterpret_cast<InPlaceRev>(fn)(data.data(), (int)n, t);
                        EXPECT_TRUE(fftt::SameBits(data.data(), x.data(), bytes)) << "twice, offset " << offset;
                    } else {
                        reinterpret_cast<OutRev>(fn)(data.data(), out.data(), (int)n, t);
                        EXPECT_TRUE(fftt::SameBits(out.data(), want.data(), bytes)) << "offset " << offset;
                        EXPECT_TRUE(fftt::SameBits(data.data(), x.data(), bytes)) << "source written";
                    }
                }
            }
}

TEST(FftBitRev, WorkedExamples) {
    for (const Build& b : kzrtest::SupportedBuilds()) {
        SCOPED_TRACE(b.name);
        const auto rev1 = Get<void (*)(KzrComplex32f*, int, const int32_t*)>(b, "kzrs_BitRev1_C");
        KzrComplex32f v[16];
        for (int i = 0; i < 16; ++i) v[i] = {(float)i, -(float)i};
        const int32_t t3[3] = {0, 0, 0};
        rev1(v, 8, t3);
        const int want8[8] = {0, 4, 2, 6, 1, 5, 3, 7};
        for (int i = 0; i < 8; ++i) EXPECT_EQ((float)want8[i], v[i].re) << i;
        for (int i = 0; i < 16; ++i) v[i] = {(float)i, -(float)i};
        const int32_t t4[5] = {0, 4, 2, 6, 0};
        rev1(v, 16, t4);
        const int want16[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
        for (int i = 0; i < 16; ++i) EXPECT_EQ((float)want16[i], v[i].re) << i;
        for (int i = 0; i < 16; ++i) EXPECT_EQ(-v[i].re, v[i].im) << i;
    }
}

// ---------------------------------------------------------------------------
// Two-thread path: the quarter core and the final pass.
// ---------------------------------------------------------------------------

typedef void (*CoreMtFn)(const KzrComplex32f*, KzrComplex32f*, int, const float*, const int32_t*, KzrComplex32f*);
typedef void (*CrCoreMtFn)(const float*, const float*, KzrComplex32f*, int, const float*, const int32_t*);
typedef void (*LastFn)(KzrComplex32f*, KzrComplex32f*, int, int, const float*);
typedef void (*CrLastFn)(KzrComplex32f*, float*, float*, int, int, const float*);

// The quarter core gives, for x[4j] and x[4j + 1], the in-cache core's bits
// of those sub-sequences, in the split block layout of four points; the same
// in place, to a misaligned destination and from planar data.
TEST(FftTwoThread, QuarterCoreIsTheInCacheCoreOfTwoSubSequences) {
    const std::vector<Core> cores = Cores();
    for (const Core& c : cores) {
        if (c.build.id != 4 && c.build.id != 5 && c.build.id != 6) continue;
        for (int dir = 0; dir < 2; ++dir) {
            const char* d = dir ? "Inv" : "Fwd";
            const CoreMtFn core = Get<CoreMtFn>(c.build, std::string("kzrs_cFft") + d + "_CoreMT_32fc");
            const CrCoreMtFn cr = Get<CrCoreMtFn>(c.build, std::string("kzrs_crFft") + d + "_CoreMT_32f");
            for (int qo = 4; qo <= (kzrtest::ReducedData() ? 10 : 13); ++qo) {
                SCOPED_TRACE(std::string(c.build.name) + " " + d + " q order " + std::to_string(qo));
                const size_t q = (size_t)1 << qo;
                Tables t(c, qo);
                const std::vector<float> x = fftt::RandomFloats(8 * q);
                Points src(4 * q), dst(2 * q), odd(2 * q, 8), scratch(2 * q), sub(q), ref(q), buf(q);
                Fill(src, x);
                core(src.data(), dst.data(), (int)q, t.tw.data(), t.br.data(), scratch.data());
                EXPECT_TRUE(fftt::SameBits(F(src), x.data(), 32 * q)) << "source written";
                const std::vector<float> got = FromSplit(F(dst), 2 * q, 4);
                for (int r = 0; r < 2; ++r) {
                    for (size_t j = 0; j < q; ++j) sub.data()[j] = src.data()[4 * j + r];
                    c.norm[dir](sub.data(), ref.data(), (int)q, t.tw.data(), t.br.data(), buf.data());
                    EXPECT_TRUE(fftt::SameBits(got.data() + 2 * q * r, F(ref), 8 * q)) << "sub-sequence " << r;
                }
                core(src.data(), odd.data(), (int)q, t.tw.data(), t.br.data(), scratch.data());
                EXPECT_TRUE(fftt::SameBits(F(odd), F(dst), 16 * q)) << "misaligned destination";

                std::vector<float> re(4 * q), im(4 * q);
                for (size_t i = 0; i < 4 * q; ++i) re[i] = x[2 * i], im[i] = x[2 * i + 1];
                kzrtest::ExactBuffer<float> pre(4 * q, 4), pim(4 * q, 8);
                memcpy(pre.data(), re.data(), 16 * q);
                memcpy(pim.data(), im.data(), 16 * q);
                Points pd(2 * q);
                cr(pre.data(), pim.data(), pd.data(), (int)q, t.tw.data(), t.br.data());
                EXPECT_TRUE(fftt::SameBits(F(pd), F(dst), 16 * q)) << "planar source";

                core(src.data(), src.data(), (int)q, t.tw.data(), t.br.data(), scratch.data());
                EXPECT_TRUE(fftt::SameBits(F(src), F(dst), 16 * q)) << "in place";
            }
        }
    }
}

// Scalar model of the final pass: column c of four split-layout quarter
// spectra with the column's twiddles, in the pass's order of operations.
void FinalModel(const std::vector<float>& T, const std::vector<float>& tw, size_t stride, size_t c, bool inv,
                float out[4][2]) {
    auto at = [&](size_t p, int part) { return T[2 * (p / 4) * 4 + p % 4 + 4 * part]; };
    const float* rec = tw.data() + 24 * (c / 4) + c % 4;
    float y[4][2];
    for (int i = 0; i < 4; ++i) {
        const float a = at(c + i * stride, 0), b = at(c + i * stride, 1);
        if (i == 0) {
            y[0][0] = a, y[0][1] = b;
            continue;
        }
        const float wc = rec[4 * (2 * i - 2)], ws = rec[4 * (2 * i - 1)];
        y[i][0] = inv ? a * wc + b * ws : a * wc - b * ws;
        y[i][1] = inv ? b * wc - a * ws : b * wc + a * ws;
    }
    const float ur = y[0][0] + y[2][0], ui = y[0][1] + y[2][1], vr = y[0][0] - y[2][0], vi = y[0][1] - y[2][1];
    const float sr = y[1][0] + y[3][0], si = y[1][1] + y[3][1], tr = y[1][0] - y[3][0], ti = y[1][1] - y[3][1];
    out[0][0] = ur + sr, out[0][1] = ui + si;
    out[2][0] = ur - sr, out[2][1] = ui - si;
    // (v - i t) and (v + i t) forward, exchanged inverse.
    const float mr = vr + ti, mi = vi - tr, pr = vr - ti, pi = vi + tr;
    out[1][0] = inv ? pr : mr, out[1][1] = inv ? pi : mi;
    out[3][0] = inv ? mr : pr, out[3][1] = inv ? mi : pi;
}

TEST(FftTwoThread, FinalPassFollowsItsFormula) {
    for (const Build& b : kzrtest::SupportedBuilds()) {
        if (b.id != 4 && b.id != 5 && b.id != 6) continue;
        for (int dir = 0; dir < 2; ++dir) {
            const char* d = dir ? "Inv" : "Fwd";
            SCOPED_TRACE(std::string(b.name) + " " + d);
            const LastFn last = Get<LastFn>(b, std::string("kzrs_cFft") + d + "_Fact4_Last_32fc");
            const CrLastFn cr = Get<CrLastFn>(b, std::string("kzrs_crFft") + d + "_Fact4_Last_32f");
            const size_t stride = 64, count = 40;
            const std::vector<float> T = fftt::RandomFloats(8 * stride), tw = fftt::RandomFloats(6 * stride);
            std::vector<float> want(8 * stride, 0.0f);
            for (size_t c = 0; c < count; ++c) {
                float o[4][2];
                FinalModel(T, tw, stride, c, dir == 1, o);
                for (int i = 0; i < 4; ++i) {
                    want[2 * (c + i * stride)] = o[i][0];
                    want[2 * (c + i * stride) + 1] = o[i][1];
                }
            }
            Points src(4 * stride), dst(4 * stride, 8);
            kzrtest::ExactBuffer<float> twb(6 * stride);
            memcpy(twb.data(), tw.data(), tw.size() * 4);
            Fill(src, T);
            memset(dst.data(), 0, 32 * stride);
            last(src.data(), dst.data(), (int)stride, (int)count, twb.data());
            EXPECT_TRUE(fftt::SameBits(F(dst), want.data(), 32 * stride)) << "misaligned destination";
            kzrtest::ExactBuffer<float> re(4 * stride), im(4 * stride, 4);
            memset(re.data(), 0, 16 * stride);
            memset(im.data(), 0, 16 * stride);
            cr(src.data(), re.data(), im.data(), (int)stride, (int)count, twb.data());
            for (size_t p = 0; p < 4 * stride; ++p) {
                EXPECT_EQ(kzrtest::Bits(want[2 * p]), kzrtest::Bits(re.data()[p])) << "planar re " << p;
                EXPECT_EQ(kzrtest::Bits(want[2 * p + 1]), kzrtest::Bits(im.data()[p])) << "planar im " << p;
            }
            // In place: columns beyond count keep the source's values.
            last(src.data(), src.data(), (int)stride, (int)count, twb.data());
            for (size_t p = 0; p < 4 * stride; ++p)
                if (p % stride < count)
                    ASSERT_EQ(kzrtest::Bits(want[2 * p]), kzrtest::Bits(F(src)[2 * p])) << "in place " << p;
        }
    }
}

// ---------------------------------------------------------------------------
// Two-thread path: the transforms.
// ---------------------------------------------------------------------------

typedef KzrStatusCode (*AllocC)(KzrFftComplexSpec**, int, KzrFftFlag, KzrAlgorithmHint);
typedef KzrStatusCode (*FreeC)(KzrFftComplexSpec*);
typedef KzrStatusCode (*CToC)(const KzrComplex32f*, KzrComplex32f*, const KzrFftComplexSpec*, uint8_t*);

// The library thread count for a scope.
class Threads {
public:
    explicit Threads(int n) {
        kzrGetNumThreads(&saved_);
        kzrSetNumThreads(n);
    }
    ~Threads() { kzrSetNumThreads(saved_); }
    void Set(int n) { kzrSetNumThreads(n); }

private:
    int saved_ = 1;
};

using fftt::Word;

struct TwoThreadApi {
    Build build;
    AllocC alloc;
    FreeC free;
    CToC tr[2];
};
std::vector<TwoThreadApi> TwoThreadBuilds() {
    std::vector<TwoThreadApi> out;
    for (const Build& b : kzrtest::SupportedBuilds())
        if (b.id == 4 || b.id == 6)
            out.push_back({b, Get<AllocC>(b, "kzrsFFTInitAlloc_C_32fc"), Get<FreeC>(b, "kzrsFFTFree_C_32fc"),
                           {Get<CToC>(b, "kzrsFFTFwd_CToC_32fc"), Get<CToC>(b, "kzrsFFTInv_CToC_32fc")}});
    return out;
}

// A record built while the library thread count was 1 runs on the calling
// thread, one built with two threads runs its two regions (with one thread
// when the count is 1 at the call): the same bits, out of place, in place and
// to a misaligned destination; and the DFT within rounding (radix-2 and
// radix-4 last passes of the quarter core).
TEST(FftTwoThread, OneAndTwoThreadsGiveTheSameBits) {
    Threads threads(1);
    for (const TwoThreadApi& a : TwoThreadBuilds())
        for (int order = 13; order <= (kzrtest::ReducedData() ? 13 : 17); ++order) {
            SCOPED_TRACE(std::string(a.build.name) + " order " + std::to_string(order));
            const size_t n = (size_t)1 << order;
            KzrFftComplexSpec *one = nullptr, *two = nullptr;
            threads.Set(1);
            ASSERT_EQ(kzrStsNoErr, a.alloc(&one, order, kzrFftScaleSqrtBoth, 0));
            threads.Set(2);
            ASSERT_EQ(kzrStsNoErr, a.alloc(&two, order, kzrFftScaleSqrtBoth, 0));
            EXPECT_EQ(1, Word(one, 8));
            EXPECT_EQ(2, Word(two, 8));
            const std::vector<float> x = fftt::RandomFloats(2 * n);
            for (int dir = 0; dir < 2; ++dir) {
                Points src(n), ref(n), dst(n), odd(n, 8), inplace(n);
                Fill(src, x);
                threads.Set(2);
                ASSERT_EQ(kzrStsNoErr, a.tr[dir](src.data(), ref.data(), one, nullptr));
                ASSERT_EQ(kzrStsNoErr, a.tr[dir](src.data(), dst.data(), two, nullptr));
                EXPECT_TRUE(fftt::SameBits(F(dst), F(ref), 8 * n)) << "two threads";
                ASSERT_EQ(kzrStsNoErr, a.tr[dir](src.data(), odd.data(), two, nullptr));
                EXPECT_TRUE(fftt::SameBits(F(odd), F(ref), 8 * n)) << "misaligned destination";
                Fill(inplace, x);
                ASSERT_EQ(kzrStsNoErr, a.tr[dir](inplace.data(), inplace.data(), two, nullptr));
                EXPECT_TRUE(fftt::SameBits(F(inplace), F(ref), 8 * n)) << "in place";
                threads.Set(1);
                ASSERT_EQ(kzrStsNoErr, a.tr[dir](src.data(), dst.data(), two, nullptr));
                EXPECT_TRUE(fftt::SameBits(F(dst), F(ref), 8 * n)) << "regions of one thread";
                EXPECT_TRUE(fftt::SameBits(F(src), x.data(), 8 * n)) << "source written";
                if (order != 13 && order != 17) continue;  // the transform tests cover the DFT

                std::vector<Cd> want = fftt::RefDft(fftt::ToCd(x.data(), n), dir ? 1 : -1);
                for (Cd& v : want) v /= sqrt((double)n);
                const double bound = fftt::Bound(order, fftt::Norm2(want));
                const std::vector<Cd> got = fftt::ToCd(F(ref), n);
                for (size_t k = 0; k < n; ++k) ASSERT_LE(std::abs(got[k] - want[k]), bound) << "bin " << k;
            }
            EXPECT_EQ(kzrStsNoErr, a.free(one));
            EXPECT_EQ(kzrStsNoErr, a.free(two));
        }
}

// The workers compute under the caller's rounding: toward zero the two-thread
// result equals the one-thread one (and differs from the result to nearest).
TEST(FftTwoThread, WorkersTakeTheCallersRounding) {
    KZR_REQUIRE_EXACT_FP();
    Threads threads(2);
    for (const TwoThreadApi& a : TwoThreadBuilds()) {
        SCOPED_TRACE(a.build.name);
        const int order = 13;
        const size_t n = (size_t)1 << order;
        KzrFftComplexSpec* rec = nullptr;
        ASSERT_EQ(kzrStsNoErr, a.alloc(&rec, order, kzrFftScaleNone, 0));
        const std::vector<float> x = fftt::RandomFloats(2 * n);
        Points src(n), nearest(n), one(n), two(n);
        Fill(src, x);
        ASSERT_EQ(kzrStsNoErr, a.tr[0](src.data(), nearest.data(), rec, nullptr));
        {
            kzrtest::MxcsrScope keep;
            const uint32_t rz = (kzrtest::GetMxcsr() & ~0x6000u) | 0x6000u;
            kzrtest::SetMxcsr(rz);
            threads.Set(1);
            ASSERT_EQ(kzrStsNoErr, a.tr[0](src.data(), one.data(), rec, nullptr));
            threads.Set(2);
            ASSERT_EQ(kzrStsNoErr, a.tr[0](src.data(), two.data(), rec, nullptr));
            EXPECT_EQ(rz & 0xFFC0u, kzrtest::GetMxcsr() & 0xFFC0u) << "control bits changed";
        }
        EXPECT_TRUE(fftt::SameBits(F(one), F(two), 8 * n));
        EXPECT_FALSE(fftt::SameBits(F(one), F(nearest), 8 * n));
        EXPECT_EQ(kzrStsNoErr, a.free(rec));
    }
}

// The flags a worker raises reach the caller at every thread count, as on
// one thread. Order 13, record made for two threads: thread 1 computes the
// quarter spectra of x[4j + 2] and x[4j + 3] and the final pass's upper
// half of columns. Cases: the largest float in every x[4j + 2] (thread 1's
// quarter core overflows, leaving infinities, NaNs and zeros that both final
// passes only carry on); and a tone at bin 3q/4 + 1 whose quarter spectra
// peak at 0.4 of the largest float, so that only the final pass's sum at
// that bin, a column of thread 1, overflows.
TEST(FftTwoThread, TheCallerGetsTheWorkersFlags) {
    KZR_REQUIRE_EXACT_FP();
    Threads threads(2);
    const int order = 13;
    const size_t n = (size_t)1 << order, q = n / 4, bin = 3 * q / 4 + 1;
    struct Case {
        const char* what;
        bool tone;
        uint32_t control;
    };
    const Case cases[] = {{"overflow in the second quarter core", false,
                           kzrtest::kRoundNearest | kzrtest::kFlushToZero | kzrtest::kDenormalsAreZero},
                          {"overflow in the upper final columns", true, kzrtest::kRoundUp}};
    for (const TwoThreadApi& a : TwoThreadBuilds()) {
        KzrFftComplexSpec* rec = nullptr;
        ASSERT_EQ(kzrStsNoErr, a.alloc(&rec, order, kzrFftScaleNone, 0));
        ASSERT_EQ(2, Word(rec, 8));
        for (const Case& c : cases)
            for (int dir = 0; dir < 2; ++dir) {
                std::vector<float> x = fftt::RandomFloats(2 * n);
                for (size_t k = 0; k < n; ++k) {
                    if (c.tone) {
                        // x[k] = A e^(±2 pi i k bin / n): its transform is n A at the bin.
                        const double angle = (dir ? -2.0 : 2.0) * M_PI * (double)(k * bin % n) / (double)n;
                        const double amp = 0.4 * FLT_MAX / (double)q;
                        x[2 * k] = (float)(amp * cos(angle)), x[2 * k + 1] = (float)(amp * sin(angle));
                    } else if (k % 4 == 2) {
                        x[2 * k] = FLT_MAX, x[2 * k + 1] = 0.0f;
                    }
                }
                Points src(n), dst(n);
                Fill(src, x);
                const std::string label =
                    std::string(a.build.name) + " " + c.what + (dir ? " inverse" : " forward");
                const uint32_t csr = kzrtest::ExpectSameAtThreadCounts(
                    false, reinterpret_cast<uint8_t*>(dst.data()), 8 * n,
                    [&] { return a.tr[dir](src.data(), dst.data(), rec, nullptr); }, label, c.control);
                EXPECT_EQ(kzrtest::kFlagOverflow, csr & kzrtest::kFlagOverflow) << label;
            }
        EXPECT_EQ(kzrStsNoErr, a.free(rec));
    }
}

}  // namespace

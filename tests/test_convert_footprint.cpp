// Every float-to-integer conversion (entries, rounding kernels, finalisers,
// AVX finalisers) of every build touches exactly the caller's elements:
// source and destination lie in heap blocks that hold nothing else, at every
// misalignment the member accepts, so the memory checker reports any access
// outside them, also one that stays within the last 16-byte block. Natively
// the results are compared with the same member's on aligned buffers: they
// must not depend on alignment.
#include <string.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "kzrtest.h"

namespace {

// One member of one build, seen as "convert n elements from s to d".
struct Member {
    std::string label;
    size_t srcElem, dstElem;
    size_t srcAlign, dstAlign;  // byte alignment the member requires
    std::function<void(const void* s, void* d, int n)> run;
};

template <class Fn, class Bind>
void Add(std::vector<Member>& out, const std::string& name, const char* builds, size_t srcElem, size_t dstElem,
         size_t srcAlign, size_t dstAlign, Bind bind) {
    for (const auto& b : kzrtest::Builds<Fn>(name.c_str(), builds))
        out.push_back({std::string(b.build.name) + "_" + name, srcElem, dstElem, srcAlign, dstAlign, bind(b.fn)});
}

template <class T>
void AddFloatMembers(std::vector<Member>& out, const char* suffix) {
    const char* all = "j2 j4 j5 j6 j7";
    // Rounding kernels: no alignment at all; both rounding flags, a scale.
    typedef void (*Kernel)(const float*, T*, int, int, int);
    for (int flag : {0, 1})
        for (int sf : {0, 3})
            Add<Kernel>(out, std::string("ownkzrsCnvrt_32f") + suffix + "_Sfs", all, 4, sizeof(T), 1, 1,
                        [flag, sf](Kernel f) {
                            return [f, flag, sf](const void* s, void* d, int n) {
                                f((const float*)s, (T*)d, n, flag, sf);
                            };
                        });
    // Half-away finalisers: element alignment.
    typedef void (*Fin)(const float*, T*, int, int);
    for (int sf : {0, 2})
        Add<Fin>(out, std::string("ownkzrsCnvrtFin_32f") + suffix + "_Sfs", all, 4, sizeof(T), 4, sizeof(T),
                 [sf](Fin f) { return [f, sf](const void* s, void* d, int n) { f((const float*)s, (T*)d, n, sf); }; });
}

template <class T>
void AddEntry(std::vector<Member>& out, const char* suffix) {
    typedef KzrStatusCode (*Entry)(const float*, T*, int, KzrRoundingMode, int);
    for (int mode : {0, 1, 2})
        Add<Entry>(out, std::string("kzrsConvert_32f") + suffix + "_Sfs", "j2 j4 j5 j6 j7", 4, sizeof(T), 4,
                   sizeof(T), [mode](Entry f) {
                       return [f, mode](const void* s, void* d, int n) {
                           EXPECT_EQ(kzrStsNoErr, f((const float*)s, (T*)d, n, mode, 0));
                       };
                   });
}

template <class T>
void AddAvx(std::vector<Member>& out, const char* suffix) {
    typedef void (*Avx)(const float*, T*, int);
    for (const char* alpha : {"", "A"})
        Add<Avx>(out, std::string("ownkzrsCnvrtFin_32f") + suffix + alpha + "_AVX", "j7", 4, sizeof(T), 4,
                 sizeof(T), [](Avx f) { return [f](const void* s, void* d, int n) { f((const float*)s, (T*)d, n); }; });
}

std::vector<Member> AllMembers() {
    std::vector<Member> m;
    AddFloatMembers<uint8_t>(m, "8u");
    AddFloatMembers<int8_t>(m, "8s");
    AddFloatMembers<uint16_t>(m, "16u");
    AddFloatMembers<int16_t>(m, "16s");
    typedef void (*Fin32s)(const float*, int32_t*, int, int);
    Add<Fin32s>(m, "ownkzrsCnvrtFin_32f32s_Sfs", "j2 j4 j5 j6 j7", 4, 4, 4, 4, [](Fin32s f) {
        return [f](const void* s, void* d, int n) { f((const float*)s, (int32_t*)d, n, -5); };
    });
    typedef void (*Fin64f)(const double*, int32_t*, int, int);
    Add<Fin64f>(m, "ownkzrsCnvrtFin_64f32s_Sfs", "j2 j4 j5 j6 j7", 8, 4, 8, 4, [](Fin64f f) {
        return [f](const void* s, void* d, int n) { f((const double*)s, (int32_t*)d, n, 1); };
    });
    typedef void (*Fin64s)(const int64_t*, int32_t*, int, int);
    Add<Fin64s>(m, "ownsConvert_64s32s_SfPosFin_J2", "j2 j4 j5 j6 j7", 8, 4, 8, 4, [](Fin64s f) {
        return [f](const void* s, void* d, int n) { f((const int64_t*)s, (int32_t*)d, n, 7); };
    });
    AddEntry<uint8_t>(m, "8u");
    AddEntry<uint16_t>(m, "16u");
    AddEntry<int16_t>(m, "16s");
    AddAvx<uint8_t>(m, "8u");
    AddAvx<int8_t>(m, "8s");
    AddAvx<uint16_t>(m, "16u");
    AddAvx<int16_t>(m, "16s");
    return m;
}

// Source elements: values around the destination ranges with many ties, and
// every fourth one any bit pattern (NaN, infinities, huge values), which
// sends the rounding kernels through their second scan of the source.
std::vector<uint8_t> Source(size_t elem, int n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> small(-80000, 80000);
    std::vector<uint8_t> bytes(elem * n);
    for (int i = 0; i < n; ++i) {
        uint8_t* p = bytes.data() + elem * i;
        const double v = small(rng) + (i % 3) * 0.5;
        if (i % 4 == 0) {
            const uint64_t bits = ((uint64_t)rng() << 32) | rng();
            memcpy(p, &bits, elem);
        } else if (elem == 4) {
            const float f = (float)v;
            memcpy(p, &f, 4);
        } else {
            memcpy(p, &v, 8);
        }
    }
    return bytes;
}

// Runs one call from a clean MXCSR (default controls, no flags), so earlier
// calls' flags cannot change what the rounding kernels do.
void Call(const Member& m, const void* s, void* d, int n) {
    kzrtest::MxcsrScope keep;
    kzrtest::SetMxcsr(0x1F80);
    m.run(s, d, n);
}

TEST(ConvertFootprint, TouchesOnlyTheCallersElements) {
    std::vector<int> counts;
    for (int n = 1; n <= 40; ++n) counts.push_back(n);
    for (int n : {63, 64, 65, 130, 2100}) counts.push_back(n);  // 2100: the long-vector loops
    for (const Member& m : AllMembers()) {
        bool ok = true;
        for (int n : counts) {
            const std::vector<uint8_t> in = Source(m.srcElem, n, (uint32_t)n);
            const size_t srcBytes = in.size(), dstBytes = m.dstElem * n;
            // The member's result on aligned buffers (destination preset to
            // the sentinel: the alpha forms keep some elements).
            std::vector<uint64_t> alignedSrc(srcBytes / 8 + 1), alignedDst(dstBytes / 8 + 1);
            memcpy(alignedSrc.data(), in.data(), srcBytes);
            memset(alignedDst.data(), 0x5A, dstBytes);
            Call(m, alignedSrc.data(), alignedDst.data(), n);

            // Every accepted source offset in a 16-byte block (every other one
            // for the long counts), the destination at an offset that varies
            // with both.
            const size_t step = n > 40 && m.srcAlign < 8 ? 2 * m.srcAlign : m.srcAlign;
            for (size_t so = 0; ok && so < 16; so += step) {
                const size_t dOff = (so * 3 + n) % 16 / m.dstAlign * m.dstAlign;
                kzrtest::ExactBuffer<uint8_t> src(srcBytes, so), dst(dstBytes, dOff);
                memcpy(src.data(), in.data(), srcBytes);
                memset(dst.data(), 0x5A, dstBytes);
                Call(m, src.data(), dst.data(), n);
                if (memcmp(dst.data(), alignedDst.data(), dstBytes) != 0) {
                    ADD_FAILURE() << m.label << ": " << n << " elements at source offset " << so
                                  << ", destination offset " << dOff << " differ from the aligned call";
                    ok = false;
                }
            }
        }
    }
}

}  // namespace

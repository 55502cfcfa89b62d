// The 1-D FFT record and transform entries of one build, looked up by name:
// what the 1-D transform tests and the 2-D ones (whose records hold 1-D
// records) both call.
#ifndef FFT_API_H
#define FFT_API_H

#include <string>

#include "kzrtest.h"

namespace fftapi {

typedef KzrStatusCode (*AllocCFn)(KzrFftComplexSpec**, int, KzrFftFlag, KzrAlgorithmHint);
typedef KzrStatusCode (*AllocRFn)(KzrFftRealSpec**, int, KzrFftFlag, KzrAlgorithmHint);
typedef KzrStatusCode (*FreeCFn)(KzrFftComplexSpec*);
typedef KzrStatusCode (*FreeRFn)(KzrFftRealSpec*);
typedef KzrStatusCode (*BufCFn)(const KzrFftComplexSpec*, int*);
typedef KzrStatusCode (*BufRFn)(const KzrFftRealSpec*, int*);
typedef KzrStatusCode (*CToCFn)(const KzrComplex32f*, KzrComplex32f*, const KzrFftComplexSpec*, uint8_t*);
typedef KzrStatusCode (*RealFn)(const float*, float*, const KzrFftRealSpec*, uint8_t*);

// Build b's export of `name` (null where the build has none).
template <class Fn>
Fn Get(const kzrtest::Build& b, const std::string& name) {
    return reinterpret_cast<Fn>(kzrtest::Symbol(std::string(b.name) + "_" + name));
}

// Build b's exports of a function's complex and real forms: `stem` with
// _C_32fc and with _R_32f.
template <class FnC, class FnR>
void GetPair(const kzrtest::Build& b, const char* stem, FnC* c, FnR* r) {
    *c = Get<FnC>(b, std::string(stem) + "_C_32fc");
    *r = Get<FnR>(b, std::string(stem) + "_R_32f");
}

// One build's 1-D records (allocated, released, their buffer sizes) and
// transforms: complex, and real to and from the packed form.
struct Api1d {
    kzrtest::Build build;
    AllocCFn allocC;
    AllocRFn allocR;
    FreeCFn freeC;
    FreeRFn freeR;
    BufCFn bufC;
    BufRFn bufR;
    CToCFn fwdC, invC;
    RealFn fwdPack, invPack;

    explicit Api1d(const kzrtest::Build& b) : build(b) {
        GetPair(b, "kzrsFFTInitAlloc", &allocC, &allocR);
        GetPair(b, "kzrsFFTFree", &freeC, &freeR);
        GetPair(b, "kzrsFFTGetBufSize", &bufC, &bufR);
        fwdC = Get<CToCFn>(b, "kzrsFFTFwd_CToC_32fc");
        invC = Get<CToCFn>(b, "kzrsFFTInv_CToC_32fc");
        fwdPack = Get<RealFn>(b, "kzrsFFTFwd_RToPack_32f");
        invPack = Get<RealFn>(b, "kzrsFFTInv_PackToR_32f");
    }
};

}  // namespace fftapi

#endif  // FFT_API_H

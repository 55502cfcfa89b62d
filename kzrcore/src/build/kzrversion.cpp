// Version records of the image and the signal part of each build. The j6
// build has a second record per part, reported while SSE4.2 is enabled.
#include "kzr_build.h"

KZR_BEGIN
namespace {

#define KZR_VERSION_RECORD(build, lib, date) \
    {7, 0, 205, build, KZR_BUILD_NAME, lib, "7.0 build 205.40", date}

constexpr int kImageBuild = 1037;
constexpr int kSignalBuild = 1041;

#if KZR_IS_J7
const KzrVersionRecord s_libVer_i = KZR_VERSION_RECORD(kImageBuild, "kzrij7_t.a", "Jan  7 2011");
const KzrVersionRecord s_libVer_s = KZR_VERSION_RECORD(kSignalBuild, "kzrsj7_t.a", "Jan  6 2011");
#elif KZR_IS_J6
const KzrVersionRecord s_libVer_i = KZR_VERSION_RECORD(kImageBuild, "kzrij6_t.a", "Jan  6 2011");
const KzrVersionRecord s_libVer_t_i = KZR_VERSION_RECORD(kImageBuild, "kzrij6_t.a+", "Jan  6 2011");
const KzrVersionRecord s_libVer_s = KZR_VERSION_RECORD(kSignalBuild, "kzrsj6_t.a", "Jan  6 2011");
const KzrVersionRecord s_libVer_t_s = KZR_VERSION_RECORD(kSignalBuild, "kzrsj6_t.a+", "Jan  6 2011");
#elif KZR_IS_J5
const KzrVersionRecord s_libVer_i = KZR_VERSION_RECORD(kImageBuild, "kzrij5_t.a", "Jan  7 2011");
const KzrVersionRecord s_libVer_s = KZR_VERSION_RECORD(kSignalBuild, "kzrsj5_t.a", "Jan  5 2011");
#elif KZR_IS_J4
const KzrVersionRecord s_libVer_i = KZR_VERSION_RECORD(kImageBuild, "kzrij4_t.a", "Jan  7 2011");
const KzrVersionRecord s_libVer_s = KZR_VERSION_RECORD(kSignalBuild, "kzrsj4_t.a", "Jan  5 2011");
#else
const KzrVersionRecord s_libVer_i = KZR_VERSION_RECORD(kImageBuild, "kzrij2_t.a", "Jan  6 2011");
const KzrVersionRecord s_libVer_s = KZR_VERSION_RECORD(kSignalBuild, "kzrsj2_t.a", "Jan  6 2011");
#endif

#undef KZR_VERSION_RECORD

// The j6 build reports which of its records applies by the SSE4.2 bit of the
// enabled mask at the time of the call.
inline const KzrVersionRecord* Pick(const KzrVersionRecord* plain, const KzrVersionRecord* sse42) {
#if KZR_IS_J6
    return ownGetFeature(kzrCpuFeatureSSE42) ? sse42 : plain;
#else
    (void)sse42;
    return plain;
#endif
}

}  // namespace
KZR_END

extern "C" {

KZRAPI const KzrVersionRecord* KZR_FN(kzriGetLibVersion)(void) {
    using namespace kzr::KZR_BUILD;
#if KZR_IS_J6
    return Pick(&s_libVer_i, &s_libVer_t_i);
#else
    return Pick(&s_libVer_i, nullptr);
#endif
}

KZRAPI const KzrVersionRecord* KZR_FN(kzrsGetLibVersion)(void) {
    using namespace kzr::KZR_BUILD;
#if KZR_IS_J6
    return Pick(&s_libVer_s, &s_libVer_t_s);
#else
    return Pick(&s_libVer_s, nullptr);
#endif
}

}  // extern "C"

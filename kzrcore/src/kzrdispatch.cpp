// Six-slot tables of the dispatched entry points, one per entry, generated
// from kzrdispatch.def. They are constant-initialised: a call made before the
// load-time constructor (index 0) already reaches the j2 build.
//
// The build functions are declared here with a neutral type, since the tables
// only hold their addresses; this file therefore does not see kzr.h.
namespace {
typedef void (*Slot)(void);
}

#define KZR_DISPATCH(name, s2, s3)                                              \
    extern "C" void j2_##name(void);                                           \
    extern "C" void s2##_##name(void);                                         \
    extern "C" void s3##_##name(void);                                         \
    extern "C" void j6_##name(void);                                           \
    extern "C" void j7_##name(void);                                           \
    extern "C" __attribute__((visibility("default"))) Slot name##_arraddr[6];  \
    Slot name##_arraddr[6] = {j2_##name, j2_##name, s2##_##name,               \
                              s3##_##name, j6_##name, j7_##name};
#include "kzrdispatch.def"
#undef KZR_DISPATCH

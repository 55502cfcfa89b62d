/*
 * Per-build compilation support.
 *
 * Computational sources are compiled once per instruction-set build with
 * -DKZR_BUILD=<j2|j4|j5|j6|j7> and -DKZR_BUILD_ID=<2|4|5|6|7>.  Everything a
 * build defines must carry its prefix (exported C names) or live in its own
 * namespace (C++ helpers, templates, inline functions), so that the linker can
 * never fold a higher build's copy into a lower build:
 *
 *   KZR_BEGIN                       // namespace kzr::<build> {
 *   template <class T> ... helpers
 *   KZR_END
 *
 *   extern "C" KZRAPI KzrStatusCode KZR_FN(kzrsAdd_32f)(...)   // j2_kzrsAdd_32f
 */
#ifndef KZR_BUILD_H
#define KZR_BUILD_H

#if !defined(KZR_BUILD) || !defined(KZR_BUILD_ID)
#error "computational sources are compiled per build: define KZR_BUILD and KZR_BUILD_ID"
#endif

#include "kzr.h"

#define KZR_CAT2_(a, b) a##_##b
#define KZR_CAT2(a, b) KZR_CAT2_(a, b)
/* Exported, build-prefixed name of a function. */
#define KZR_FN(name) KZR_CAT2(KZR_BUILD, name)

#define KZR_STR_(x) #x
#define KZR_STR(x) KZR_STR_(x)
/* The build's code as a string literal, "j2" ... "j7". */
#define KZR_BUILD_NAME KZR_STR(KZR_BUILD)

#define KZR_BEGIN namespace kzr { namespace KZR_BUILD {
#define KZR_END } }

/* Forced inlining of small SIMD helpers and of the bodies of compile-time
 * loops, whose cost the compiler's inliner misjudges (KZR_ALWAYS_INLINE is
 * the bare attribute, for lambdas and static members). A tree built with
 * KZR_NO_FORCE_INLINE (the sanitizer tree) leaves inlining to the compiler:
 * the code means the same, and instrumented code compiles several times
 * faster without it. */
#ifdef KZR_NO_FORCE_INLINE
#if !defined(__x86_64__)
/* On the 32-bit target a float returned by a call passes through the x87
 * unit, which quietens signalling NaNs: there the helpers must melt. */
#error "KZR_NO_FORCE_INLINE is for 64-bit trees"
#endif
#define KZR_ALWAYS_INLINE
#else
#define KZR_ALWAYS_INLINE __attribute__((always_inline))
#endif
#define KZR_FORCE_INLINE inline KZR_ALWAYS_INLINE

/* Build tests for conditional compilation. */
#define KZR_IS_J2 (KZR_BUILD_ID == 2)
#define KZR_IS_J4 (KZR_BUILD_ID == 4)
#define KZR_IS_J5 (KZR_BUILD_ID == 5)
#define KZR_IS_J6 (KZR_BUILD_ID == 6)
#define KZR_IS_J7 (KZR_BUILD_ID == 7)

#endif /* KZR_BUILD_H */

# The five instruction-set builds and the flags every library object shares.
#
# Every object: SSE2 arithmetic, no contraction of a*b+c (results are fixed to
# the bit), hidden symbols unless the header marks them exported.
set(KZR_BUILDS j2 j4 j5 j6 j7)
set(KZR_BUILD_ID_j2 2)
set(KZR_BUILD_ID_j4 4)
set(KZR_BUILD_ID_j5 5)
set(KZR_BUILD_ID_j6 6)
set(KZR_BUILD_ID_j7 7)

set(KZR_BASE_FLAGS -msse2 -mfpmath=sse -ffp-contract=off)
# Per build: j2 SSE2; j4 SSSE3; j5 SSSE3 for low-power in-order cores (its
# sources choose their own schedule: no tuning flag); j6 SSE4.1 (the tier is
# chosen on SSE4.1 alone); j7 AVX (no AVX2, no FMA). MOVBE and POPCNT stay
# off everywhere: no tier guarantees them.
set(KZR_FLAGS_j2 -mno-sse3)
set(KZR_FLAGS_j4 -mssse3)
set(KZR_FLAGS_j5 -mssse3)
set(KZR_FLAGS_j6 -msse4.1)
set(KZR_FLAGS_j7 -mavx -mno-avx2 -mno-fma -mno-f16c)
# The runtime core must start up on any processor, also one without SSE or
# SSE2 (it then reports that no tier fits): on the 32-bit target it uses no
# SSE register and keeps its little floating-point work in the x87 unit.
# Only the MXCSR helpers (kzrfpcontrol.cpp) are compiled with SSE; they are
# SSE helpers by definition. On x86-64 SSE2 is the architecture's baseline.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(KZR_CORE_FLAGS -mno-sse -mno-sse2 -mfpmath=387 -ffp-contract=off)
  set(KZR_CORE_SSE_SOURCES kzrcore/src/kzrfpcontrol.cpp)
else()
  set(KZR_CORE_FLAGS ${KZR_BASE_FLAGS})
endif()
set(KZR_COMMON_FLAGS -mno-movbe -mno-popcnt -mno-fma4 -mno-xop)

find_package(OpenMP REQUIRED COMPONENTS CXX)

# Sanitizer build of the library and its tests (the test command builds one
# with KZR_SANITIZE=undefined): every C/C++ object of the tree is compiled
# and linked with -fsanitize=<list>, and the first report ends the program.
set(KZR_SANITIZE "" CACHE STRING "Sanitizers for the library and tests, e.g. undefined")
if(KZR_SANITIZE)
  add_compile_options($<$<COMPILE_LANGUAGE:C,CXX>:-fsanitize=${KZR_SANITIZE}>
                      $<$<COMPILE_LANGUAGE:C,CXX>:-fno-sanitize-recover=all>)
  add_link_options(-fsanitize=${KZR_SANITIZE})
  # Instrumented code compiles several times faster when the compiler picks
  # what to inline (see KZR_FORCE_INLINE in kzr_build.h).
  add_compile_definitions(KZR_NO_FORCE_INLINE)
endif()

function(kzr_library_settings target)
  target_include_directories(${target} PRIVATE
    ${PROJECT_SOURCE_DIR}/include ${PROJECT_SOURCE_DIR}/kzrcore/src)
  target_compile_definitions(${target} PRIVATE KZR_BUILDING_LIBRARY=1)
  target_compile_options(${target} PRIVATE
    $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti -fvisibility-inlines-hidden>
    $<$<COMPILE_LANGUAGE:C,CXX>:-fvisibility=hidden -Wall -Wextra ${OpenMP_CXX_FLAGS}>
    ${KZR_COMMON_FLAGS})
endfunction()

# The shared library keeps its OpenMP runtime to itself (its users need no
# OpenMP flags); the static archive passes it on to the programs it goes into.
function(kzr_link_settings target)
  if(target MATCHES "_static$")
    target_link_libraries(${target} PUBLIC OpenMP::OpenMP_CXX)
  else()
    target_link_libraries(${target} PRIVATE OpenMP::OpenMP_CXX)
    target_link_options(${target} PRIVATE -Wl,--as-needed -Wl,-z,noexecstack)
  endif()
endfunction()

# One object library per build: the computational sources compiled with the
# build's flags, KZR_BUILD=<name> (prefix and namespace) and KZR_BUILD_ID.
function(kzr_add_build build sources)
  add_library(kzr_${build} OBJECT ${sources})
  kzr_library_settings(kzr_${build})
  target_compile_definitions(kzr_${build} PRIVATE
    KZR_BUILD=${build} KZR_BUILD_ID=${KZR_BUILD_ID_${build}})
  target_compile_options(kzr_${build} PRIVATE ${KZR_BASE_FLAGS} ${KZR_FLAGS_${build}})
  # Nearly every source includes the lane layer and the intrinsics headers
  # behind it, whose parsing costs more than compiling most sources: parsed
  # once per build instead of once per source.
  target_precompile_headers(kzr_${build} PRIVATE
    ${PROJECT_SOURCE_DIR}/kzrcore/src/kzr_lanes.h <omp.h> <math.h> <limits> <algorithm> <utility>)
endfunction()

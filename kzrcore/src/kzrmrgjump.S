/*
 * Jump stubs of the dispatched entry points, generated from kzrdispatch.def.
 *
 * Each stub reads kzrJumpIndexForMergedLibs on every call and jumps through
 * its six-slot table with the caller's arguments and return address in
 * place, so the build function returns straight to the caller. Both the
 * index and the table are reached through the GOT, so a copy relocated into
 * the executable is the one that counts.
 */
#if defined(__x86_64__)

#define KZR_DISPATCH(name, s2, s3)                                    \
    .globl name;                                                      \
    .type name, @function;                                            \
    .p2align 4;                                                       \
name:                                                                 \
    movq kzrJumpIndexForMergedLibs@GOTPCREL(%rip), %r11;              \
    movslq (%r11), %r11;                                              \
    movq name##_arraddr@GOTPCREL(%rip), %r10;                         \
    jmp *(%r10,%r11,8);                                               \
    .size name, .-name;

#else

#define KZR_DISPATCH(name, s2, s3)                                    \
    .globl name;                                                      \
    .type name, @function;                                            \
    .p2align 4;                                                       \
name:                                                                 \
    call kzr_get_pc_in_ecx;                                           \
    addl $_GLOBAL_OFFSET_TABLE_, %ecx;                                \
    movl kzrJumpIndexForMergedLibs@GOT(%ecx), %eax;                   \
    movl (%eax), %eax;                                                \
    movl name##_arraddr@GOT(%ecx), %edx;                              \
    jmp *(%edx,%eax,4);                                               \
    .size name, .-name;

    .text
    .p2align 4
    .type kzr_get_pc_in_ecx, @function
kzr_get_pc_in_ecx:
    movl (%esp), %ecx
    ret
    .size kzr_get_pc_in_ecx, .-kzr_get_pc_in_ecx

#endif

    .text
#include "kzrdispatch.def"

    .section .note.GNU-stack,"",@progbits

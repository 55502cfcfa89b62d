/* The public header must stay valid ISO C99: this file is compiled (not run)
 * with -std=c99 -pedantic-errors as part of the test build. */
#include "kzr.h"

int kzr_header_c99_check(void) { return (int)sizeof(KzrRoiSize); }

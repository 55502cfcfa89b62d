/*
 * Prints the library's merged-build jump index and then its version name.
 */
#include "kzr.h"
#include <stdio.h>
int main(){ printf("%d\n", kzrJumpIndexForMergedLibs); printf("%s\n", kzrsGetLibVersion()->name); return 0;}

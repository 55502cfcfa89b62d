// Plain element loops of the arithmetic operations, compiled per build with
// -O3 and the build's flags: the baseline each build's code must beat.
namespace kzrbench {
namespace KZR_BUILD {

// `op` indexes the operations in bench_arith.cpp's table; a and b are the
// first and second vectors (b is the destination for the in-place forms).
void RefArith(int op, const float* a, const float* b, float c, float* d, int n) {
    switch (op) {
        case 0: for (int i = 0; i < n; ++i) d[i] = a[i] + b[i]; break;  // Add
        case 1: for (int i = 0; i < n; ++i) d[i] = a[i] + d[i]; break;  // Add_I
        case 2: for (int i = 0; i < n; ++i) d[i] = c + d[i]; break;     // AddC_I
        case 3: for (int i = 0; i < n; ++i) d[i] = b[i] - a[i]; break;  // Sub
        case 4: for (int i = 0; i < n; ++i) d[i] = d[i] - a[i]; break;  // Sub_I
        case 5: for (int i = 0; i < n; ++i) d[i] = d[i] - c; break;     // SubC_I
        case 6: for (int i = 0; i < n; ++i) d[i] = c - a[i]; break;     // SubCRev
        case 7: for (int i = 0; i < n; ++i) d[i] = a[i] * d[i]; break;  // Mul_I
        case 8: for (int i = 0; i < n; ++i) d[i] = c * d[i]; break;     // MulC_I
        case 9: for (int i = 0; i < n; ++i) d[i] = c * a[i]; break;     // MulC
        default:
            for (int i = 0; i < n; ++i) {                               // AddProductC
                const float p = a[i] * c;
                d[i] = p + d[i];
            }
            break;
    }
}

}  // namespace KZR_BUILD
}  // namespace kzrbench

// Valid 2-D convolution: the choice of image and kernel, the method
// thresholds and the FFT tile geometry, as pure functions (the entry in
// piconvvalid.cpp runs them; the white-box tests check them directly).
#ifndef PICONVVALID_H
#define PICONVVALID_H

#include <stdint.h>

#include "kzr_build.h"

KZR_BEGIN
namespace cvalid {

// Which input is the image (the one containing the other) and the result.
struct Pair {
    bool swapped;  // the second input is the image
    int W1, H1;    // image
    int W2, H2;    // kernel
    int dW, dH;    // result; below 1 when neither input contains the other
};
inline Pair Choose(KzrRoiSize a, KzrRoiSize b) {
    const bool swap = a.width < b.width || a.height < b.height;
    const KzrRoiSize img = swap ? b : a, ker = swap ? a : b;
    return {swap, img.width, img.height, ker.width, ker.height, img.width - ker.width + 1,
            img.height - ker.height + 1};
}

enum class Method { Direct, Rows, Fft };

// Small kernels filter directly, small results add row filters, the rest
// goes through the FFT.
inline Method ChooseMethod(const Pair& p) {
    if ((int64_t)p.W2 * p.H2 < 225) return Method::Direct;
    if ((int64_t)p.dW * p.dH < 144) return Method::Rows;
    return Method::Fft;
}

// Smallest order o >= 1 with 2^o >= 2m.
inline int BaseOrder(int m) {
    int o = 1;
    while (((int64_t)1 << o) < 2 * (int64_t)m) ++o;
    return o;
}

// FFT tiles: lenX x lenY floats, vX x vY valid outputs each, a tX x tY grid.
// Both orders are raised once (below 8) against the result width: wide
// results get longer tiles in both directions.
struct Tiles {
    int oX, oY;
    int64_t lenX, lenY, vX, vY, tX, tY;
};
inline Tiles TileGeometry(const Pair& p) {
    Tiles t;
    t.oX = BaseOrder(p.W2);
    if (t.oX < 8 && ((int64_t)1 << t.oX) < p.dW) ++t.oX;
    t.oY = BaseOrder(p.H2);
    if (t.oY < 8 && ((int64_t)1 << t.oY) < p.dW) ++t.oY;
    t.lenX = (int64_t)1 << t.oX;
    t.lenY = (int64_t)1 << t.oY;
    t.vX = t.lenX - p.W2 + 1;
    t.vY = t.lenY - p.H2 + 1;
    t.tX = (p.dW + t.vX - 1) / t.vX;
    t.tY = (p.dH + t.vY - 1) / t.vY;
    return t;
}

// Layout of the FFT method's one scratch block, in floats: the kernel
// spectrum, the status words, then per thread its tile and its transform
// work space. Every part starts on a 16-byte boundary.
struct Scratch {
    int64_t tile;      // lenX * lenY
    int64_t work;      // work-space bytes rounded up to 16, in floats
    int64_t status;    // offset of the status words
    int64_t areas;     // offset of thread 0's area
    int64_t total;     // floats in the block
    int64_t Area(int t) const { return areas + t * (tile + work); }
};
inline Scratch ScratchLayout(const Tiles& g, int threads, int workBytes) {
    Scratch s;
    s.tile = g.lenX * g.lenY;
    s.work = (((int64_t)workBytes + 15) & ~(int64_t)15) / 4;
    s.status = s.tile;
    s.areas = s.status + 4 * (int64_t)threads + 16;
    s.total = s.areas + (int64_t)threads * (s.tile + s.work);
    return s;
}

}  // namespace cvalid
KZR_END

#endif  // PICONVVALID_H

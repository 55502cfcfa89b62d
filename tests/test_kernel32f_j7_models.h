// Scalar models of the AVX float filter kernels (2-D, row, column), and the
// test data and memory layouts their tests share.
//
// The association tables are kept in the notation the kernels are specified
// in ("(P0 + D) + P1") and evaluated as written; where a pass stores, D and
// the one addition that takes it are left out. The models walk each output
// through its passes in the specified order, choosing the grouping by the
// kind of step that covers the output.
#ifndef TEST_KERNEL32F_J7_MODELS_H
#define TEST_KERNEL32F_J7_MODELS_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kzrtest.h"

namespace k32 {

// ---------------------------------------------------------------------------
// One grouping, compiled from its text: Pn (or pn, qn) is product n, D the
// destination value, Q an abbreviation given with the table.
// ---------------------------------------------------------------------------
class Grouping {
public:
    Grouping() = default;
    Grouping(const std::string& text, const std::string& q = "") : text_(text) {
        std::string t;
        for (char c : text) {
            if (c == 'Q') t += "(" + q + ")";
            else t += c;
        }
        t.erase(std::remove(t.begin(), t.end(), ' '), t.end());
        size_t i = 0;
        Expr(t, i);
        if (i != t.size()) Fail(t);
    }
    // d null: the storing form.
    float operator()(const float* p, const float* d) const {
        struct Item {
            bool present;
            float v;
        } st[24];
        int n = 0;
        for (int8_t op : code_) {
            if (op >= 0) {
                st[n++] = op == kD ? Item{d != nullptr, d ? *d : 0.0f} : Item{true, p[op]};
                continue;
            }
            const Item b = st[--n], a = st[--n];
            st[n++] = !a.present ? b : !b.present ? a : Item{true, a.v + b.v};
        }
        return st[0].v;
    }
    const std::string& text() const { return text_; }

private:
    static constexpr int8_t kD = 8, kAdd = -1;
    static void Fail(const std::string& t) { ADD_FAILURE() << "bad grouping " << t; }
    void Expr(const std::string& t, size_t& i) {
        Term(t, i);
        while (i < t.size() && t[i] == '+') {
            Term(t, ++i);
            code_.push_back(kAdd);
        }
    }
    void Term(const std::string& t, size_t& i) {
        if (i >= t.size()) return Fail(t);
        const char c = t[i++];
        if (c == '(') {
            Expr(t, i);
            if (i >= t.size() || t[i++] != ')') Fail(t);
        } else if (c == 'D') {
            code_.push_back(kD);
        } else if ((c == 'P' || c == 'p' || c == 'q') && i < t.size() && t[i] >= '0' && t[i] <= '7') {
            code_.push_back((int8_t)(t[i++] - '0'));
        } else {
            Fail(t);
        }
    }
    std::string text_;
    std::vector<int8_t> code_;
};

// Groupings by tap count (1..8, 8 = an 8-tap block) and column.
struct Table {
    std::vector<std::vector<Grouping>> g;  // [taps][column]
    const Grouping& at(int taps, int col) const { return g[taps][col]; }
};
// Rows of column texts for taps 1..8; a row shorter than `cols` repeats its
// last text.
inline Table MakeTable(const std::vector<std::vector<const char*>>& rows, int cols, const char* q = "") {
    Table t;
    t.g.resize(9);
    for (int n = 1; n <= 8; ++n)
        for (int c = 0; c < cols; ++c)
            t.g[n].push_back(Grouping(rows[n - 1][std::min((size_t)c, rows[n - 1].size() - 1)], q));
    return t;
}

// ---------------------------------------------------------------------------
// The tables.
// ---------------------------------------------------------------------------
enum Form { kC1, kC3, kC4, kAC4 };
inline int Channels(Form f) { return f == kC1 ? 1 : f == kC3 ? 3 : 4; }
inline const char* FormName(Form f) {
    return f == kC1 ? "C1R" : f == kC3 ? "C3R" : f == kC4 ? "C4R" : "AC4R";
}

// 2-D, one channel: columns wide (8-output), narrow (4- and 2-output), single.
inline const Table& Fir2DC1() {
    static const Table t = MakeTable(
        {{"P0 + D"},
         {"(P0 + D) + P1"},
         {"((P0 + P2) + D) + P1", "(P0 + P1) + (P2 + D)", "(P0 + P2) + (P1 + D)"},
         {"(((P1 + P2) + D) + P0) + P3", "((P0 + P1) + D) + (P2 + P3)"},
         {"(((P1 + P2) + P0) + (P4 + D)) + P3", "(((P0 + P1) + (P2 + P3)) + D) + P4"},
         {"(((((P1 + P2) + P0) + P4) + P3) + D) + P5", "(((P0 + P1) + (P2 + P3)) + P5) + (P4 + D)"},
         {"((((((P1 + P2) + P0) + P4) + P3) + D) + P6) + P5",
          "(((P0 + P1) + (P2 + P3)) + P5) + ((P4 + D) + P6)"},
         {"(((((((P1 + P2) + P0) + P4) + P3) + P6) + P5) + D) + P7",
          "(((((P0 + P1) + (P2 + P3)) + P5) + (P4 + P6)) + D) + P7"}},
        3);
    return t;
}

// 2-D, three channels: columns A (24-float steps, first 8 floats of the
// 12-float step, 6-float step), B (last 4 floats of the 12-float step), C
// (3-float step).
inline const Table& Fir2DC3() {
    static const Table t = MakeTable(
        {{"D + P0"},
         {"(D + P0) + P1", "D + (P0 + P1)", "(D + P0) + P1"},
         {"(D + P0) + (P1 + P2)", "D + (P0 + (P1 + P2))", "(D + P0) + (P1 + P2)"},
         {"((D + P0) + P3) + (P1 + P2)", "D + Q", "D + Q"},
         {"(((D + P4) + P0) + P3) + (P1 + P2)", "D + (((P0 + P4) + P3) + (P1 + P2))",
          "(D + (P1 + P2)) + ((P0 + P4) + P3)"},
         {"((D + Q) + P4) + P5", "D + ((Q + P4) + P5)", "((D + Q) + P4) + P5"},
         {"(D + P6) + ((Q + P4) + P5)", "D + (((Q + P4) + P5) + P6)", "(D + P6) + ((Q + P4) + P5)"},
         {"(((D + Q) + P4) + P5) + (P6 + P7)", "D + (((Q + P4) + P5) + (P6 + P7))",
          "(((D + Q) + P4) + P5) + (P6 + P7)"}},
        3, "(P0 + P3) + (P1 + P2)");
    return t;
}

// 2-D, four channels (alpha kept or not): columns two-pixel, 1-pixel.
inline const Table& Fir2DC4() {
    static const Table t = MakeTable(
        {{"P0 + D"},
         {"(P0 + D) + P1", "(P0 + P1) + D"},
         {"(P0 + (P2 + D)) + P1", "(P0 + P1) + (P2 + D)"},
         {"(P0 + (P1 + D)) + (P2 + P3)", "((P0 + P1) + (P2 + P3)) + D"},
         {"(((P0 + P1) + (P2 + P3)) + D) + P4"},
         {"(((P0 + P1) + (P2 + P3)) + D) + (P4 + P5)"},
         {"((((P0 + P1) + (P2 + P3)) + D) + P6) + (P4 + P5)",
          "((((P0 + P1) + (P2 + P3)) + D) + P4) + (P5 + P6)"},
         {"(((((P0 + P1) + (P2 + P3)) + D) + P7) + P6) + (P4 + P5)",
          "(((((P0 + P1) + (P2 + P3)) + D) + P7) + P4) + (P5 + P6)"}},
        2);
    return t;
}

// Row kernels: storing sums (N-tap workers, block 0) and accumulating sums
// (later blocks, remainders), each with its own table.
struct RowTables {
    Table store, add;
};

// One channel: columns 8-wide, 4- and 2-wide, single.
inline const RowTables& RowC1() {
    static const RowTables t = {
        MakeTable({{"p0"},
                   {"p0 + p1"},
                   {"(p0 + p2) + p1", "(p0 + p1) + p2", "(p0 + p2) + p1"},
                   {"(p0 + (p1 + p2)) + p3", "(p0 + p1) + (p2 + p3)", "(p0 + p1) + (p2 + p3)"},
                   {"((p0 + (p1 + p2)) + p4) + p3", "((p0 + p1) + (p2 + p3)) + p4",
                    "((p0 + p1) + (p2 + p3)) + p4"},
                   {"(((p0 + (p1 + p2)) + p4) + p3) + p5", "(((p0 + p1) + (p2 + p3)) + p5) + p4",
                    "(((p0 + p1) + (p2 + p3)) + p5) + p4"},
                   {"((((p0 + (p1 + p2)) + p4) + p3) + p6) + p5",
                    "(((p0 + p1) + (p2 + p3)) + p5) + (p4 + p6)",
                    "(((p0 + p1) + (p2 + p3)) + p5) + (p4 + p6)"},
                   {"(((((p0 + (p1 + p2)) + p4) + p3) + p6) + p5) + p7",
                    "((((p0 + p1) + (p2 + p3)) + p5) + (p4 + p6)) + p7",
                    "((((p0 + p1) + (p2 + p3)) + p5) + (p4 + p6)) + p7"}},
                  3),
        MakeTable({{"p0 + D"},
                   {"(p0 + D) + p1"},
                   {"((p0 + p2) + D) + p1", "(p0 + p1) + (p2 + D)", "(p0 + p2) + (p1 + D)"},
                   {"(p0 + ((p1 + p2) + D)) + p3", "((p0 + p1) + D) + (p2 + p3)",
                    "((p0 + p1) + D) + (p2 + p3)"},
                   {"((p0 + (p1 + p2)) + (p4 + D)) + p3", "(((p0 + p1) + (p2 + p3)) + D) + p4",
                    "(((p0 + p1) + (p2 + p3)) + D) + p4"},
                   {"((((p0 + (p1 + p2)) + p4) + p3) + D) + p5",
                    "(((p0 + p1) + (p2 + p3)) + p5) + (p4 + D)",
                    "(((p0 + p1) + (p2 + p3)) + p5) + (p4 + D)"},
                   {"(((((p0 + (p1 + p2)) + p4) + p3) + D) + p6) + p5",
                    "(((p0 + p1) + (p2 + p3)) + p5) + ((p4 + D) + p6)",
                    "(((p0 + p1) + (p2 + p3)) + p5) + ((p4 + D) + p6)"},
                   {"((((((p0 + (p1 + p2)) + p4) + p3) + p6) + p5) + D) + p7",
                    "(((((p0 + p1) + (p2 + p3)) + p5) + (p4 + p6)) + D) + p7",
                    "(((((p0 + p1) + (p2 + p3)) + p5) + (p4 + p6)) + D) + p7"}},
                  3)};
    return t;
}

// Three channels: storing sums in one column; accumulating sums in columns
// A, B (last four floats of the 12-float step), C (3-float step).
inline const RowTables& RowC3() {
    static const RowTables t = {
        MakeTable({{"p0"},
                   {"p0 + p1"},
                   {"p0 + (p1 + p2)"},
                   {"(p0 + p3) + (p1 + p2)"},
                   {"((p0 + p4) + p3) + (p1 + p2)"},
                   {"(((p0 + p3) + (p1 + p2)) + p4) + p5"},
                   {"((((p0 + p3) + (p1 + p2)) + p4) + p5) + p6"},
                   {"((((p0 + p3) + (p1 + p2)) + p4) + p5) + (p6 + p7)"}},
                  3),
        MakeTable({{"p0 + D"},
                   {"(p0 + D) + p1", "(p0 + p1) + D", "(p0 + D) + p1"},
                   {"(p0 + D) + (p1 + p2)", "(p0 + (p1 + p2)) + D", "(p0 + D) + (p1 + p2)"},
                   {"((p0 + D) + p3) + (p1 + p2)", "((p0 + p3) + (p1 + p2)) + D",
                    "((p0 + p3) + (p1 + p2)) + D"},
                   {"((p0 + (p4 + D)) + p3) + (p1 + p2)", "(((p0 + p4) + p3) + (p1 + p2)) + D",
                    "((p0 + p4) + p3) + ((p1 + p2) + D)"},
                   {"((((p0 + p3) + (p1 + p2)) + D) + p4) + p5",
                    "((((p0 + p3) + (p1 + p2)) + p4) + p5) + D",
                    "((((p0 + p3) + (p1 + p2)) + D) + p4) + p5"},
                   {"((((p0 + p3) + (p1 + p2)) + p4) + p5) + (p6 + D)",
                    "(((((p0 + p3) + (p1 + p2)) + p4) + p5) + p6) + D",
                    "((((p0 + p3) + (p1 + p2)) + p4) + p5) + (p6 + D)"},
                   {"(((((q0 + q3) + (q1 + q2)) + D) + q4) + q5) + (q6 + q7)",
                    "(((((q0 + q3) + (q1 + q2)) + q4) + q5) + (q6 + q7)) + D",
                    "(((((q0 + q3) + (q1 + q2)) + D) + q4) + q5) + (q6 + q7)"}},
                  3)};
    return t;
}

// Four channels (alpha kept or not): columns two-pixel, single.
inline const RowTables& RowC4() {
    static const RowTables t = {
        MakeTable({{"p0"},
                   {"p0 + p1"},
                   {"(p0 + p2) + p1", "(p0 + p1) + p2"},
                   {"(p0 + p1) + (p2 + p3)"},
                   {"((p0 + p1) + (p2 + p3)) + p4"},
                   {"((p0 + p1) + (p2 + p3)) + (p4 + p5)"},
                   {"(((p0 + p1) + (p2 + p3)) + p6) + (p4 + p5)",
                    "(((p0 + p1) + (p2 + p3)) + p4) + (p5 + p6)"},
                   {"((((p0 + p1) + (p2 + p3)) + p7) + p6) + (p4 + p5)",
                    "((((p0 + p1) + (p2 + p3)) + p7) + p4) + (p5 + p6)"}},
                  2),
        MakeTable({{"p0 + D"},
                   {"(p0 + D) + p1", "(p0 + p1) + D"},
                   {"(p0 + (p2 + D)) + p1", "(p0 + p1) + (p2 + D)"},
                   {"(p0 + (p1 + D)) + (p2 + p3)", "((p0 + p1) + (p2 + p3)) + D"},
                   {"(((p0 + p1) + (p2 + p3)) + D) + p4"},
                   {"(((p0 + p1) + (p2 + p3)) + D) + (p4 + p5)"},
                   {"((((p0 + p1) + (p2 + p3)) + D) + p6) + (p4 + p5)",
                    "((((p0 + p1) + (p2 + p3)) + D) + p4) + (p5 + p6)"},
                   {"(((((q0 + q1) + (q2 + q3)) + D) + q7) + q6) + (q4 + q5)",
                    "(((((q0 + q1) + (q2 + q3)) + D) + q7) + q4) + (q5 + q6)"}},
                  2)};
    return t;
}

// Column kernels: the partial sum of a group of rows, to which D is added
// once it is complete.
inline const RowTables& Column() {
    static const char* kPartial[8] = {"p0",
                                      "p0 + p1",
                                      "(p0 + p1) + p2",
                                      "Q",
                                      "p4 + Q",
                                      "(p4 + p5) + Q",
                                      "(p4 + p5) + (p6 + Q)",
                                      "(p4 + p5) + (p6 + (p7 + Q))"};
    static const RowTables t = [] {
        std::vector<std::vector<const char*>> store, add;
        static std::vector<std::string> adds;
        for (const char* p : kPartial) adds.push_back(std::string("(") + p + ") + D");
        for (int n = 0; n < 8; ++n) {
            store.push_back({kPartial[n]});
            add.push_back({adds[(size_t)n].c_str()});
        }
        return RowTables{MakeTable(store, 1, "(p0 + p1) + (p2 + p3)"),
                         MakeTable(add, 1, "(p0 + p1) + (p2 + p3)")};
    }();
    return t;
}

// ---------------------------------------------------------------------------
// Step kinds: the association column of output float f of a row `width`
// pixels wide.
// ---------------------------------------------------------------------------
// One channel: 8-output steps below width & ~7, then 4, 2 and 1 outputs.
inline int ColC1(int width, int x) { return x < (width & ~7) ? 0 : (width & 1) && x == width - 1 ? 2 : 1; }
// One-channel row kernels, taps after the blocks (2 to 7 of them): rows
// narrower than 16 have 4-output steps where wider rows have 8-output steps.
inline int ColC1NarrowRow(int width, int x) { return width <= 15 && x < (width & ~3) ? 1 : ColC1(width, x); }
// Three channels, per float.
inline int ColC3(int width, int f) {
    const int w8 = 3 * (width & ~7);
    if (f < w8) return 0;
    if (width & 4) {
        if (f < w8 + 8) return 0;
        if (f < w8 + 12) return 1;
    }
    return (width & 1) && f >= 3 * (width - 1) ? 2 : 0;
}
// Four channels: two-pixel steps, then the 1-pixel step of an odd width.
inline int ColC4(int width, int f) { return (width & 1) && f >= 4 * (width - 1) ? 1 : 0; }

inline int Col(Form form, int width, int f) {
    return form == kC1 ? ColC1(width, f) : form == kC3 ? ColC3(width, f) : ColC4(width, f);
}

// ---------------------------------------------------------------------------
// Whole-call models. Source floats at src[i * srcStepF + f]; tap m of
// kernel row j (both counted from the last) at kLast[-(j * kstep + m)].
// Results: height rows of width x channels floats, row-major.
// ---------------------------------------------------------------------------
// A running output: each pass combines its products with what the passes
// before left; the first pass stores.
struct Output {
    bool any = false;
    float v = 0.0f;
    void Pass(const Grouping& g, const float* p) {
        v = g(p, any ? &v : nullptr);
        any = true;
    }
};

// 2-D kernels: blocks of every kernel row in order, then the taps after the
// blocks of every kernel row in order (all taps when kW < 8).
inline std::vector<float> Model2D(Form form, const float* src, ptrdiff_t srcStepF, int width, int height,
                                  const float* kLast, int kstep, int kW, int kH) {
    const int ch = Channels(form);
    const Table& tab = form == kC1 ? Fir2DC1() : form == kC3 ? Fir2DC3() : Fir2DC4();
    const int rowFloats = width * ch, blocks = kW / 8, rest = kW % 8;
    std::vector<float> out((size_t)rowFloats * (size_t)height);
    for (int r = 0; r < height; ++r) {
        for (int f = 0; f < rowFloats; ++f) {
            const int col = Col(form, width, f);
            Output o;
            auto pass = [&](int j, int m0, int taps) {
                float p[8];
                for (int t = 0; t < taps; ++t)
                    p[t] = src[(ptrdiff_t)(r + j) * srcStepF + f + ch * (m0 + t)] *
                           kLast[-((ptrdiff_t)j * kstep + m0 + t)];
                o.Pass(tab.at(taps, col), p);
            };
            for (int j = 0; j < kH; ++j)
                for (int b = 0; b < blocks; ++b) pass(j, 8 * b, 8);
            if (rest != 0)
                for (int j = 0; j < kH; ++j) pass(j, 8 * blocks, rest);
            out[(size_t)r * rowFloats + f] = o.v;
        }
    }
    return out;
}

// Row kernels: each row alone; blocks in order, then the remainder.
inline std::vector<float> ModelRow(Form form, const float* src, ptrdiff_t srcStepF, int width, int height,
                                   const float* kLast, int K) {
    const int ch = Channels(form);
    const RowTables& tab = form == kC1 ? RowC1() : form == kC3 ? RowC3() : RowC4();
    const int rowFloats = width * ch, blocks = K / 8, rest = K % 8;
    std::vector<float> out((size_t)rowFloats * (size_t)height);
    for (int y = 0; y < height; ++y) {
        for (int f = 0; f < rowFloats; ++f) {
            const int col = Col(form, width, f);
            const int colRest = form == kC1 && rest >= 2 ? ColC1NarrowRow(width, f) : col;
            Output o;
            auto pass = [&](int m0, int taps, int c) {
                float p[8];
                for (int t = 0; t < taps; ++t)
                    p[t] = src[(ptrdiff_t)y * srcStepF + f + ch * (m0 + t)] * kLast[-(m0 + t)];
                o.Pass((o.any ? tab.add : tab.store).at(taps, c), p);
            };
            for (int b = 0; b < blocks; ++b) pass(8 * b, 8, col);
            if (rest != 0) pass(8 * blocks, rest, colRest);
            out[(size_t)y * rowFloats + f] = o.v;
        }
    }
    return out;
}

// Column kernels: groups of 8 rows in order, then the rows left; rowFloats
// floats per row (four per pixel for the alpha-keeping form).
inline std::vector<float> ModelColumn(const float* src, ptrdiff_t srcStepF, int rowFloats, int height,
                                      const float* kLast, int K) {
    const RowTables& tab = Column();
    const int groups = K / 8, rest = K % 8;
    std::vector<float> out((size_t)rowFloats * (size_t)height);
    for (int y = 0; y < height; ++y) {
        for (int e = 0; e < rowFloats; ++e) {
            Output o;
            auto pass = [&](int j0, int taps) {
                float p[8];
                for (int t = 0; t < taps; ++t)
                    p[t] = src[(ptrdiff_t)(y + j0 + t) * srcStepF + e] * kLast[-(j0 + t)];
                o.Pass((o.any ? tab.add : tab.store).at(taps, 0), p);
            };
            for (int g = 0; g < groups; ++g) pass(8 * g, 8);
            if (rest != 0) pass(8 * groups, rest);
            out[(size_t)y * rowFloats + e] = o.v;
        }
    }
    return out;
}

// ---------------------------------------------------------------------------
// Test data.
// ---------------------------------------------------------------------------
// Deterministic finite floats. Mixed: mostly magnitudes within a few
// octaves (so that every grouping shows in the last bits), some of a wide
// exponent range, some -0 and denormals. Cancelling: values of a few sizes
// around 2^24 with either sign, whose sums depend on the grouping entirely.
enum DataKind { kMixed, kCancelling };
class Rng {
public:
    explicit Rng(uint32_t seed) : s_(seed * 2654435761u + 1u) {}
    uint32_t Next() {
        s_ = s_ * 1664525u + 1013904223u;
        return s_ ^ (s_ >> 15);
    }
    float Value(DataKind kind, int wideExp) {
        const uint32_t u = Next(), sign = u & 0x80000000u;
        if (kind == kCancelling) {
            static const float kSizes[6] = {16777216.0f, 1.0f, 3.0f, 0.5f, 16777218.0f, 33554432.0f};
            const float v = kSizes[(u >> 8) % 6];
            return sign ? -v : v;
        }
        const uint32_t sel = (u >> 4) % 64;
        if (sel == 0) return kzrtest::FromBits(sign);                  // +-0
        if (sel == 1) return kzrtest::FromBits(sign | (u >> 12 & 0x7FFFFFu));  // denormal
        const int range = sel < 12 ? wideExp : 3;
        const int e = (int)((u >> 9) % (uint32_t)(2 * range + 1)) - range;
        return kzrtest::FromBits(sign | (uint32_t)(e + 127) << 23 | (Next() & 0x7FFFFFu));
    }

private:
    uint32_t s_;
};

// ---------------------------------------------------------------------------
// Memory: an image of rows with `lead` floats before and `trail` floats
// after each row's `rowFloats`, the last row's floats ending at a guard page
// (reading or writing past it faults). The lead and trail floats of every
// row, and the floats before the first, hold a marker that a wrongly read
// float would carry into a result, and that a wrong write would change.
// ---------------------------------------------------------------------------
class Image {
public:
    Image(int rowFloats, int rows, int lead, int trail, uint32_t marker)
        : rowFloats_(rowFloats),
          rows_(rows < 1 ? 1 : rows),
          lead_(lead),
          stepF_(lead + rowFloats + trail),
          mem_(lead + rowFloats, rows_, 4 * stepF_),
          marker_(marker) {
        for (int y = 0; y < rows_; ++y) {
            float* r = mem_.row(y);
            const int n = y + 1 < rows_ ? stepF_ : lead + rowFloats;
            for (int i = 0; i < n; ++i) memcpy(r + i, &marker_, 4);
        }
    }
    float* row(int y) { return mem_.row(y) + lead_; }
    float* origin() { return row(0); }
    int stepBytes() const { return 4 * stepF_; }
    ptrdiff_t stepF() const { return stepF_; }
    int rowFloats() const { return rowFloats_; }
    int rows() const { return rows_; }
    // Whether every float outside the rows' rowFloats still holds the marker.
    bool MarginsIntact() {
        for (int y = 0; y < rows_; ++y) {
            const uint32_t* r = reinterpret_cast<const uint32_t*>(mem_.row(y));
            const int n = y + 1 < rows_ ? stepF_ : lead_ + rowFloats_;
            for (int i = 0; i < n; ++i)
                if ((i < lead_ || i >= lead_ + rowFloats_) && r[i] != marker_) return false;
        }
        return true;
    }

private:
    int rowFloats_, rows_, lead_, stepF_;
    kzrtest::GuardedImage<float> mem_;
    uint32_t marker_;
};

// A quiet NaN with a payload of its own: a marker float read into a sum
// makes the result a NaN, which no model result of finite data is.
constexpr uint32_t kSourceMarker = 0x7FC0BEEFu;
constexpr uint32_t kDestMarker = 0xFFC0DEADu;

// Kernel taps in a guarded buffer: `count` floats ending at the guard page,
// pKLast = the last; `lead` marker floats before the first.
class Kernel {
public:
    Kernel(int count, int lead) : buf_((size_t)(count + lead)), lead_(lead) {
        for (int i = 0; i < lead; ++i) buf_[(size_t)i] = kzrtest::FromBits(kSourceMarker);
    }
    float* taps() { return buf_.data() + lead_; }
    const float* last() { return buf_.data() + buf_.size() - 1; }

private:
    kzrtest::GuardedBuffer<float> buf_;
    int lead_;
};

// Alpha patterns that a destination pixel keeps: -0, a signalling and a
// quiet NaN with payloads, infinity, denormals, an ordinary value.
inline uint32_t AlphaPattern(size_t i) {
    static const uint32_t kPatterns[8] = {0x80000000u, 0x7F800001u, 0xFFC12345u, 0x7F800000u,
                                          0x00000001u, 0x807FFFFFu, 0x3F800000u, 0x7FBFFFFFu};
    return kPatterns[i % 8];
}

// First float where `got` (row-major, stepF apart) and the model differ
// bitwise, as text; empty when they agree. Floats where skip(f) holds are
// not compared (alpha).
template <class Skip>
inline std::string FirstDifference(Image& got, const std::vector<float>& want, int rowFloats, int height,
                                   Skip skip) {
    for (int y = 0; y < height; ++y) {
        for (int f = 0; f < rowFloats; ++f) {
            if (skip(f)) continue;
            const uint32_t g = kzrtest::Bits(got.row(y)[f]);
            const uint32_t w = kzrtest::Bits(want[(size_t)y * rowFloats + f]);
            if (g != w) {
                char buf[160];
                snprintf(buf, sizeof buf, "row %d float %d: got %08x (%.9g), want %08x (%.9g)", y, f, g,
                         (double)got.row(y)[f], w, (double)want[(size_t)y * rowFloats + f]);
                return buf;
            }
        }
    }
    return std::string();
}

// ---------------------------------------------------------------------------
// Running cases.
// ---------------------------------------------------------------------------
// Every third case under emulation and the memory checker (every step and
// grouping stays covered, with fewer repetitions).
template <class C>
std::vector<C> Reduce(std::vector<C> all) {
    if (!kzrtest::ReducedData()) return all;
    std::vector<C> out;
    for (size_t i = 0; i < all.size(); i += 3) out.push_back(all[i]);
    return out;
}

// check(case, seed) for each case, up to the first fatal failure.
template <class C, class Check>
void Sweep(const std::vector<C>& cases, Check check) {
    for (size_t i = 0; i < cases.size(); ++i) {
        check(cases[i], (uint32_t)i);
        if (testing::Test::HasFatalFailure()) return;
    }
}

// f(mxcsr) under rounding toward zero, downward, and to nearest with flush
// to zero and denormals as zero, each in turn; a control word that the
// environment does not keep (a simulator) is skipped. The control bits
// must be as they were afterwards.
template <class F>
void UnderEachRounding(F f) {
    for (uint32_t csr : {0x7F80u, 0x3F80u, 0x9FC0u}) {
        kzrtest::MxcsrScope keep;
        kzrtest::SetMxcsr(csr);
        if (kzrtest::GetMxcsr() != csr) continue;
        f(csr);
        EXPECT_EQ(csr & 0xFFC0u, kzrtest::GetMxcsr() & 0xFFC0u) << "the control word changed";
        if (testing::Test::HasFatalFailure()) return;
    }
}

}  // namespace k32

#endif  // TEST_KERNEL32F_J7_MODELS_H

// Three-row column steps for 8u images in every build: each step's
// accumulator values bit for bit against its formula, for row lengths of
// every remainder mod 8 and 16, both flags and source alignments, reading
// only the row's own samples (the source rows, the row after the last one
// included, alone in their heap blocks) and writing whole groups of four
// floats and nothing past them; and the three-row method built from the
// steps, whose every float is the strictly sequential sum of its products
// in source-row order.
#include <memory>

#include "test_module_int.h"

namespace {

using namespace modtest;

typedef void (*FirstFn)(const uint8_t*, int, float*, float*, int, const float*);
typedef void (*MiddleFn)(const uint8_t*, float*, float*, float*, int, const float*, int);
typedef void (*OneFn)(const uint8_t*, float*, int, const float*, int);

struct Steps {
    kzrtest::BuildFn<FirstFn> first;
    kzrtest::BuildFn<MiddleFn> middle;
    kzrtest::BuildFn<FirstFn> last;
    kzrtest::BuildFn<OneFn> one;
};
std::vector<Steps> AllSteps() {
    const auto f = kzrtest::Builds<FirstFn>("ownFirstFiltCol32f_8u");
    const auto m = kzrtest::Builds<MiddleFn>("ownBFilterColumn32f_8u_C1R");
    const auto l = kzrtest::Builds<FirstFn>("ownLastFiltCol32f_8u");
    const auto o = kzrtest::Builds<OneFn>("ownOneFiltCol32f_8u");
    std::vector<Steps> out;
    for (size_t i = 0; i < f.size() && i < m.size() && i < l.size() && i < o.size(); ++i)
        out.push_back({f[i], m[i], l[i], o[i]});
    return out;
}

int Round4(int n) { return (n + 3) & ~3; }

// Accumulator rows of n rounded up to 4 floats, alone in their blocks, with
// random contents; and their expected values.
struct Accs {
    std::vector<std::unique_ptr<kzrtest::ExactBuffer<float>>> rows;
    std::vector<std::vector<float>> want;
    Accs(int count, int n, Rng& rng) {
        for (int i = 0; i < count; ++i) {
            rows.emplace_back(new kzrtest::ExactBuffer<float>(Round4(n)));
            want.emplace_back(n);
            for (int x = 0; x < Round4(n); ++x) (*rows[i])[x] = rng.Uniform(-300.0f, 300.0f);
            for (int x = 0; x < n; ++x) want[i][x] = (*rows[i])[x];
        }
    }
    float* operator[](int i) { return rows[i]->data(); }
    void Expect(int n, const std::string& what) {
        for (size_t i = 0; i < rows.size(); ++i)
            EXPECT_EQ(BitsOf(want[i].data(), n), BitsOf(rows[i]->data(), n)) << what << " accumulator " << i;
    }
};

TEST(ThreeRowSteps, MatchFormulas) {
    const std::vector<int> ns = {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 23, 31, 100, 1001};
    for (const Steps& s : AllSteps()) {
        Rng rng(s.first.build.id);
        int c = 0;
        for (int n : ns)
            for (int step : {n, n + 5, -n, -(n + 3)}) {
                ++c;
                const std::string what = std::string(s.first.build.name) + " n " + std::to_string(n) + " step " +
                                         std::to_string(step);
                // Rows a and b = a + step in one block: b ends it (step > 0)
                // or a does (step < 0).
                const int span = (step > 0 ? step : -step) + n;
                kzrtest::ExactBuffer<uint8_t> img(span, c % 8);
                for (int i = 0; i < span; ++i) img[i] = (uint8_t)rng.Next();
                const uint8_t* a = step > 0 ? img.data() : img.data() + span - n;
                const uint8_t* b = a + step;
                kzrtest::ExactBuffer<float> taps(12);
                for (int i = 0; i < 12; i += 4)
                    for (float v = rng.Uniform(-2.0f, 2.0f), *p = &taps[i]; p < &taps[i] + 4; ++p) *p = v;
                const float T0 = taps[0], T1 = taps[4], T2 = taps[8];
                {
                    Accs acc(2, n, rng);
                    for (int x = 0; x < n; ++x) {
                        acc.want[0][x] = F(a[x]) * T0 + F(b[x]) * T1;
                        acc.want[1][x] = F(b[x]) * T0;
                    }
                    s.first.fn(a, step, acc[0], acc[1], n, taps.data());
                    acc.Expect(n, what + " first");
                }
                {
                    Accs acc(2, n, rng);
                    for (int x = 0; x < n; ++x) {
                        acc.want[0][x] = F(a[x]) * T1 + acc.want[0][x];
                        acc.want[1][x] = (F(a[x]) * T0 + acc.want[1][x]) + F(b[x]) * T1;
                    }
                    s.last.fn(a, step, acc[0], acc[1], n, taps.data());
                    acc.Expect(n, what + " last");
                }
                // Single-row steps on the row that ends the block.
                const uint8_t* r = img.data() + span - n;
                for (int flag : {2, 3, 7}) {
                    Accs acc(3, n, rng);
                    for (int x = 0; x < n; ++x) {
                        acc.want[0][x] = F(r[x]) * T2 + acc.want[0][x];
                        acc.want[1][x] = F(r[x]) * T1 + acc.want[1][x];
                        acc.want[2][x] = flag == 2 ? F(r[x]) * T0 : F(r[x]) * T0 + acc.want[2][x];
                    }
                    s.middle.fn(r, acc[0], acc[1], acc[2], n, taps.data(), flag);
                    acc.Expect(n, what + " middle flag " + std::to_string(flag));
                }
                for (int flag : {0, 1, 5}) {
                    Accs acc(1, n, rng);
                    for (int x = 0; x < n; ++x) acc.want[0][x] = flag == 0 ? F(r[x]) * T0 : F(r[x]) * T0 + acc.want[0][x];
                    s.one.fn(r, acc[0], n, taps.data(), flag);
                    acc.Expect(n, what + " one flag " + std::to_string(flag));
                }
            }
    }
}

// The three-row method on an image whose last row ends its heap block:
// groups of three destination rows (first, middles with flags 2 .. K - 1,
// last), then the remaining rows by single-row steps; every destination
// float is S_0 T_0 + S_1 T_1 + ... added one at a time.
TEST(ThreeRowSteps, MethodSumsInSourceRowOrder) {
    for (const Steps& s : AllSteps()) {
        Rng rng(s.first.build.id + 100);
        for (int K : {3, 4, 5, 7})
            for (int h : {1, 2, 3, 4, 5, 7})
                for (int n : {16, 17, 18, 19}) {
                    const int step = n + (h % 3);
                    Image img(n, h + K - 1, step, (size_t)(K + h) % 8);
                    img.Noise(rng);
                    kzrtest::ExactBuffer<float> kb(4 * (size_t)K), A0(Round4(n)), A1(Round4(n)), A2(Round4(n));
                    for (int i = 0; i < K; ++i) {
                        const float v = rng.Uniform(-1.0f, 1.0f);
                        for (int l = 0; l < 4; ++l) kb[4 * i + l] = v;
                    }
                    auto check = [&](const float* acc, int y) {
                        for (int x = 0; x < n; ++x) {
                            float want = F(img.row(y)[x]) * kb[0];
                            for (int i = 1; i < K; ++i) want = want + F(img.row(y + i)[x]) * kb[4 * i];
                            if (kzrtest::Bits(want) != kzrtest::Bits(acc[x])) {
                                ADD_FAILURE() << s.first.build.name << " K " << K << " h " << h << " n " << n
                                              << " row " << y << " x " << x << ": " << acc[x] << " want " << want;
                                return;
                            }
                        }
                    };
                    int r = 0;
                    for (; r + 3 <= h - h % 3; r += 3) {
                        s.first.fn(img.row(r), step, A0.data(), A1.data(), n, kb.data());
                        for (int i = 2; i < K; ++i)
                            s.middle.fn(img.row(r + i), A0.data(), A1.data(), A2.data(), n, kb.data() + 4 * (i - 2), i);
                        s.last.fn(img.row(r + K), step, A1.data(), A2.data(), n, kb.data() + 4 * (K - 2));
                        check(A0.data(), r);
                        check(A1.data(), r + 1);
                        check(A2.data(), r + 2);
                    }
                    for (; r < h; ++r) {
                        for (int j = 0; j < K; ++j) s.one.fn(img.row(r + j), A0.data(), n, kb.data() + 4 * j, j);
                        check(A0.data(), r);
                    }
                }
    }
}

}  // namespace

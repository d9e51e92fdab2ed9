// Batched trainer for the amp model: one LSTM layer (2 inputs: the guitar
// sample and the gain knob value, 20 units) and one dense output unit.
// The network output is added to the input sample (residual model), so the
// network is trained on (teacher - input).
//
// Parameters are kept in PyTorch's layout: gate row blocks input, forget,
// candidate, output; the input weights, recurrent weights and the (summed)
// bias are held together in one 80 x 23 matrix whose columns are
// [sample, gain, hidden(20), 1].
//
// Training: random segments of the training DI with a random gain step each;
// a forward-only warm-up, then several chunks of truncated back-propagation
// through time, one Adam step per chunk, the state carried between chunks.
// Everything needed to resume is kept in OUTDIR/state.bin (written
// atomically every few minutes); the batch of each iteration is drawn from a
// generator seeded by the iteration number, so a resumed run continues
// exactly as an uninterrupted one would.
//
// Modes:
//   lstm_train train  [options]            train / resume (see usage())
//   lstm_train run    WEIGHTS IN.f32 OUT.f32 GAIN   plain network step, output x + net
//   lstm_train gradcheck                   analytic vs numerical gradient (double)
//   lstm_train bench  THREADS BATCH        forward+backward samples per second
#include <Eigen/Dense>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

using Eigen::Dynamic;
using Eigen::Index;

constexpr int H = 20;        // units
constexpr int G = 4 * H;     // gate rows
constexpr int NI = H + 3;    // extended input: x, g, hidden, 1
constexpr int NP = G * NI + H + 1;

template <typename S> using Mat = Eigen::Matrix<S, Dynamic, Dynamic>;
template <typename S> using Vec = Eigen::Matrix<S, Dynamic, 1>;

// ---------------------------------------------------------------- network
template <typename S> struct Net {
    Eigen::Matrix<S, G, NI> W;
    Eigen::Matrix<S, H, 1> v;
    S b = 0;

    void fromFlat(const S* p) {
        for (int r = 0; r < G; ++r)
            for (int c = 0; c < NI; ++c) W(r, c) = *p++;
        for (int k = 0; k < H; ++k) v(k) = *p++;
        b = *p;
    }
    void toFlat(S* p) const {
        for (int r = 0; r < G; ++r)
            for (int c = 0; c < NI; ++c) *p++ = W(r, c);
        for (int k = 0; k < H; ++k) *p++ = v(k);
        *p = b;
    }
};

template <typename Derived> static auto sigmoid(const Eigen::ArrayBase<Derived>& a) {
    using S = typename Derived::Scalar;
    return (S(1) + (-a).exp()).inverse();
}

// The amp's model stage ends with a fixed 30 Hz high-pass (RBJ, q 0.707, at
// 48 kHz), so what is heard of the error is its high-passed version: the
// loss is taken on the error passed through the same filter, which stops the
// network from spending effort on sub-audio content.
struct HighPass {
    double b0, b1, b2, a1, a2;   // y = b0 x + b1 x1 + b2 x2 + a1 y1 + a2 y2
    HighPass() {
        const double w = 30.0 * 2.0 * M_PI / 48000.0, alpha = std::sin(w) * 0.5 / 0.707;
        const double k = 1.0 / (1.0 + alpha);
        a1 = 2.0 * std::cos(w) * k;
        a2 = -(1.0 - alpha) * k;
        b0 = b2 = (1.0 + std::cos(w)) / 2.0 * k;
        b1 = -2.0 * b0;
    }
};
static const HighPass kHighPass;

// Per-thread scratch memory of chunk(), kept between calls so the large
// buffers are not allocated (and page-faulted) again for every chunk.
template <typename S> struct Work {
    Mat<S> Zs, Acts, Cs, TCs, Hs, dA;   // one row per (step, sequence): row t * B + b
    Vec<S> dY, dE;
    void ensure(int L, int B) {
        const Index n = (Index)L * B;
        if (Zs.rows() != n) {
            Zs.resize(n, NI);
            Acts.resize(n, G);
            Cs.resize(n + B, H);
            TCs.resize(n, H);
            Hs.resize(n, H);
            dA.resize(n, G);
            dY.resize(n);
            dE.resize(n);
        }
    }
};

// One chunk of B sequences, L steps. x, gain per sequence, r = residual
// target, all time-major (index t * B + b). h, c: state in/out (B x H, one
// row per sequence). Returns the summed squared error; when grad != nullptr
// adds d(loss)/d(params) with loss = errScale * sum(err^2). With hp (B x 4
// filter states x1, x2, y1, y2 per sequence, carried between chunks) the
// error is high-passed first (see HighPass; a NaN x1 starts the filter in
// its steady state for the first error) and plainWeight times the squared
// unfiltered error is added, which keeps the output's DC offset in check.
// Gate columns of
// the per-step matrices (B x 80) are in the parameter row order i, f, g, o.
template <typename S>
S chunk(const Net<S>& net, const S* x, const S* gain, const S* r, int B, int L, Mat<S>& h,
        Mat<S>& c, S errScale, S* grad, Work<S>* w = nullptr, Mat<double>* hp = nullptr,
        S plainWeight = 0) {
    const bool train = grad != nullptr;
    Work<S> local;
    if (train) {
        if (!w) w = &local;
        w->ensure(L, B);
        w->Cs.topRows(B) = c;
    }
    const Eigen::Matrix<S, NI, G> WT = net.W.transpose();
    Mat<S> Z(B, NI), A(B, G), tc(B, H);
    Vec<S> y(B);
    S sse = 0;
    Z.col(NI - 1).setOnes();
    for (int b = 0; b < B; ++b) Z(b, 1) = gain[b];
    for (int t = 0; t < L; ++t) {
        const size_t o = (size_t)t * B;
        Z.col(0) = Eigen::Map<const Vec<S>>(x + o, B);
        Z.middleCols(2, H) = h;
        A.noalias() = Z * WT;
        A.leftCols(2 * H).array() = sigmoid(A.leftCols(2 * H).array());
        A.middleCols(2 * H, H).array() = A.middleCols(2 * H, H).array().tanh();
        A.rightCols(H).array() = sigmoid(A.rightCols(H).array());
        c.array() = A.middleCols(H, H).array() * c.array() +
                    A.leftCols(H).array() * A.middleCols(2 * H, H).array();
        tc.array() = c.array().tanh();
        h.array() = A.rightCols(H).array() * tc.array();
        if (r) {
            y.noalias() = h * net.v;
            for (int b = 0; b < B; ++b) {
                S e = y(b) + net.b - r[o + b];
                if (hp) {
                    const HighPass& f = kHighPass;
                    auto st = hp->row(b);
                    if (std::isnan(st(0))) {   // first sample: start as if e had always been there
                        st(0) = st(1) = (double)e;
                        st(2) = st(3) = 0.0;
                    }
                    S fe = S(f.b0) * e + S(f.b1 * st(0) + f.b2 * st(1) + f.a1 * st(2) + f.a2 * st(3));
                    st(1) = st(0);
                    st(0) = (double)e;
                    st(3) = st(2);
                    st(2) = (double)fe;
                    sse += fe * fe + plainWeight * e * e;
                    if (train) {
                        w->dY(o + b) = S(2) * errScale * fe;
                        w->dE(o + b) = S(2) * errScale * plainWeight * e;
                    }
                    continue;
                }
                sse += e * e;
                if (train) w->dY(o + b) = S(2) * errScale * e;
            }
        }
        if (train) {
            w->Zs.middleRows(o, B) = Z;
            w->Acts.middleRows(o, B) = A;
            w->Cs.middleRows(o + B, B) = c;
            w->TCs.middleRows(o, B) = tc;
            w->Hs.middleRows(o, B) = h;
        }
    }
    if (!train) return sse;
    if (hp) {   // transpose of the causal filter: the same recursion run backwards in time
        const HighPass& f = kHighPass;
        for (int b = 0; b < B; ++b) {
            double u1 = 0, u2 = 0, v1 = 0, v2 = 0;
            for (int t = L - 1; t >= 0; --t) {
                const size_t i = (size_t)t * B + b;
                const double u = (double)w->dY(i);
                const double v = f.b0 * u + f.b1 * u1 + f.b2 * u2 + f.a1 * v1 + f.a2 * v2;
                u2 = u1; u1 = u; v2 = v1; v1 = v;
                w->dY(i) = (S)v + w->dE(i);
            }
        }
    }

    const Eigen::Matrix<S, G, H> Wh = net.W.middleCols(2, H);
    Mat<S> dh = Mat<S>::Zero(B, H), dc = Mat<S>::Zero(B, H), D(B, G), act(B, G), tcs(B, H),
           cprev(B, H);
    for (int t = L - 1; t >= 0; --t) {
        const size_t o = (size_t)t * B;
        act = w->Acts.middleRows(o, B);
        tcs = w->TCs.middleRows(o, B);
        cprev = w->Cs.middleRows(o, B);
        auto ig = act.leftCols(H).array();
        auto fg = act.middleCols(H, H).array();
        auto gg = act.middleCols(2 * H, H).array();
        auto og = act.rightCols(H).array();
        auto tca = tcs.array();
        dh.noalias() += w->dY.segment(o, B) * net.v.transpose();
        dc.array() += dh.array() * og * (S(1) - tca * tca);
        D.rightCols(H).array() = dh.array() * tca * og * (S(1) - og);
        D.leftCols(H).array() = dc.array() * gg * ig * (S(1) - ig);
        D.middleCols(2 * H, H).array() = dc.array() * ig * (S(1) - gg * gg);
        D.middleCols(H, H).array() = dc.array() * cprev.array() * fg * (S(1) - fg);
        dc.array() *= fg;
        dh.noalias() = D * Wh;
        w->dA.middleRows(o, B) = D;
    }
    const Index n = (Index)L * B;
    Eigen::Map<Eigen::Matrix<S, G, NI, Eigen::RowMajor>> gW(grad);
    gW.noalias() += w->dA.topRows(n).transpose() * w->Zs.topRows(n);
    Eigen::Map<Eigen::Matrix<S, H, 1>> gv(grad + G * NI);
    gv.noalias() += w->Hs.topRows(n).transpose() * w->dY.head(n);
    grad[NP - 1] += w->dY.head(n).sum();
    return sse;
}

template <typename S> void initNet(Net<S>& net, std::mt19937_64& rng) {
    const double k = 1.0 / std::sqrt((double)H);
    std::uniform_real_distribution<double> u(-k, k);
    for (int r = 0; r < G; ++r)
        for (int c = 0; c < NI; ++c) net.W(r, c) = (S)u(rng);
    for (int r = H; r < 2 * H; ++r) net.W(r, NI - 1) += S(1);   // forget bias
    for (int k2 = 0; k2 < H; ++k2) net.v(k2) = (S)(0.1 * u(rng));
    net.b = 0;
}

// ---------------------------------------------------------------- files
static std::vector<float> readF32(const std::string& path) {
    std::ifstream f(path, std::ios::binary | std::ios::ate);
    if (!f) { fprintf(stderr, "cannot read %s\n", path.c_str()); exit(1); }
    size_t n = (size_t)f.tellg() / 4;
    std::vector<float> v(n);
    f.seekg(0);
    f.read((char*)v.data(), (std::streamsize)(n * 4));
    return v;
}

static void writeF32(const std::string& path, const std::vector<float>& v) {
    std::ofstream f(path, std::ios::binary);
    f.write((const char*)v.data(), (std::streamsize)(v.size() * 4));
}

static bool readWeights(const std::string& path, std::vector<float>& p) {
    FILE* f = fopen(path.c_str(), "r");
    if (!f) return false;
    p.assign(NP, 0.f);
    for (int i = 0; i < NP; ++i)
        if (fscanf(f, "%f", &p[i]) != 1) { fclose(f); return false; }
    fclose(f);
    return true;
}

static void writeWeightsText(const std::string& path, const std::vector<float>& p) {
    std::string tmp = path + ".tmp";
    FILE* f = fopen(tmp.c_str(), "w");
    for (int i = 0; i < NP; ++i) fprintf(f, "%.9g\n", p[i]);
    fclose(f);
    rename(tmp.c_str(), path.c_str());
}

struct State {
    int64_t step = 0;          // Adam steps done
    double bestVal = 1e30;
    int64_t bestStep = -1;
    std::vector<float> p, m, v;
};

static const char kMagic[8] = {'V', 'L', 'S', 'T', 'M', 'C', 'K', '1'};

static bool loadState(const std::string& path, State& s) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    char magic[8];
    int32_t np = 0;
    f.read(magic, 8);
    f.read((char*)&np, 4);
    if (std::memcmp(magic, kMagic, 8) != 0 || np != NP) return false;
    f.read((char*)&s.step, 8);
    f.read((char*)&s.bestVal, 8);
    f.read((char*)&s.bestStep, 8);
    s.p.resize(NP); s.m.resize(NP); s.v.resize(NP);
    f.read((char*)s.p.data(), NP * 4);
    f.read((char*)s.m.data(), NP * 4);
    f.read((char*)s.v.data(), NP * 4);
    return (bool)f;
}

static void saveState(const std::string& path, const State& s) {
    std::string tmp = path + ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary);
        int32_t np = NP;
        f.write(kMagic, 8);
        f.write((const char*)&np, 4);
        f.write((const char*)&s.step, 8);
        f.write((const char*)&s.bestVal, 8);
        f.write((const char*)&s.bestStep, 8);
        f.write((const char*)s.p.data(), NP * 4);
        f.write((const char*)s.m.data(), NP * 4);
        f.write((const char*)s.v.data(), NP * 4);
    }
    rename(tmp.c_str(), path.c_str());
}

// ---------------------------------------------------------------- training
struct Options {
    std::string di, targets, out;
    int gains = 11;
    int threads = 2;
    int batch = 64;
    int warmup = 1000;
    int chunkLen = 1024;
    int chunks = 8;
    int64_t steps = 200000;     // total Adam steps
    double lr = 4e-3, lrHalfLife = 15000, lrMin = 1e-4, clip = 1.0;
    double valFrac = 0.08;
    int valEvery = 400;          // Adam steps (rounded to whole iterations)
    double saveSeconds = 120;
    uint64_t seed = 1;
    bool highPassLoss = true;
    double plainWeight = 0.1;
    int coldEvery = 8;
};

static double learningRate(const Options& o, int64_t step) {
    return std::max(o.lrMin, o.lr * std::pow(0.5, (double)step / o.lrHalfLife));
}

struct Data {
    std::vector<float> di, targets;   // targets: gains x N, teacher output (normalised)
    size_t n = 0, trainEnd = 0;
    int gains = 0;
    float gainValue(int k) const { return gains > 1 ? (float)k / (float)(gains - 1) : 0.f; }
};

// Per-gain ESR on the validation part (forward only, error and teacher both
// through the 30 Hz high-pass, first 0.5 s skipped).
static std::vector<double> validate(const Net<float>& net, const Data& d) {
    const int B = d.gains;
    const size_t start = d.trainEnd, len = d.n - d.trainEnd, skip = 24000;
    Mat<float> h = Mat<float>::Zero(H, B), c = Mat<float>::Zero(H, B);
    std::vector<double> num(B, 0), den(B, 0);
    const HighPass& f = kHighPass;
    std::vector<double> es(4 * B, 0.0), ts(4 * B, 0.0);   // filter states of error and target
    auto filt = [&](double* st, double in) {
        double out = f.b0 * in + f.b1 * st[0] + f.b2 * st[1] + f.a1 * st[2] + f.a2 * st[3];
        st[1] = st[0]; st[0] = in; st[3] = st[2]; st[2] = out;
        return out;
    };
    const int L = 4096;
    std::vector<float> x((size_t)L * B), g(B);
    for (int k = 0; k < B; ++k) g[k] = d.gainValue(k);
    Mat<float> Z(NI, B), A(G, B);
    for (size_t t0 = 0; t0 < len; t0 += L) {
        int l = (int)std::min<size_t>(L, len - t0);
        Z.row(NI - 1).setOnes();
        for (int b = 0; b < B; ++b) Z(1, b) = g[b];
        for (int t = 0; t < l; ++t) {
            const float xi = d.di[start + t0 + t];
            Z.row(0).setConstant(xi);
            Z.middleRows(2, H) = h;
            A.noalias() = net.W * Z;
            A.topRows(2 * H).array() = sigmoid(A.topRows(2 * H).array());
            A.middleRows(2 * H, H).array() = A.middleRows(2 * H, H).array().tanh();
            A.bottomRows(H).array() = sigmoid(A.bottomRows(H).array());
            c.array() = A.middleRows(H, H).array() * c.array() +
                        A.topRows(H).array() * A.middleRows(2 * H, H).array();
            h.array() = A.bottomRows(H).array() * c.array().tanh();
            Eigen::Matrix<float, 1, Dynamic> y = net.v.transpose() * h;
            for (int b = 0; b < B; ++b) {
                double tgt = d.targets[(size_t)b * d.n + start + t0 + t];
                double e = filt(&es[4 * b], (double)xi + y(b) + net.b - tgt);
                tgt = filt(&ts[4 * b], tgt);
                if (t0 + t < skip) continue;
                num[b] += e * e;
                den[b] += tgt * tgt;
            }
        }
    }
    std::vector<double> esr(B);
    for (int b = 0; b < B; ++b) esr[b] = num[b] / (den[b] + 1e-12);
    return esr;
}

static int train(const Options& o) {
    Data d;
    d.di = readF32(o.di);
    d.targets = readF32(o.targets);
    d.n = d.di.size();
    d.gains = o.gains;
    if (d.targets.size() != d.n * (size_t)o.gains) {
        fprintf(stderr, "targets size %zu != %d x %zu\n", d.targets.size(), o.gains, d.n);
        return 1;
    }
    d.trainEnd = (size_t)((double)d.n * (1.0 - o.valFrac));
    const std::string statePath = o.out + "/state.bin";
    State s;
    if (loadState(statePath, s)) {
        printf("resumed at step %lld (best val %.5f at %lld)\n", (long long)s.step, s.bestVal,
               (long long)s.bestStep);
    } else {
        std::mt19937_64 rng(o.seed);
        Net<float> net;
        initNet(net, rng);
        s.p.resize(NP); s.m.assign(NP, 0.f); s.v.assign(NP, 0.f);
        net.toFlat(s.p.data());
        printf("new run\n");
    }
    fflush(stdout);
    const int K = o.chunks, C = o.chunkLen, Wu = o.warmup, B = o.batch, T = o.threads;
    const int seqLen = Wu + K * C;
    const int per = (B + T - 1) / T;
    std::vector<Work<float>> works(T);
    auto lastSave = std::chrono::steady_clock::now();
    auto t0 = lastSave;
    int64_t samplesDone = 0;
    double lossAcc = 0;
    int lossCount = 0;

    while (s.step < o.steps) {
        // iteration: one batch, K Adam steps
        const int64_t iter = s.step / K;
        std::mt19937_64 rng(o.seed * 0x9E3779B97F4A7C15ULL + (uint64_t)iter * 7919ULL + 17ULL);
        std::uniform_int_distribution<size_t> upos(0, d.trainEnd - (size_t)seqLen - 1);
        std::uniform_int_distribution<int> ugain(0, o.gains - 1);
        std::vector<size_t> pos(B);
        std::vector<int> gk(B);
        for (int b = 0; b < B; ++b) { pos[b] = upos(rng); gk[b] = ugain(rng); }

        struct Slice {
            int b0, nb;
            std::vector<float> g, x, r;
            Mat<float> h, c;
            Mat<double> hp;
        };
        std::vector<Slice> sl(T);
        for (int j = 0; j < T; ++j) {
            Slice& q = sl[j];
            q.b0 = j * per;
            q.nb = std::max(0, std::min(per, B - q.b0));
            q.g.resize(q.nb);
            for (int b = 0; b < q.nb; ++b) q.g[b] = d.gainValue(gk[q.b0 + b]);
            q.h = Mat<float>::Zero(q.nb, H);
            q.c = Mat<float>::Zero(q.nb, H);
            q.hp = Mat<double>::Zero(q.nb, 4);
            q.hp.col(0).setConstant(std::nan(""));
        }
        Net<float> net;
        net.fromFlat(s.p.data());
        auto fill = [&](Slice& q, int off, int len) {
            q.x.resize((size_t)len * q.nb);
            q.r.resize((size_t)len * q.nb);
            for (int t = 0; t < len; ++t)
                for (int b = 0; b < q.nb; ++b) {
                    size_t p = pos[q.b0 + b] + off + t;
                    float xi = d.di[p];
                    q.x[(size_t)t * q.nb + b] = xi;
                    q.r[(size_t)t * q.nb + b] = d.targets[(size_t)gk[q.b0 + b] * d.n + p] - xi;
                }
        };
        {   // warm-up
            std::vector<std::thread> th;
            for (int j = 0; j < T; ++j)
                th.emplace_back([&, j] {
                    Slice& q = sl[j];
                    if (!q.nb) return;
                    // first half: the network settles from its zero state; second half:
                    // the error filter starts (in its steady state) and settles too
                    const int w1 = Wu / 2;
                    fill(q, 0, w1);
                    chunk<float>(net, q.x.data(), q.g.data(), nullptr, q.nb, w1, q.h, q.c, 0.f,
                                 nullptr);
                    fill(q, w1, Wu - w1);
                    chunk<float>(net, q.x.data(), q.g.data(), q.r.data(), q.nb, Wu - w1, q.h, q.c,
                                 0.f, nullptr, nullptr, o.highPassLoss ? &q.hp : nullptr,
                                 (float)o.plainWeight);
                });
            for (auto& t : th) t.join();
        }
        // Cold starts: every coldEvery-th sequence of the batch starts its first
        // chunk from the cleared state (network and error filter), as the amp's
        // model does after a reset, so that the network learns to start without
        // a click.
        if (o.coldEvery > 0)
            for (int j = 0; j < T; ++j) {
                Slice& q = sl[j];
                for (int b = 0; b < q.nb; ++b)
                    if ((q.b0 + b) % o.coldEvery == 0) {
                        q.h.row(b).setZero();
                        q.c.row(b).setZero();
                        q.hp.row(b).setZero();
                    }
            }
        for (int k = 0; k < K && s.step < o.steps; ++k) {
            const int off = Wu + k * C;
            // normaliser: energy of the teacher output in this chunk
            double energy = 0;
            for (int b = 0; b < B; ++b)
                for (int t = 0; t < C; ++t) {
                    double v = d.targets[(size_t)gk[b] * d.n + pos[b] + off + t];
                    energy += v * v;
                }
            const float scale = (float)(1.0 / (energy + 1e-6));
            std::vector<std::vector<float>> grads(T, std::vector<float>(NP, 0.f));
            std::vector<double> sse(T, 0);
            std::vector<std::thread> th;
            for (int j = 0; j < T; ++j)
                th.emplace_back([&, j] {
                    Slice& q = sl[j];
                    if (!q.nb) return;
                    fill(q, off, C);
                    sse[j] = chunk<float>(net, q.x.data(), q.g.data(), q.r.data(), q.nb, C, q.h,
                                          q.c, scale, grads[j].data(), &works[j],
                                          o.highPassLoss ? &q.hp : nullptr,
                                          (float)o.plainWeight);
                });
            for (auto& t : th) t.join();
            std::vector<double> g(NP, 0);
            double sumSse = 0;
            for (int j = 0; j < T; ++j) {
                sumSse += sse[j];
                for (int i = 0; i < NP; ++i) g[i] += grads[j][i];
            }
            double norm = 0;
            for (double v : g) norm += v * v;
            norm = std::sqrt(norm);
            const double clipF = norm > o.clip ? o.clip / norm : 1.0;
            // Adam
            const double lr = learningRate(o, s.step);
            const double b1 = 0.9, b2 = 0.999, eps = 1e-8;
            s.step++;
            const double bc1 = 1 - std::pow(b1, (double)s.step), bc2 = 1 - std::pow(b2, (double)s.step);
            for (int i = 0; i < NP; ++i) {
                double gi = g[i] * clipF;
                s.m[i] = (float)(b1 * s.m[i] + (1 - b1) * gi);
                s.v[i] = (float)(b2 * s.v[i] + (1 - b2) * gi * gi);
                s.p[i] -= (float)(lr * (s.m[i] / bc1) / (std::sqrt(s.v[i] / bc2) + eps));
            }
            net.fromFlat(s.p.data());
            lossAcc += sumSse * scale;
            lossCount++;
            samplesDone += (int64_t)B * C;
        }
        samplesDone += (int64_t)B * Wu;

        const bool atVal = (s.step / K) % std::max(1, o.valEvery / K) == 0;
        const bool last = s.step >= o.steps;
        if (atVal || last) {
            double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            std::vector<double> esr = validate(net, d);
            double mean = 0, worst = 0;
            for (double e : esr) { mean += e; worst = std::max(worst, e); }
            mean /= esr.size();
            // selection score: mean of the per-gain ESR plus the worst one
            double score = mean + worst;
            printf("step %lld lr %.2e train %.5f val mean %.5f worst %.5f |", (long long)s.step,
                   learningRate(o, s.step), lossAcc / std::max(1, lossCount), mean, worst);
            for (double e : esr) printf(" %.4f", e);
            printf(" | %.0f k samples/s\n", samplesDone / secs / 1e3);
            fflush(stdout);
            lossAcc = 0;
            lossCount = 0;
            if (score < s.bestVal) {
                s.bestVal = score;
                s.bestStep = s.step;
                writeWeightsText(o.out + "/best_weights.txt", s.p);
            }
        }
        const double sinceSave =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - lastSave).count();
        if (sinceSave > o.saveSeconds || last) {
            writeWeightsText(o.out + "/latest_weights.txt", s.p);
            saveState(statePath, s);
            lastSave = std::chrono::steady_clock::now();
        }
    }
    printf("done at step %lld\n", (long long)s.step);
    return 0;
}

// ---------------------------------------------------------------- other modes
static int runModel(const char* wpath, const char* in, const char* out, float gain) {
    std::vector<float> p;
    if (!readWeights(wpath, p)) { fprintf(stderr, "bad weights %s\n", wpath); return 1; }
    Net<float> net;
    net.fromFlat(p.data());
    std::vector<float> x = readF32(in), y(x.size());
    Mat<float> h = Mat<float>::Zero(H, 1), c = Mat<float>::Zero(H, 1);
    Mat<float> Z(NI, 1), A(G, 1);
    Z(NI - 1, 0) = 1.f;
    Z(1, 0) = gain;
    for (size_t t = 0; t < x.size(); ++t) {
        Z(0, 0) = x[t];
        Z.middleRows(2, H) = h;
        A.noalias() = net.W * Z;
        A.topRows(2 * H).array() = sigmoid(A.topRows(2 * H).array());
        A.middleRows(2 * H, H).array() = A.middleRows(2 * H, H).array().tanh();
        A.bottomRows(H).array() = sigmoid(A.bottomRows(H).array());
        c.array() = A.middleRows(H, H).array() * c.array() +
                    A.topRows(H).array() * A.middleRows(2 * H, H).array();
        h.array() = A.bottomRows(H).array() * c.array().tanh();
        y[t] = x[t] + (net.v.transpose() * h)(0, 0) + net.b;
    }
    writeF32(out, y);
    return 0;
}

static int gradCheck(bool withHp) {
    std::mt19937_64 rng(5);
    Net<double> net;
    initNet(net, rng);
    std::normal_distribution<double> nd(0, 0.3);
    for (int k = 0; k < H; ++k) net.v(k) = nd(rng);
    const int B = 3, L = 40;
    std::vector<double> x(L * B), r(L * B), g = {0.0, 0.5, 1.0};
    for (auto& e : x) e = nd(rng);
    for (auto& e : r) e = nd(rng);
    Mat<double> h0 = Mat<double>::Random(B, H) * 0.3, c0 = Mat<double>::Random(B, H) * 0.3;
    Mat<double> hp0 = Mat<double>::Random(B, 4) * 0.3;
    auto loss = [&](const Net<double>& n) {
        Mat<double> h = h0, c = c0, hp = hp0;
        return chunk<double>(n, x.data(), g.data(), r.data(), B, L, h, c, 0.0, nullptr, nullptr,
                             withHp ? &hp : nullptr, 0.3) * 0.5;
    };
    std::vector<double> grad(NP, 0), p(NP);
    {
        Mat<double> h = h0, c = c0, hp = hp0;
        chunk<double>(net, x.data(), g.data(), r.data(), B, L, h, c, 0.5, grad.data(), nullptr,
                      withHp ? &hp : nullptr, 0.3);
    }
    net.toFlat(p.data());
    double worst = 0, worstNum = 0, worstAna = 0, maxAbs = 0, worstAbs = 0;
    int worstIdx = -1;
    for (int i = 0; i < NP; ++i) {
        const double eps = getenv("GC_EPS") ? atof(getenv("GC_EPS")) : 1e-5;
        std::vector<double> q = p;
        Net<double> a, b2;
        q[i] = p[i] + eps; a.fromFlat(q.data());
        q[i] = p[i] - eps; b2.fromFlat(q.data());
        double num = (loss(a) - loss(b2)) / (2 * eps);
        double rel = std::fabs(num - grad[i]) / std::max(1e-6, std::fabs(num) + std::fabs(grad[i]));
        if (rel > worst) {
            worst = rel;
            worstIdx = i;
            worstNum = num;
            worstAna = grad[i];
        }
        maxAbs = std::max(maxAbs, std::fabs(num));
        worstAbs = std::max(worstAbs, std::fabs(num - grad[i]));
    }
    printf("gradient check (%s) over %d parameters: worst relative difference %.3g (parameter %d:"
           " numerical %.9g, analytic %.9g); worst absolute difference %.3g, largest gradient"
           " %.3g\n",
           withHp ? "high-passed error" : "plain error", NP, worst, worstIdx, worstNum, worstAna, worstAbs, maxAbs);
    return worstAbs < 1e-6 * std::max(1.0, maxAbs) ? 0 : 1;
}

static int bench(int threads, int batch) {
    std::mt19937_64 rng(3);
    Net<float> net;
    initNet(net, rng);
    const int L = 1024;
    const int per = batch / threads;
    std::vector<float> x((size_t)L * per), r((size_t)L * per), g(per, 0.5f);
    for (auto& e : x) e = std::uniform_real_distribution<float>(-0.5f, 0.5f)(rng);
    for (auto& e : r) e = std::uniform_real_distribution<float>(-0.5f, 0.5f)(rng);
    std::vector<Work<float>> works(threads);
    auto t0 = std::chrono::steady_clock::now();
    const int reps = 20;
    for (int rep = -1; rep < reps; ++rep) {   // rep -1: untimed, touches the buffers once
        if (rep == 0) t0 = std::chrono::steady_clock::now();
        std::vector<std::thread> th;
        for (int j = 0; j < threads; ++j)
            th.emplace_back([&, j] {
                std::vector<float> grad(NP, 0.f);
                Mat<float> h = Mat<float>::Zero(per, H), c = Mat<float>::Zero(per, H);
                chunk<float>(net, x.data(), g.data(), r.data(), per, L, h, c, 1e-6f, grad.data(),
                             &works[j]);
            });
        for (auto& t : th) t.join();
    }
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    printf("threads %d batch %d: %.0f k samples/s forward+backward\n", threads, batch,
           (double)reps * L * per * threads / secs / 1e3);
    return 0;
}

static void usage() {
    fprintf(stderr,
            "lstm_train train --di DI.f32 --targets T.f32 --out DIR [--gains 11] [--threads 2]\n"
            "   [--batch 64] [--warmup 1000] [--chunk 1024] [--chunks 8] [--steps N] [--lr 4e-3]\n"
            "   [--lr-half-life 15000] [--lr-min 1e-4] [--clip 1] [--val-frac 0.08]\n"
            "   [--val-every 400] [--save-seconds 120] [--seed 1] [--high-pass-loss 1]\n"
            "   [--plain-weight 0.1] [--cold-every 8]\n"
            "lstm_train run WEIGHTS IN.f32 OUT.f32 GAIN\n"
            "lstm_train gradcheck\n"
            "lstm_train bench THREADS BATCH\n");
}

int main(int argc, char** argv) {
    Eigen::setNbThreads(1);
    if (argc < 2) { usage(); return 2; }
    std::string mode = argv[1];
    if (mode == "gradcheck") return gradCheck(false) | gradCheck(true);
    if (mode == "bench" && argc == 4) return bench(atoi(argv[2]), atoi(argv[3]));
    if (mode == "run" && argc == 6) return runModel(argv[2], argv[3], argv[4], (float)atof(argv[5]));
    if (mode != "train") { usage(); return 2; }
    Options o;
    for (int i = 2; i + 1 < argc; i += 2) {
        std::string k = argv[i], v = argv[i + 1];
        if (k == "--di") o.di = v;
        else if (k == "--targets") o.targets = v;
        else if (k == "--out") o.out = v;
        else if (k == "--gains") o.gains = std::stoi(v);
        else if (k == "--threads") o.threads = std::stoi(v);
        else if (k == "--batch") o.batch = std::stoi(v);
        else if (k == "--warmup") o.warmup = std::stoi(v);
        else if (k == "--chunk") o.chunkLen = std::stoi(v);
        else if (k == "--chunks") o.chunks = std::stoi(v);
        else if (k == "--steps") o.steps = std::stoll(v);
        else if (k == "--lr") o.lr = std::stod(v);
        else if (k == "--lr-half-life") o.lrHalfLife = std::stod(v);
        else if (k == "--lr-min") o.lrMin = std::stod(v);
        else if (k == "--clip") o.clip = std::stod(v);
        else if (k == "--val-frac") o.valFrac = std::stod(v);
        else if (k == "--val-every") o.valEvery = std::stoi(v);
        else if (k == "--save-seconds") o.saveSeconds = std::stod(v);
        else if (k == "--seed") o.seed = std::stoull(v);
        else if (k == "--high-pass-loss") o.highPassLoss = std::stoi(v) != 0;
        else if (k == "--plain-weight") o.plainWeight = std::stod(v);
        else if (k == "--cold-every") o.coldEvery = std::stoi(v);
        else { usage(); return 2; }
    }
    if (o.di.empty() || o.targets.empty() || o.out.empty()) { usage(); return 2; }
    return train(o);
}

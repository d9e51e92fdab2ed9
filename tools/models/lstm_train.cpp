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

// One chunk of B sequences, L steps. x, gain (the conditioning value of
// every step), r = residual target, all time-major (index t * B + b). h, c:
// state in/out (B x H, one row per sequence). Every sequence's squared error
// is weighted by its scale (seqScale[b], or errScale for all when seqScale is
// null). Returns the weighted squared error; when grad != nullptr adds
// d(loss)/d(params) with loss = that weighted sum. With hp (B x 4
// filter states x1, x2, y1, y2 per sequence, carried between chunks) the
// error is high-passed first (see HighPass; a NaN x1 starts the filter in
// its steady state for the first error) and plainWeight times the squared
// unfiltered error is added, which keeps the output's DC offset in check.
// With seqSse the unweighted error of every sequence is added to seqSse[b].
// Gate columns of
// the per-step matrices (B x 80) are in the parameter row order i, f, g, o.
template <typename S>
S chunk(const Net<S>& net, const S* x, const S* gain, const S* r, int B, int L, Mat<S>& h,
        Mat<S>& c, S errScale, S* grad, Work<S>* w = nullptr, Mat<double>* hp = nullptr,
        S plainWeight = 0, const S* seqScale = nullptr, double* seqSse = nullptr) {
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
    for (int t = 0; t < L; ++t) {
        const size_t o = (size_t)t * B;
        Z.col(0) = Eigen::Map<const Vec<S>>(x + o, B);
        Z.col(1) = Eigen::Map<const Vec<S>>(gain + o, B);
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
                const S sc = seqScale ? seqScale[b] : errScale;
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
                    sse += sc * (fe * fe + plainWeight * e * e);
                    if (seqSse) seqSse[b] += (double)(fe * fe + plainWeight * e * e);
                    if (train) {
                        w->dY(o + b) = S(2) * sc * fe;
                        w->dE(o + b) = S(2) * sc * plainWeight * e;
                    }
                    continue;
                }
                sse += sc * e * e;
                if (seqSse) seqSse[b] += (double)(e * e);
                if (train) w->dY(o + b) = S(2) * sc * e;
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
    // running average of every training set's normalised error (see --balance);
    // negative until the set has been seen. Optional trailer of the state file.
    std::vector<double> ema;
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
    if (!f) return false;
    int32_t ne = 0;
    if (f.read((char*)&ne, 4) && ne > 0 && ne < 1000) {
        s.ema.resize(ne);
        f.read((char*)s.ema.data(), (std::streamsize)ne * 8);
        if (!f) s.ema.clear();
    }
    return true;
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
        const int32_t ne = (int32_t)s.ema.size();
        f.write((const char*)&ne, 4);
        f.write((const char*)s.ema.data(), (std::streamsize)ne * 8);
    }
    rename(tmp.c_str(), path.c_str());
}

// ---------------------------------------------------------------- training
// One source of training material: the model's input at one sample rate (as
// the amp's input limiter leaves it) and the teacher's output over it at every
// gain step. With stride s and offset k the network steps through every s-th
// input sample and its output is added to the input sample k steps later and
// compared with the teacher there: stride 1, offset 0 is the plain layer (44.1
// and 48 kHz); stride 2, offset 1 is what the layer does at 96 kHz, where each
// step starts from the state two steps back and puts out the hidden state of
// the step before.
struct SetSpec {
    std::string name, di, targets;
    double weight = 1;       // how often its sequences are drawn
    int stride = 1, offset = 0;
    double lossWeight = 1;   // its share of the loss with --set-norm
};

struct Options {
    std::vector<SetSpec> sets;
    std::string di, targets, out, init;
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
    // Zero-input sequences whose gain moves (weight relative to the sets): the
    // network must stay silent while the knob turns with nothing played.
    double silenceWeight = 0;
    // Loss normaliser: seqNorm blends the per-sequence energy of the teacher
    // (1: every sequence counts by its own ESR, so soft playing weighs as much
    // as loud) with the energy of the whole batch (0). normFloor is an RMS
    // below which a sequence counts as silent (its error is then measured
    // against this level).
    double seqNorm = 0;
    double normFloor = 1e-3;
    double silenceScale = 1;   // extra weight of the zero-input sequences' error
    // Share of zero-input ramps that start or end at a knob end (0 or 1): the
    // worst thumps come from full sweeps and from the knob arriving at or
    // leaving 0, which uniform end points seldom give.
    double silenceEnds = 0;
    // setNorm: every set in the batch is normalised by its own teacher energy
    // and contributes by its loss weight (--loss-weight NAME=W, default 1), so
    // the loud sets cannot drown the soft ones and the two rates count
    // equally whatever the draw; the zero-input sequences count by
    // silenceScale, measured against the floor RMS.
    bool setNorm = false;
    // Sets of one group (--group A,B: the same material at two rates) are
    // balanced: each one's loss weight is multiplied by (its running error /
    // the group's mean running error)^balance, which pushes towards equal
    // errors, i.e. towards the better of the worst. emaDecay per Adam step.
    std::vector<std::vector<std::string>> groups;
    double balance = 0, emaDecay = 0.995;
    // Validation-only sets (--val NAME=DI,TARGETS[,STRIDE,OFFSET]): judged
    // whole, never trained on; when given they alone choose the best weights.
    std::vector<SetSpec> vals;
    // Selection score: worst + mean of ESR / limit(g), limit limitLo for
    // g <= 0.5 and limitHi above.
    double limitLo = 1, limitHi = 1;
    bool resetBest = false;
    // --score-ref WEIGHTS: the selection score measures ESR against these
    // weights' ESR on the same sets (a fine-tune that must keep the sound);
    // --silence-goal PEAK: weights whose zero-input check peaks above PEAK
    // (linear, after the 30 Hz high-pass) are penalised in the selection.
    std::string scoreRef;
    double silenceGoal = 0;
    // --free-unit K: hidden unit K is cut off from the input sample and from the
    // other units (both ways), so it can only follow the gain knob. With the
    // 30 Hz high-pass after the network, a constant offset per gain costs the
    // fit nothing while the knob stays put; that unit can cancel the shift of
    // the network's silent output while the knob turns. -1: none.
    int freeUnit = -1;
    bool evalOnly = false;   // validate the --init weights and stop
};

static double learningRate(const Options& o, int64_t step) {
    return std::max(o.lrMin, o.lr * std::pow(0.5, (double)step / o.lrHalfLife));
}

struct Set {
    SetSpec spec;
    std::vector<float> di, targets;   // targets: gains x n, teacher output (normalised)
    size_t n = 0, trainEnd = 0;
    int group = -1;
};

struct Data {
    std::vector<Set> sets, vals;
    // with --score-ref: the reference weights' ESR per judged set and gain step
    std::vector<std::vector<double>> refEsr;
    int gains = 0;
    float gainValue(int k) const { return gains > 1 ? (float)k / (float)(gains - 1) : 0.f; }
};

// Gain ramps of the amp's model (250 ms) at 48 and 44.1 kHz.
static const int kRampLengths[2] = {12000, 11025};

// One forward step of the layer for the columns of Z (rows: sample, gain,
// hidden state, 1), forward only: the hidden and cell states advance in place.
static void forwardStep(const Net<float>& net, Mat<float>& Z, Mat<float>& A, Mat<float>& h, Mat<float>& c) {
    Z.middleRows(2, H) = h;
    A.noalias() = net.W * Z;
    A.topRows(2 * H).array() = sigmoid(A.topRows(2 * H).array());
    A.middleRows(2 * H, H).array() = A.middleRows(2 * H, H).array().tanh();
    A.bottomRows(H).array() = sigmoid(A.bottomRows(H).array());
    c.array() = A.middleRows(H, H).array() * c.array() +
                A.topRows(H).array() * A.middleRows(2 * H, H).array();
    h.array() = A.bottomRows(H).array() * c.array().tanh();
}

// Per-gain ESR on the validation part of one set (forward only, error and
// teacher both through the 30 Hz high-pass, first 0.5 s skipped).
static std::vector<double> validate(const Net<float>& net, const Set& st, int B, const Data& d) {
    const int sd = st.spec.stride, off = st.spec.offset;
    const size_t start = st.trainEnd;
    const size_t len = (st.n - st.trainEnd - (size_t)off - 1) / (size_t)sd;
    const size_t skip = 24000 / (size_t)sd;
    Mat<float> h = Mat<float>::Zero(H, B), c = Mat<float>::Zero(H, B);
    std::vector<double> num(B, 0), den(B, 0);
    const HighPass& f = kHighPass;
    std::vector<double> es(4 * B, 0.0), ts(4 * B, 0.0);   // filter states of error and target
    auto filt = [&](double* fs, double in) {
        double out = f.b0 * in + f.b1 * fs[0] + f.b2 * fs[1] + f.a1 * fs[2] + f.a2 * fs[3];
        fs[1] = fs[0]; fs[0] = in; fs[3] = fs[2]; fs[2] = out;
        return out;
    };
    Mat<float> Z(NI, B), A(G, B);
    Z.row(NI - 1).setOnes();
    for (int b = 0; b < B; ++b) Z(1, b) = d.gainValue(b);
    for (size_t t = 0; t < len; ++t) {
        const size_t p = start + t * (size_t)sd;
        Z.row(0).setConstant(st.di[p]);
        forwardStep(net, Z, A, h, c);
        Eigen::Matrix<float, 1, Dynamic> y = net.v.transpose() * h;
        const double xo = st.di[p + off];
        for (int b = 0; b < B; ++b) {
            double tgt = st.targets[(size_t)b * st.n + p + off];
            double e = filt(&es[4 * b], xo + y(b) + net.b - tgt);
            tgt = filt(&ts[4 * b], tgt);
            if (t < skip) continue;
            num[b] += e * e;
            den[b] += tgt * tgt;
        }
    }
    std::vector<double> esr(B);
    for (int b = 0; b < B; ++b) esr[b] = num[b] / (den[b] + 1e-12);
    return esr;
}

// What the zero-input check finds: the largest output after the 30 Hz high-pass
// over the single ramps and 0.5 s after them, the largest swing of the raw
// output there, and the largest high-passed output over the knob sequence.
struct SilenceFigures {
    double hpPeak = 0, swing = 0, seqPeak = 0;
};

// Zero input while the gain moves, after 0.5 s of settling at the start value:
// single ramps 0 -> 1, 1 -> 0, 0.2 -> 0.8 at 48 kHz and 0 -> 1 at 44.1 kHz,
// and the knob sequence of the evaluation (0 -> 1 -> 0 -> 0.5 -> 1 -> 0.2, a
// move every 0.6 s, each a 250 ms ramp) at 48 and 44.1 kHz.
static SilenceFigures silenceCheck(const Net<float>& net) {
    constexpr int B = 6, single = 4, settle = 24000, tail = 24000;
    const float from[single] = {0.f, 1.f, 0.2f, 0.f}, to[single] = {1.f, 0.f, 0.8f, 1.f};
    const int ramp[B] = {kRampLengths[0], kRampLengths[0], kRampLengths[0], kRampLengths[1],
                         kRampLengths[0], kRampLengths[1]};
    const int spacing[B] = {0, 0, 0, 0, 28800, 26460};
    const float knob[6] = {0.f, 1.f, 0.f, 0.5f, 1.f, 0.2f};
    const int seqEnd = settle + 5 * spacing[4] + tail;
    auto gainAt = [&](int b, int t) -> float {
        if (b < single) {
            const double a = std::min(1.0, std::max(0.0, (double)(t - settle) / ramp[b]));
            return (float)(from[b] + (to[b] - from[b]) * a);
        }
        const int k = t < settle ? -1 : std::min(4, (t - settle) / spacing[b]);
        if (k < 0) return knob[0];
        const double a = std::min(1.0, (double)(t - settle - k * spacing[b]) / ramp[b]);
        return (float)(knob[k] + (knob[k + 1] - knob[k]) * a);
    };
    Mat<float> h = Mat<float>::Zero(H, B), c = Mat<float>::Zero(H, B), Z(NI, B), A(G, B);
    Z.row(NI - 1).setOnes();
    Z.row(0).setZero();
    const HighPass& f = kHighPass;
    std::vector<double> fs(4 * B, 0.0), lo(B, 1e9), hi(B, -1e9);
    SilenceFigures r;
    for (int t = 0; t < seqEnd; ++t) {
        for (int b = 0; b < B; ++b) Z(1, b) = gainAt(b, t);
        forwardStep(net, Z, A, h, c);
        Eigen::Matrix<float, 1, Dynamic> y = net.v.transpose() * h;
        for (int b = 0; b < B; ++b) {
            const double v = y(b) + net.b;
            double* q = &fs[4 * b];
            const double out = f.b0 * v + f.b1 * q[0] + f.b2 * q[1] + f.a1 * q[2] + f.a2 * q[3];
            q[1] = q[0]; q[0] = v; q[3] = q[2]; q[2] = out;
            if (t < settle) continue;
            if (b >= single) {
                r.seqPeak = std::max(r.seqPeak, std::fabs(out));
                continue;
            }
            if (t >= settle + 12000 + tail) continue;
            r.hpPeak = std::max(r.hpPeak, std::fabs(out));
            lo[b] = std::min(lo[b], v);
            hi[b] = std::max(hi[b], v);
        }
    }
    for (int b = 0; b < single; ++b) r.swing = std::max(r.swing, hi[b] - lo[b]);
    return r;
}

static bool loadSet(const SetSpec& sp, int gains, size_t keepFrom, double keepFrac, Set& st) {
    st.spec = sp;
    st.di = readF32(sp.di);
    st.targets = readF32(sp.targets);
    st.n = st.di.size();
    if (st.targets.size() != st.n * (size_t)gains) {
        fprintf(stderr, "%s: targets size %zu != %d x %zu\n", sp.name.c_str(), st.targets.size(),
                gains, st.n);
        return false;
    }
    st.trainEnd = keepFrom ? keepFrom : (size_t)((double)st.n * keepFrac);
    return true;
}

struct Validation {
    std::vector<std::vector<double>> esr;   // per judged set, per gain step
    std::vector<const Set*> judged;
    SilenceFigures silence;
    double score = 0;
};

// Validation of the training sets' held-back ends (when --val-frac > 0) and
// of the validation-only sets, with the zero-input check alongside.
static Validation validateAll(const Net<float>& net, const Data& d, const Options& o) {
    Validation v;
    if (o.valFrac > 0)
        for (const Set& st : d.sets) v.judged.push_back(&st);
    for (const Set& st : d.vals) v.judged.push_back(&st);
    const int J = (int)v.judged.size();
    v.esr.resize(J);
    std::atomic<int> next{0};
    std::vector<std::thread> th;
    for (int j = 0; j < std::max(1, o.threads); ++j)
        th.emplace_back([&] {
            for (int i = next++; i <= J; i = next++) {
                if (i == J) v.silence = silenceCheck(net);
                else v.esr[i] = validate(net, *v.judged[i], o.gains, d);
            }
        });
    for (auto& t : th) t.join();
    // score: worst + mean of ESR / limit over the validation-only sets if any
    // (ESR / the reference weights' ESR with --score-ref), plus the zero-input
    // penalty with --silence-goal
    double mean = 0, worst = 0;
    int count = 0;
    for (int i = 0; i < J; ++i) {
        if (!d.vals.empty() && i < J - (int)d.vals.size()) continue;
        for (int k = 0; k < (int)v.esr[i].size(); ++k) {
            const double r = !d.refEsr.empty() ? v.esr[i][k] / d.refEsr[i][k]
                                               : v.esr[i][k] / (d.gainValue(k) <= 0.5 + 1e-6 ? o.limitLo : o.limitHi);
            mean += r;
            worst = std::max(worst, r);
            ++count;
        }
    }
    v.score = mean / std::max(1, count) + worst;
    if (o.silenceGoal > 0) {
        const double peak = std::max(v.silence.hpPeak, v.silence.seqPeak);
        v.score += 10.0 * std::max(0.0, peak / o.silenceGoal - 1.0);
    }
    return v;
}

static void printValidation(const Validation& v, int64_t step, double lr, double trainLoss,
                            double rate, const Data& d, const State& s) {
    printf("step %lld lr %.2e train %.5f score %.5f |", (long long)step, lr, trainLoss, v.score);
    for (size_t i = 0; i < v.judged.size(); ++i) {
        double m = 0, w = 0;
        for (double e : v.esr[i]) { m += e; w = std::max(w, e); }
        printf(" %s %.4f/%.4f", v.judged[i]->spec.name.c_str(), m / v.esr[i].size(), w);
    }
    printf(" | silence hp %.1e seq %.1e (%.1f dBFS) swing %.1e | %.0f k samples/s\n", v.silence.hpPeak,
           v.silence.seqPeak, 20.0 * std::log10(std::max(1e-12, v.silence.seqPeak)), v.silence.swing,
           rate / 1e3);
    for (size_t i = 0; i < v.judged.size(); ++i) {
        printf("    %s:", v.judged[i]->spec.name.c_str());
        for (double e : v.esr[i]) printf(" %.4f", e);
        printf("\n");
    }
    if (!s.ema.empty()) {
        printf("    running error:");
        for (size_t i = 0; i < d.sets.size() && i < s.ema.size(); ++i)
            printf(" %s %.4f", d.sets[i].spec.name.c_str(), s.ema[i]);
        printf("\n");
    }
    fflush(stdout);
}

// 1 for every trainable parameter, 0 for those a free unit must not have (see
// --free-unit): its sample input and the other units' hidden states in its four
// gates, and its own hidden state in every other unit's gates. What is left to
// it, its gain input, bias and self-recurrence, makes its output a function of
// the gain's course alone, which reaches the output through its dense weight.
static std::vector<float> freeUnitMask(int unit) {
    std::vector<float> mask(NP, 1.f);
    if (unit < 0) return mask;
    for (int r = 0; r < G; ++r)
        for (int c = 0; c < NI; ++c) {
            const bool own = r % H == unit;
            const bool sample = c == 0, hidden = c >= 2 && c < 2 + H, fromUnit = c == 2 + unit;
            if ((own && (sample || (hidden && !fromUnit))) || (!own && fromUnit)) mask[(size_t)r * NI + c] = 0.f;
        }
    return mask;
}

static int train(const Options& o) {
    Data d;
    d.gains = o.gains;
    std::vector<SetSpec> specs = o.sets;
    if (!o.di.empty()) specs.insert(specs.begin(), SetSpec{"train", o.di, o.targets, 1.0, 1, 0});
    for (const SetSpec& sp : specs) {
        Set st;
        if (!loadSet(sp, o.gains, 0, 1.0 - o.valFrac, st)) return 1;
        for (size_t g = 0; g < o.groups.size(); ++g)
            for (const std::string& name : o.groups[g])
                if (name == sp.name) st.group = (int)g;
        printf("set %s: %.1f s at 48 kHz steps, weight %g, loss weight %g, stride %d, offset %d,"
               " group %d\n", sp.name.c_str(), st.n / 48000.0, sp.weight, sp.lossWeight, sp.stride,
               sp.offset, st.group);
        d.sets.push_back(std::move(st));
    }
    for (const SetSpec& sp : o.vals) {
        Set st;
        if (!loadSet(sp, o.gains, 0, 0.0, st)) return 1;
        printf("validation set %s: %.1f s at 48 kHz steps, stride %d, offset %d\n", sp.name.c_str(),
               st.n / 48000.0, sp.stride, sp.offset);
        d.vals.push_back(std::move(st));
    }
    if (d.sets.empty()) { fprintf(stderr, "no training sets\n"); return 1; }
    if (!o.scoreRef.empty()) {
        std::vector<float> p;
        if (!readWeights(o.scoreRef, p)) { fprintf(stderr, "bad weights %s\n", o.scoreRef.c_str()); return 1; }
        Net<float> ref;
        ref.fromFlat(p.data());
        Options plain = o;
        plain.silenceGoal = 0;
        const Validation v = validateAll(ref, d, plain);
        for (const auto& e : v.esr) {
            d.refEsr.push_back(e);
            for (double& x : d.refEsr.back()) x = std::max(x, 1e-6);
        }
        printf("reference %s:", o.scoreRef.c_str());
        State none;
        printValidation(v, 0, 0, 0, 0, d, none);
    }
    if (o.evalOnly) {
        std::vector<float> p;
        if (!readWeights(o.init, p)) { fprintf(stderr, "bad weights %s\n", o.init.c_str()); return 1; }
        Net<float> net;
        net.fromFlat(p.data());
        State none;
        printValidation(validateAll(net, d, o), 0, 0, 0, 0, d, none);
        return 0;
    }
    const std::string statePath = o.out + "/state.bin";
    State s;
    if (loadState(statePath, s)) {
        printf("resumed at step %lld (best val %.5f at %lld)\n", (long long)s.step, s.bestVal,
               (long long)s.bestStep);
        if (o.resetBest) {
            s.bestVal = 1e30;
            s.bestStep = -1;
            printf("best validation score forgotten\n");
        }
    } else {
        std::mt19937_64 rng(o.seed);
        Net<float> net;
        initNet(net, rng);
        s.p.resize(NP); s.m.assign(NP, 0.f); s.v.assign(NP, 0.f);
        net.toFlat(s.p.data());
        if (!o.init.empty()) {
            if (!readWeights(o.init, s.p)) { fprintf(stderr, "bad weights %s\n", o.init.c_str()); return 1; }
            printf("new run from %s\n", o.init.c_str());
        } else {
            printf("new run\n");
        }
    }
    fflush(stdout);
    const int K = o.chunks, C = o.chunkLen, Wu = o.warmup, B = o.batch, T = o.threads;
    const int seqLen = Wu + K * C;
    const int per = (B + T - 1) / T;
    const int S = (int)d.sets.size();
    if ((int)s.ema.size() != S) s.ema.assign(S, -1.0);
    // --free-unit: the connections that would make that unit hear the input or the other
    // units, or be heard by them, are cleared and stay cleared
    const std::vector<float> mask = freeUnitMask(o.freeUnit);
    for (int i = 0; i < NP; ++i) s.p[i] *= mask[i];
    std::vector<double> pick;   // set choice weights; the last entry is the zero-input case
    for (const Set& st : d.sets) pick.push_back(st.spec.weight);
    pick.push_back(o.silenceWeight);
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
        std::discrete_distribution<int> uset(pick.begin(), pick.end());
        std::uniform_int_distribution<int> ugain(0, o.gains - 1);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        // per sequence: set (S = zero input), position, gain step; zero input:
        // a ramp from gA to gB of rampLen steps starting at step rampAt
        std::vector<int> setOf(B), gk(B), rampLen(B, 1), rampAt(B, 0);
        std::vector<size_t> pos(B, 0);
        std::vector<float> gA(B, 0.f), gB(B, 0.f);
        for (int b = 0; b < B; ++b) {
            setOf[b] = uset(rng);
            gk[b] = ugain(rng);
            if (setOf[b] < S) {
                const Set& st = d.sets[setOf[b]];
                const size_t span = (size_t)st.spec.stride * seqLen + st.spec.offset + 1;
                pos[b] = std::uniform_int_distribution<size_t>(0, st.trainEnd - span)(rng);
            } else {
                gA[b] = (float)unit(rng);
                gB[b] = unit(rng) < 0.15 ? gA[b] : (float)unit(rng);
                if (o.silenceEnds > 0) {
                    if (unit(rng) < o.silenceEnds) gA[b] = unit(rng) < 0.5 ? 0.f : 1.f;
                    if (unit(rng) < o.silenceEnds) gB[b] = unit(rng) < 0.5 ? 0.f : 1.f;
                }
                rampLen[b] = kRampLengths[unit(rng) < 0.5 ? 0 : 1];
                rampAt[b] = (int)(unit(rng) * (rampLen[b] + seqLen)) - rampLen[b];
            }
        }
        auto gainAt = [&](int b, int step) -> float {
            if (setOf[b] < S) return d.gainValue(gk[b]);
            const double a = std::min(1.0, std::max(0.0, (double)(step - rampAt[b]) / rampLen[b]));
            return (float)(gA[b] + (gB[b] - gA[b]) * a);
        };
        // teacher sample at sequence step `step` (0 for the zero-input case)
        auto targetAt = [&](int b, int step) -> float {
            if (setOf[b] >= S) return 0.f;
            const Set& st = d.sets[setOf[b]];
            return st.targets[(size_t)gk[b] * st.n + pos[b] + (size_t)st.spec.stride * step + st.spec.offset];
        };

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
            q.g.resize((size_t)len * q.nb);
            for (int t = 0; t < len; ++t)
                for (int b = 0; b < q.nb; ++b) {
                    const int bb = q.b0 + b, step = off + t;
                    const size_t i = (size_t)t * q.nb + b;
                    q.g[i] = gainAt(bb, step);
                    if (setOf[bb] >= S) {
                        q.x[i] = 0.f;
                        q.r[i] = 0.f;
                        continue;
                    }
                    const Set& st = d.sets[setOf[bb]];
                    const size_t p = pos[bb] + (size_t)st.spec.stride * step;
                    q.x[i] = st.di[p];
                    q.r[i] = st.targets[(size_t)gk[bb] * st.n + p + st.spec.offset] - st.di[p + st.spec.offset];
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
            // normaliser: energy of the teacher output in this chunk, per sequence and in all
            std::vector<double> energy(B, 0.0);
            double total = 0;
            for (int b = 0; b < B; ++b) {
                for (int t = 0; t < C; ++t) {
                    const double v = targetAt(b, off + t);
                    energy[b] += v * v;
                }
                total += energy[b];
            }
            const double floorEnergy = (double)C * o.normFloor * o.normFloor;
            // per set (the last entry: zero input): sequences and energy in this chunk
            std::vector<int> count(S + 1, 0);
            std::vector<double> setEnergy(S + 1, 0.0);
            for (int b = 0; b < B; ++b) {
                count[setOf[b]]++;
                setEnergy[setOf[b]] += energy[b] + floorEnergy;
            }
            std::vector<float> scales(B);
            if (o.setNorm) {
                std::vector<double> lw(S + 1, 0.0), groupMean(o.groups.size(), 0.0);
                std::vector<int> groupCount(o.groups.size(), 0);
                for (int i = 0; i < S; ++i)
                    if (d.sets[i].group >= 0 && s.ema[i] > 0) {
                        groupMean[d.sets[i].group] += s.ema[i];
                        groupCount[d.sets[i].group]++;
                    }
                double lwTotal = 0;
                for (int i = 0; i <= S; ++i) {
                    if (!count[i]) continue;
                    lw[i] = i == S ? o.silenceScale : d.sets[i].spec.lossWeight;
                    const int grp = i < S ? d.sets[i].group : -1;
                    if (o.balance > 0 && grp >= 0 && s.ema[i] > 0 && groupCount[grp] > 1)
                        lw[i] *= std::pow(s.ema[i] * groupCount[grp] / groupMean[grp], o.balance);
                    lwTotal += lw[i];
                }
                for (int b = 0; b < B; ++b) {
                    const int i = setOf[b];
                    const double share = lw[i] / lwTotal;
                    scales[b] = (float)(i == S ? share / setEnergy[S]
                                               : share * (o.seqNorm / (count[i] * (energy[b] + floorEnergy)) +
                                                          (1.0 - o.seqNorm) / setEnergy[i]));
                }
            } else {
                for (int b = 0; b < B; ++b)
                    scales[b] = (float)((o.seqNorm / (B * (energy[b] + floorEnergy)) +
                                         (1.0 - o.seqNorm) / (total + 1e-6)) *
                                        (setOf[b] >= S ? o.silenceScale : 1.0));
            }
            std::vector<std::vector<float>> grads(T, std::vector<float>(NP, 0.f));
            std::vector<double> sse(T, 0), seqSse(B, 0.0);
            std::vector<std::thread> th;
            for (int j = 0; j < T; ++j)
                th.emplace_back([&, j] {
                    Slice& q = sl[j];
                    if (!q.nb) return;
                    fill(q, off, C);
                    sse[j] = chunk<float>(net, q.x.data(), q.g.data(), q.r.data(), q.nb, C, q.h,
                                          q.c, 0.f, grads[j].data(), &works[j],
                                          o.highPassLoss ? &q.hp : nullptr,
                                          (float)o.plainWeight, scales.data() + q.b0,
                                          seqSse.data() + q.b0);
                });
            for (auto& t : th) t.join();
            {   // running normalised error of every set present
                std::vector<double> err(S, 0.0);
                for (int b = 0; b < B; ++b)
                    if (setOf[b] < S) err[setOf[b]] += seqSse[b];
                for (int i = 0; i < S; ++i) {
                    if (!count[i]) continue;
                    const double e = err[i] / setEnergy[i];
                    s.ema[i] = s.ema[i] < 0 ? e : o.emaDecay * s.ema[i] + (1.0 - o.emaDecay) * e;
                }
            }
            std::vector<double> g(NP, 0);
            double sumSse = 0;
            for (int j = 0; j < T; ++j) {
                sumSse += sse[j];
                for (int i = 0; i < NP; ++i) g[i] += grads[j][i];
            }
            for (int i = 0; i < NP; ++i) g[i] *= mask[i];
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
            lossAcc += sumSse;
            lossCount++;
            samplesDone += (int64_t)B * C;
        }
        samplesDone += (int64_t)B * Wu;

        const bool atVal = (s.step / K) % std::max(1, o.valEvery / K) == 0;
        const bool last = s.step >= o.steps;
        if (atVal || last) {
            const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            const Validation v = validateAll(net, d, o);
            printValidation(v, s.step, learningRate(o, s.step), lossAcc / std::max(1, lossCount),
                            samplesDone / secs, d, s);
            lossAcc = 0;
            lossCount = 0;
            if (v.score < s.bestVal) {
                s.bestVal = v.score;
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
        forwardStep(net, Z, A, h, c);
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
    std::vector<double> x(L * B), r(L * B), g(L * B), scales = {0.5, 0.2, 0.9};
    for (auto& e : x) e = nd(rng);
    for (auto& e : r) e = nd(rng);
    for (int t = 0; t < L; ++t)   // constant, rising and falling conditioning values
        for (int b = 0; b < B; ++b) g[(size_t)t * B + b] = b == 0 ? 0.5 : b == 1 ? t / (double)L : 1.0 - t / (double)L;
    Mat<double> h0 = Mat<double>::Random(B, H) * 0.3, c0 = Mat<double>::Random(B, H) * 0.3;
    Mat<double> hp0 = Mat<double>::Random(B, 4) * 0.3;
    auto loss = [&](const Net<double>& n) {
        Mat<double> h = h0, c = c0, hp = hp0;
        return chunk<double>(n, x.data(), g.data(), r.data(), B, L, h, c, 0.0, nullptr, nullptr,
                             withHp ? &hp : nullptr, 0.3, scales.data());
    };
    std::vector<double> grad(NP, 0), p(NP);
    {
        Mat<double> h = h0, c = c0, hp = hp0;
        chunk<double>(net, x.data(), g.data(), r.data(), B, L, h, c, 0.0, grad.data(), nullptr,
                      withHp ? &hp : nullptr, 0.3, scales.data());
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
    std::vector<float> x((size_t)L * per), r((size_t)L * per), g((size_t)L * per, 0.5f);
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

// "NAME=a,b,c" -> name, fields
static bool splitSpec(const std::string& v, std::string& name, std::vector<std::string>& f) {
    const size_t eq = v.find('=');
    if (eq == std::string::npos) return false;
    name = v.substr(0, eq);
    f.clear();
    for (size_t a = eq + 1;;) {
        const size_t comma = v.find(',', a);
        f.push_back(v.substr(a, comma == std::string::npos ? std::string::npos : comma - a));
        if (comma == std::string::npos) break;
        a = comma + 1;
    }
    return true;
}

static void usage() {
    fprintf(stderr,
            "lstm_train train --di DI.f32 --targets T.f32 --out DIR [--gains 11] [--threads 2]\n"
            "   [--batch 64] [--warmup 1000] [--chunk 1024] [--chunks 8] [--steps N] [--lr 4e-3]\n"
            "   [--lr-half-life 15000] [--lr-min 1e-4] [--clip 1] [--val-frac 0.08]\n"
            "   [--val-every 400] [--save-seconds 120] [--seed 1] [--high-pass-loss 1]\n"
            "   [--plain-weight 0.1] [--cold-every 8] [--init WEIGHTS] [--silence WEIGHT]\n"
            "   [--seq-norm 0..1] [--norm-floor RMS] [--silence-scale 1] [--silence-ends 0..1]\n"
            "   [--set NAME=DI.f32,TARGETS.f32,WEIGHT[,STRIDE,OFFSET]] ... (instead of or besides --di)\n"
            "   [--loss-weight NAME=W] [--set-norm 0|1] [--group NAME,NAME...] [--balance P]\n"
            "   [--ema-decay 0.995] [--val NAME=DI.f32,TARGETS.f32[,STRIDE,OFFSET]] ...\n"
            "   [--limits LO[,HI]] [--reset-best 0|1] [--eval-only 0|1 (with --init)]\n"
            "   [--score-ref WEIGHTS] [--silence-goal PEAK] [--free-unit K]\n"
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
        else if (k == "--init") o.init = v;
        else if (k == "--silence") o.silenceWeight = std::stod(v);
        else if (k == "--seq-norm") o.seqNorm = std::stod(v);
        else if (k == "--norm-floor") o.normFloor = std::stod(v);
        else if (k == "--silence-scale") o.silenceScale = std::stod(v);
        else if (k == "--silence-ends") o.silenceEnds = std::stod(v);
        else if (k == "--set") {
            // NAME=DI.f32,TARGETS.f32,WEIGHT[,STRIDE,OFFSET]
            SetSpec sp;
            std::vector<std::string> f;
            if (!splitSpec(v, sp.name, f) || (f.size() != 3 && f.size() != 5)) { usage(); return 2; }
            sp.di = f[0];
            sp.targets = f[1];
            sp.weight = std::stod(f[2]);
            if (f.size() == 5) { sp.stride = std::stoi(f[3]); sp.offset = std::stoi(f[4]); }
            o.sets.push_back(sp);
        }
        else if (k == "--val") {
            // NAME=DI.f32,TARGETS.f32[,STRIDE,OFFSET]
            SetSpec sp;
            std::vector<std::string> f;
            if (!splitSpec(v, sp.name, f) || (f.size() != 2 && f.size() != 4)) { usage(); return 2; }
            sp.di = f[0];
            sp.targets = f[1];
            if (f.size() == 4) { sp.stride = std::stoi(f[2]); sp.offset = std::stoi(f[3]); }
            o.vals.push_back(sp);
        }
        else if (k == "--loss-weight") {   // NAME=W, after that set's --set
            std::string name;
            std::vector<std::string> f;
            bool found = false;
            if (!splitSpec(v, name, f) || f.size() != 1) { usage(); return 2; }
            for (SetSpec& sp : o.sets)
                if (sp.name == name) { sp.lossWeight = std::stod(f[0]); found = true; }
            if (!found) { fprintf(stderr, "--loss-weight: no set %s (give it after --set)\n", name.c_str()); return 2; }
        }
        else if (k == "--group") {
            std::vector<std::string> f;
            std::string dummy;
            if (!splitSpec("g=" + v, dummy, f) || f.size() < 2) { usage(); return 2; }
            o.groups.push_back(f);
        }
        else if (k == "--set-norm") o.setNorm = std::stoi(v) != 0;
        else if (k == "--balance") o.balance = std::stod(v);
        else if (k == "--ema-decay") o.emaDecay = std::stod(v);
        else if (k == "--limits") {
            const size_t comma = v.find(',');
            o.limitLo = std::stod(v.substr(0, comma));
            o.limitHi = comma == std::string::npos ? o.limitLo : std::stod(v.substr(comma + 1));
        }
        else if (k == "--reset-best") o.resetBest = std::stoi(v) != 0;
        else if (k == "--score-ref") o.scoreRef = v;
        else if (k == "--silence-goal") o.silenceGoal = std::stod(v);
        else if (k == "--free-unit") o.freeUnit = std::stoi(v);
        else if (k == "--eval-only") o.evalOnly = std::stoi(v) != 0;
        else { usage(); return 2; }
    }
    if ((o.di.empty() != o.targets.empty()) || (o.di.empty() && o.sets.empty()) || o.out.empty()) {
        usage();
        return 2;
    }
    return train(o);
}

// fill.cpp - jump-ahead and the array fills, exact on any number of threads.
//
// Every draw is a pure function of the generator's stream, and the step is
// linear over GF(2), so a thread can jump to the exact stream position of
// its share of the work and produce the very values a single thread would.
//
// Fixed-step samplers (1 or 2 steps a draw) split the array into blocks, and
// each block starts at its jumped state.
//
// Gamma, beta and laplace take a varying number of steps.  With shapes of at
// least 1, a candidate takes 3 steps (normal, then uniform), or 2 when its
// v <= 0.  The threads evaluate aligned 3-step candidates ahead, for both
// shapes of a ratio at once (they share the normal and the uniform); a walk
// over the accept flags assigns candidates to draws, in order.  The walk runs
// per block for each phase a block may start in (looking for the first shape
// or the second), a short serial chain links the blocks, and the threads then
// write their draws.  A candidate with v <= 0 ends the aligned stretch: the
// next chunk starts afresh at its exact position.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstddef>
#include <optional>
#include <mutex>
#include <thread>
#include <vector>

#include "sampling/core.h"
#include "sampling/sampling.h"

namespace core = sampling::core;

namespace {

// ---- Jump-ahead ------------------------------------------------------------

// A 64x64 matrix over GF(2), as the images of the 64 unit vectors.
struct bit_matrix {
    uint64_t column[64];
};

constexpr uint64_t apply(const bit_matrix &m, uint64_t x) {
    uint64_t r = 0;
    for (int j = 0; j < 64; ++j) r ^= m.column[j] & (uint64_t{0} - ((x >> j) & 1));
    return r;
}

// powers[k] is the step matrix raised to 2^k.
struct jump_powers {
    bit_matrix powers[64];
};

constexpr jump_powers make_jump_powers() {
    jump_powers p{};
    for (int j = 0; j < 64; ++j) p.powers[0].column[j] = core::xorshift_word(uint64_t{1} << j);
    for (int k = 1; k < 64; ++k)
        for (int j = 0; j < 64; ++j) p.powers[k].column[j] = apply(p.powers[k - 1], p.powers[k - 1].column[j]);
    return p;
}

constexpr jump_powers jump_table = make_jump_powers();

uint64_t jumped(uint64_t state, uint64_t steps) {
    if (steps == 0) return state;
    uint64_t x = core::nonzero_state(state);
    for (int k = 0; steps != 0; ++k, steps >>= 1)
        if (steps & 1) x = apply(jump_table.powers[k], x);
    return x;
}

// ---- Threads ---------------------------------------------------------------

int resolve_threads(int threads) {
    if (threads < 1) {
        unsigned hw = std::thread::hardware_concurrency();
        threads = hw == 0 ? 1 : static_cast<int>(std::min(hw, 1024u));
    }
    return threads;
}

// Runs body(index) on up to `workers` threads, the caller being participant
// 0.  Threads that cannot be started are simply missing: prepare(count) runs
// on the caller with the final number of participants before any body does,
// so the work can be shared by that count, and fewer threads only take longer.
template <typename Prepare, typename Body>
void run_workers(int workers, Prepare &&prepare, Body &&body) {
    std::atomic<bool> go{false};
    auto run = [&](int index) {
        go.wait(false, std::memory_order_acquire);
        body(index);
    };
    std::vector<std::thread> pool;
    try {
        pool.reserve(static_cast<size_t>(workers));
        for (int w = 1; w < workers; ++w) pool.emplace_back(run, w);
    } catch (...) {
        // Out of threads or memory: go on with those that started.
    }
    prepare(static_cast<int>(pool.size()) + 1);
    go.store(true, std::memory_order_release);
    go.notify_all();
    run(0);
    for (auto &t : pool) t.join();
}

// A crew of helper threads that works through phases with the calling
// thread.  A phase is a number of blocks and a function to run on each.  The
// caller publishes the phase, works on it too, and waits until every block
// is done, not until every helper has turned up: a helper that wakes late
// finds the blocks taken and waits for the next phase.
//
// The claim word packs the phase number, the phase's block count and the
// next block to hand out, so a helper can only ever claim a block of the
// phase that is current.
class crew {
   public:
    template <typename Work>
    void run_phase(int blocks, Work &work) {
        work_ = &work;
        call_ = [](void *w, int b) { (*static_cast<Work *>(w))(b); };
        finished_.store(0, std::memory_order_relaxed);
        blocks_ = blocks;
        ++epoch_;
        claim_.store(pack(epoch_, blocks, 0), std::memory_order_release);
        published_.store(epoch_, std::memory_order_release);
        published_.notify_all();
        work_on(epoch_);
        const auto spin_until = clock::now() + spin_time;
        for (;;) {
            int done = finished_.load(std::memory_order_acquire);
            if (done == blocks) break;
            if (clock::now() < spin_until)
                pause_a_while();
            else
                finished_.wait(done, std::memory_order_acquire);
        }
    }

    // Runs in each helper thread until stop().
    void help() {
        uint32_t seen = 0;
        for (;;) {
            uint32_t now = published_.load(std::memory_order_acquire);
            const auto spin_until = clock::now() + spin_time;
            while (now == seen && clock::now() < spin_until) {
                pause_a_while();
                now = published_.load(std::memory_order_acquire);
            }
            if (now == seen) {
                published_.wait(seen, std::memory_order_acquire);
                continue;
            }
            if (now == stop_epoch) return;
            seen = now;
            work_on(now);
        }
    }

    void stop() {
        published_.store(stop_epoch, std::memory_order_release);
        published_.notify_all();
    }

   private:
    static constexpr uint32_t stop_epoch = ~uint32_t{0};
    static constexpr int block_bits = 22;
    static constexpr uint64_t block_mask = (uint64_t{1} << block_bits) - 1;

    static uint64_t pack(uint32_t epoch, int blocks, int next) {
        return (static_cast<uint64_t>(epoch & 0xFFFFF) << (2 * block_bits)) |
               (static_cast<uint64_t>(blocks) << block_bits) | static_cast<uint64_t>(next);
    }

    void work_on(uint32_t epoch) {
        for (;;) {
            uint64_t c = claim_.load(std::memory_order_acquire);
            int next;
            do {
                if ((c >> (2 * block_bits)) != (epoch & 0xFFFFF)) return;
                next = static_cast<int>(c & block_mask);
                if (next >= static_cast<int>((c >> block_bits) & block_mask)) return;
            } while (!claim_.compare_exchange_weak(c, c + 1, std::memory_order_acq_rel));
            // The block is ours and unfinished, so the phase cannot end
            // before we are done with it: its work function is still current.
            call_(work_, next);
            if (finished_.fetch_add(1, std::memory_order_acq_rel) + 1 == blocks_) finished_.notify_all();
        }
    }

    // Phases follow each other within a few milliseconds, and waking a
    // blocked thread can take about as long on virtual machines, so waiters
    // spin for a while before they block.
    using clock = std::chrono::steady_clock;
    static constexpr auto spin_time = std::chrono::milliseconds(2);

    static void pause_a_while() {
        for (int i = 0; i < 32; ++i) {
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#else
            std::this_thread::yield();
#endif
        }
    }

    std::atomic<uint64_t> claim_{0};
    std::atomic<uint32_t> published_{0};
    std::atomic<int> finished_{0};
    uint32_t epoch_ = 0;
    int blocks_ = 0;
    void *work_ = nullptr;
    void (*call_)(void *, int) = nullptr;
};

// ---- Fixed-step fills --------------------------------------------------------

constexpr int fixed_block = 1 << 16;

template <uint64_t Steps, typename Draw>
void fill_fixed(double *out, int n, int threads, uint64_t *seed, Draw draw) {
    if (n < 1) return;
    const int blocks = (n - 1) / fixed_block + 1;
    const int workers = std::min(resolve_threads(threads), blocks);
    if (workers == 1) {
        for (int i = 0; i < n; ++i) out[i] = draw(seed);
        return;
    }
    const uint64_t start = *seed;
    std::atomic<int> next{0};
    run_workers(workers, [](int) {}, [&](int) {
        for (int b; (b = next.fetch_add(1, std::memory_order_relaxed)) < blocks;) {
            const int lo = b * fixed_block, hi = std::min(n, lo + fixed_block);
            uint64_t s = jumped(start, Steps * static_cast<uint64_t>(lo));
            for (int i = lo; i < hi; ++i) out[i] = draw(&s);
        }
    });
    *seed = jumped(start, Steps * static_cast<uint64_t>(n));
}

// ---- Gamma-family fills --------------------------------------------------------

// The draw being built: a gamma draw of the first shape, or a ratio whose
// first gamma (pending) is known and whose second is looked for.
struct walk_state {
    int phase;       // 0: looking for the first shape; 1: for the second
    double pending;  // the first gamma of a ratio, in phase 1
};

struct walk_result {
    int completed;     // draws finished in this stretch
    int consumed;      // candidates used; at a thrown one, its index
    bool thrown;       // stopped at a candidate with v <= 0
    bool own_pending;  // end.pending was set inside this stretch
    walk_state end;
};

constexpr uint8_t accepted_bit(int shape) { return static_cast<uint8_t>(1u << (2 * shape)); }
constexpr uint8_t thrown_bit(int shape) { return static_cast<uint8_t>(2u << (2 * shape)); }

// One gamma draw (shapes == 1) or the ratio of two (shapes == 2), both
// shapes >= 1.
struct gamma_plan {
    int shapes;
    core::gamma_shape g[2];
};

// Candidates of one block: accept or throw flags per shape, and the value
// each shape would take.
struct candidate_block {
    std::vector<uint8_t> flags;
    std::vector<double> value[2];
};

void evaluate(const gamma_plan &plan, uint64_t s, int count, candidate_block &blk) {
    for (int j = 0; j < count; ++j) {
        double x = core::unit_normal(&s);
        double u = core::unit_uniform(&s);
        uint8_t f = 0;
        for (int k = 0; k < plan.shapes; ++k) {
            double v = core::gamma_v(plan.g[k], x);
            if (v <= 0.0)
                f |= thrown_bit(k);
            else if (core::gamma_accepts(plan.g[k], x, v, u, &blk.value[k][static_cast<size_t>(j)]))
                f |= accepted_bit(k);
        }
        blk.flags[static_cast<size_t>(j)] = f;
    }
}

// Walks candidates [0, count) from `st`, finishing at most `limit` draws, and
// writes them to out when out is not null.
walk_result walk(const gamma_plan &plan, const candidate_block &blk, int count, walk_state st, int limit,
                 double *out) {
    walk_result r{0, count, false, false, st};
    for (int j = 0; j < count; ++j) {
        const size_t i = static_cast<size_t>(j);
        const uint8_t f = blk.flags[i];
        const int k = r.end.phase;
        if (f & thrown_bit(k)) {
            r.consumed = j;
            r.thrown = true;
            return r;
        }
        if (!(f & accepted_bit(k))) continue;
        if (plan.shapes == 1) {
            if (out) out[r.completed] = blk.value[0][i];
            ++r.completed;
        } else if (k == 0) {
            r.end = {1, blk.value[0][i]};
            r.own_pending = true;
            continue;
        } else {
            if (out) out[r.completed] = core::ratio(r.end.pending, blk.value[1][i]);
            ++r.completed;
            r.end.phase = 0;
        }
        if (r.completed == limit) {
            r.consumed = j + 1;
            return r;
        }
    }
    return r;
}

// The likelihood that a candidate of this shape has v <= 0, that is a normal
// below -1/c.  Zero when no normal the generator can give gets there: its
// magnitude never exceeds sqrt(-2 ln 2^-64).
double thrown_rate(const core::gamma_shape &g) {
    const double largest_normal = std::sqrt(std::log(0x1p-64) * -2.0);
    if (g.c * largest_normal < 1.0) return 0.0;
    return 0.5 * std::erfc(1.0 / (g.c * std::sqrt(2.0)));
}

constexpr int max_block = 4096;  // candidates per block
constexpr int min_block = 512;
constexpr int blocks_per_worker = 4;

// The state of a fill between chunks, and the chunk being worked on.
struct gamma_job {
    const gamma_plan &plan;
    double *out;
    int n;
    int workers;
    double thrown_per_candidate;

    uint64_t base = 0;  // the stream position of the chunk's first candidate
    walk_state st{0, 0.0};
    int done = 0;
    bool finished = false;

    int blocks = 0, block_len = 0;
    std::vector<candidate_block> cand;
    std::vector<walk_result> summary[2];  // per block, per starting phase
    std::vector<walk_state> start;        // per block, once chained
    std::vector<int> offset, limit;       // per block: where its draws go, how many at most
    std::vector<walk_result> written;     // per block, from the write pass
    int live_blocks = 0;                  // blocks whose draws count

    gamma_job(const gamma_plan &p, double *o, int count, int w, double rate)
        : plan(p), out(o), n(count), workers(w), thrown_per_candidate(rate) {
        const size_t most = static_cast<size_t>(w) * blocks_per_worker;
        cand.resize(most);
        for (auto &c : cand) {
            c.flags.resize(max_block);
            for (int k = 0; k < p.shapes; ++k) c.value[k].resize(max_block);
        }
        for (auto &s : summary) s.resize(most);
        start.resize(most);
        offset.resize(most);
        limit.resize(most);
        written.resize(most);
    }

    // Sizes the next chunk to the draws still missing (with a margin), and
    // to the stretch that candidates with v <= 0 are likely to leave intact.
    void lay_out_chunk() {
        const double remaining = static_cast<double>(n - done);
        double wanted = remaining * plan.shapes * 1.1 + 64.0;
        if (thrown_per_candidate > 0.0) wanted = std::min(wanted, 0.25 / thrown_per_candidate);
        const int most = workers * blocks_per_worker;
        block_len = static_cast<int>(std::clamp(std::ceil(wanted / most), double{min_block}, double{max_block}));
        blocks = static_cast<int>(std::clamp(std::ceil(wanted / block_len), 1.0, static_cast<double>(most)));
    }

    // Serial: links the blocks' summaries in order.
    void chain() {
        walk_state s = st;
        int at = done;
        live_blocks = 0;
        for (int b = 0; b < blocks; ++b) {
            start[static_cast<size_t>(b)] = s;
            offset[static_cast<size_t>(b)] = at;
            limit[static_cast<size_t>(b)] = n - at;
            live_blocks = b + 1;
            const walk_result &r = summary[s.phase][static_cast<size_t>(b)];
            if (r.completed >= n - at || r.thrown) break;
            at += r.completed;
            s = {r.end.phase, r.own_pending ? r.end.pending : s.pending};
        }
    }

    // Serial: after the write pass, moves to the next chunk or finishes.
    void advance(uint64_t *seed) {
        const int last = live_blocks - 1;
        const walk_result &r = written[static_cast<size_t>(last)];
        const walk_state &s = start[static_cast<size_t>(last)];
        done = offset[static_cast<size_t>(last)] + r.completed;
        const uint64_t position = 3 * (static_cast<uint64_t>(last) * static_cast<uint64_t>(block_len) +
                                       static_cast<uint64_t>(r.consumed));
        walk_state end = {r.end.phase, r.own_pending ? r.end.pending : s.pending};
        if (done == n) {
            *seed = jumped(base, position);
            finished = true;
        } else if (r.thrown) {
            // The thrown candidate used two steps; the next one starts there.
            base = jumped(base, position + 2);
            st = end;
        } else {
            base = jumped(base, 3 * static_cast<uint64_t>(blocks) * static_cast<uint64_t>(block_len));
            st = end;
        }
        if (!finished) lay_out_chunk();
    }

    void evaluate_and_summarise(int b) {
        const size_t i = static_cast<size_t>(b);
        const uint64_t from = 3 * static_cast<uint64_t>(b) * static_cast<uint64_t>(block_len);
        evaluate(plan, jumped(base, from), block_len, cand[i]);
        for (int phase = 0; phase < plan.shapes; ++phase)
            summary[phase][i] = walk(plan, cand[i], block_len, {phase, 0.0}, INT_MAX, nullptr);
    }

    void write(int b) {
        const size_t i = static_cast<size_t>(b);
        written[i] = walk(plan, cand[i], block_len, start[i], limit[i], out + offset[i]);
    }
};

void fill_gamma_parallel(const gamma_plan &plan, double *out, int n, int workers, double rate,
                         uint64_t *seed) {
    gamma_job job(plan, out, n, workers, rate);
    job.base = *seed;

    // Several blocks per participant, handed out in turn: threads that run
    // slower (or wake late) simply take fewer blocks.
    crew helpers;
    auto prepare = [&](int count) {
        job.workers = count;
        job.lay_out_chunk();
    };
    auto evaluate_block = [&job](int b) { job.evaluate_and_summarise(b); };
    auto write_block = [&job](int b) { job.write(b); };
    run_workers(workers, prepare, [&](int index) {
        if (index != 0) return helpers.help();
        while (!job.finished) {
            helpers.run_phase(job.blocks, evaluate_block);
            job.chain();
            helpers.run_phase(job.live_blocks, write_block);
            job.advance(seed);
        }
        helpers.stop();
    });
}

// Parallel when every shape is >= 1 and the stretches between thrown
// candidates are long enough to share out; otherwise one draw after another.
template <typename Draw>
void fill_gamma_family(const gamma_plan &plan, bool shapes_allow, double *out, int n, int threads,
                       uint64_t *seed, Draw draw) {
    if (n < 1) return;
    int workers = std::min(resolve_threads(threads), (n - 1) / 4096 + 1);
    double rate = 0.0;
    if (shapes_allow) {
        for (int k = 0; k < plan.shapes; ++k) rate += thrown_rate(plan.g[k]);
        // Each chunk should fit in a stretch free of thrown candidates.
        // A chunk should fit in a stretch free of thrown candidates, and
        // still give every participant a block worth a barrier.
        if (rate > 0.0) workers = std::min(workers, static_cast<int>(std::min(0.25 / rate / (min_block * blocks_per_worker), 1024.0)));
    }
    if (!shapes_allow || workers < 2) {
        for (int i = 0; i < n; ++i) out[i] = draw(seed);
        return;
    }
    fill_gamma_parallel(plan, out, n, workers, rate, seed);
}

void fill_ratio(double a, double b, double *out, int n, int threads, uint64_t *seed) {
    const bool parallel = a >= 1.0 && b >= 1.0;
    gamma_plan plan{2, {}};
    if (parallel) plan.g[0] = core::gamma_setup(a), plan.g[1] = core::gamma_setup(b);
    fill_gamma_family(plan, parallel, out, n, threads, seed,
                      [a, b](uint64_t *s) { return core::beta_draw(a, b, s); });
}

}  // namespace

extern "C" {

void sample_jump(uint64_t steps, uint64_t *seed) { *seed = jumped(*seed, steps); }

void sample_fill_unit_uniform(double *out, int n, int threads, uint64_t *seed) {
    fill_fixed<1>(out, n, threads, seed, [](uint64_t *s) { return core::unit_uniform(s); });
}

void sample_fill_uniform(double start, double end, double *out, int n, int threads, uint64_t *seed) {
    fill_fixed<1>(out, n, threads, seed, [=](uint64_t *s) { return core::uniform_draw(start, end, s); });
}

void sample_fill_unit_normal(double *out, int n, int threads, uint64_t *seed) {
    fill_fixed<2>(out, n, threads, seed, [](uint64_t *s) { return core::unit_normal(s); });
}

void sample_fill_normal(double mean, double sigma, double *out, int n, int threads, uint64_t *seed) {
    fill_fixed<2>(out, n, threads, seed, [=](uint64_t *s) { return core::normal_draw(mean, sigma, s); });
}

void sample_fill_lognormal(double logmean, double logsigma, double *out, int n, int threads, uint64_t *seed) {
    fill_fixed<2>(out, n, threads, seed,
                  [=](uint64_t *s) { return core::lognormal_draw(logmean, logsigma, s); });
}

void sample_fill_normal_from_90_ci(double low, double high, double *out, int n, int threads, uint64_t *seed) {
    fill_fixed<2>(out, n, threads, seed, [=](uint64_t *s) { return core::ci90_draw(low, high, s); });
}

void sample_fill_to(double low, double high, double *out, int n, int threads, uint64_t *seed) {
    fill_fixed<2>(out, n, threads, seed, [=](uint64_t *s) { return core::to_draw(low, high, s); });
}

void sample_fill_gamma(double alpha, double *out, int n, int threads, uint64_t *seed) {
    const bool parallel = alpha >= 1.0;
    gamma_plan plan{1, {}};
    if (parallel) plan.g[0] = core::gamma_setup(alpha);
    fill_gamma_family(plan, parallel, out, n, threads, seed,
                      [alpha](uint64_t *s) { return core::gamma_draw(alpha, s); });
}

void sample_fill_beta(double a, double b, double *out, int n, int threads, uint64_t *seed) {
    fill_ratio(a, b, out, n, threads, seed);
}

void sample_fill_laplace(double successes, double failures, double *out, int n, int threads, uint64_t *seed) {
    fill_ratio(core::laplace_first_shape(successes), core::laplace_second_shape(failures), out, n, threads,
               seed);
}

}  // extern "C"

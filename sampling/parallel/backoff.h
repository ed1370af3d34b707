// backoff.h - waiting for another thread: spin briefly, then yield, then
// block.
//
// Internal.  The library's waits (a gamma block being evaluated, the last
// helpers of a call finishing) last a fraction of a millisecond, and waking
// a blocked thread can take longer than that on virtual machines.  So a
// waiter first spins for 50 us, then yields the CPU for up to 2 ms (the
// thread it waits for may need that CPU, when threads outnumber CPUs), and
// only after that blocks.
#ifndef SAMPLING_BACKOFF_H
#define SAMPLING_BACKOFF_H

#include <chrono>
#include <thread>

namespace sampling::detail {

class backoff {
   public:
    // One more round of waiting; false once it is time to block.
    bool keep_spinning() {
        const auto waited = clock::now() - start_;
        if (waited < spin_time)
            pause_a_while();
        else if (waited < yield_time)
            std::this_thread::yield();
        else
            return false;
        return true;
    }

    // Whether the wait is still in its first stretch, spinning.
    bool spinning() const { return clock::now() - start_ < spin_time; }

    // For waits that cannot block: spin, then yield for as long as it takes.
    void pause() {
        if (!keep_spinning()) std::this_thread::yield();
    }

   private:
    using clock = std::chrono::steady_clock;
    static constexpr auto spin_time = std::chrono::microseconds(50);
    static constexpr auto yield_time = std::chrono::milliseconds(2);

    static void pause_a_while() {
        for (int i = 0; i < 32; ++i) {
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#else
            std::this_thread::yield();
#endif
        }
    }

    const clock::time_point start_ = clock::now();
};

}  // namespace sampling::detail

#endif

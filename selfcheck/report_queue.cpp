// report_queue.cpp - two worker threads running the report's jobs in order.
#include "selfcheck/report_queue.h"

#include <system_error>
#include <utility>

namespace {

// A thread running `work`, or none when it cannot be started (out of
// threads or memory).
template <typename Work>
std::thread started(Work work) {
    try {
        return std::thread(work);
    } catch (const std::system_error &) {
        // An empty thread is not joinable, which is how the queue later tells a worker that runs
        // from one that does not.
        return std::thread();
    }
}

void run(const std::function<void()> &part) {
    if (part) part();
}

}  // namespace

report_queue::report_queue(bool background) {
    if (!background) return;
    first_worker_ = started([this] { first_stage(); });
    if (!first_worker_.joinable()) return;
    second_worker_ = started([this] { second_stage(); });
    // The first worker already runs and reads relay_ under this mutex; no job can be posted before
    // the constructor returns, so it is settled before the first one.
    std::lock_guard lock(mutex_);
    relay_ = second_worker_.joinable();
}

report_queue::~report_queue() { finish(); }

void report_queue::post(std::function<void()> first, std::function<void()> second, bool holds_array) {
    if (!first_worker_.joinable()) {
        run(first);
        run(second);
        return;
    }
    std::unique_lock lock(mutex_);
    if (holds_array) {
        // The count drops only after a job's second stage, so with two array jobs in the queue a
        // third post blocks here until one has finished both stages.
        changed_.wait(lock, [this] { return array_jobs_ < most_array_jobs; });
        ++array_jobs_;
    }
    firsts_.push_back({std::move(first), std::move(second), holds_array});
    // Both workers and the posting thread wait on this one condition variable, so notify_one could
    // wake the wrong one.
    changed_.notify_all();
}

bool report_queue::wait_for_an_array() {
    std::unique_lock lock(mutex_);
    const int held = array_jobs_;
    if (held == 0) return false;
    // Relies on no other thread posting array jobs meanwhile: with 2 held it returns once the
    // count is 1.
    changed_.wait(lock, [this, held] { return array_jobs_ < held; });
    return true;
}

void report_queue::finish() {
    // Joined threads are no longer joinable, so a second call, such as the destructor's, ends
    // here.
    if (!first_worker_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        changed_.notify_all();
    }
    // The first worker may still add to seconds_ until it ends; setting firsts_done_ before this
    // join could let the second worker leave with jobs unrun.
    first_worker_.join();
    if (!second_worker_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        firsts_done_ = true;
        changed_.notify_all();
    }
    second_worker_.join();
}

// The second stage of a job, and the array's place freed.  Called unlocked.
void report_queue::run_second(entry &j) {
    // Runs before the count drops, so a waiter woken by it finds the array's job complete.
    run(j.second);
    std::lock_guard lock(mutex_);
    if (j.holds_array) --array_jobs_;
    changed_.notify_all();
}

void report_queue::first_stage() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || !firsts_.empty(); });
        if (firsts_.empty()) return;  // stopping, and nothing left
        entry j = std::move(firsts_.front());
        firsts_.pop_front();
        const bool relay = relay_;
        lock.unlock();
        run(j.first);
        if (!relay) {
            run_second(j);
            lock.lock();
            continue;
        }
        lock.lock();
        seconds_.push_back(std::move(j));
        changed_.notify_all();
    }
}

void report_queue::second_stage() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return firsts_done_ || !seconds_.empty(); });
        if (seconds_.empty()) return;  // the first stage has ended, and nothing left
        entry j = std::move(seconds_.front());
        seconds_.pop_front();
        lock.unlock();
        run_second(j);
        lock.lock();
    }
}

// report_queue.cpp - one worker thread running the report's jobs in order.
#include "selfcheck/report_queue.h"

#include <system_error>
#include <utility>

report_queue::report_queue(bool background) {
    if (!background) return;
    try {
        worker_ = std::thread(&report_queue::work, this);
    } catch (const std::system_error &) {
        // No second thread (out of threads or memory): jobs run at once.
    }
}

report_queue::~report_queue() { finish(); }

void report_queue::post(std::function<void()> job, bool holds_array) {
    if (!worker_.joinable()) return job();
    std::unique_lock lock(mutex_);
    if (holds_array) {
        changed_.wait(lock, [this] { return !array_job_pending_; });
        array_job_pending_ = true;
        job = [inner = std::move(job), this] {
            inner();
            std::lock_guard done(mutex_);
            array_job_pending_ = false;
        };
    }
    jobs_.push_back(std::move(job));
    changed_.notify_all();
}

void report_queue::finish() {
    if (!worker_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        changed_.notify_all();
    }
    worker_.join();
}

void report_queue::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty()) return;  // stopping, and nothing left
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        lock.unlock();
        job();
        lock.lock();
        changed_.notify_all();
    }
}

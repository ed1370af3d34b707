// report_queue.h - the report's jobs, run in order on a second thread.
//
// A check's statistics (two passes over its array) are computed while the
// next check's array is drawn: the main thread posts each heading and each
// filled array as a job and goes on with the next draws, and one worker
// thread runs the jobs in the order they were posted, so the report's lines
// come out exactly as if everything ran in turn.  At most one array job is
// waiting or running at a time: the main thread then holds at most one more
// array, the one it is filling.
#ifndef SELFCHECK_REPORT_QUEUE_H
#define SELFCHECK_REPORT_QUEUE_H

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class report_queue {
   public:
    // Starts the worker when `background` is set; without one (not asked
    // for, or it cannot be started) every job runs at once on the posting
    // thread instead.
    explicit report_queue(bool background);
    ~report_queue();  // finish()

    report_queue(const report_queue &) = delete;
    report_queue &operator=(const report_queue &) = delete;

    // Queues a job.  A job that holds an array first waits until the
    // previous array job has run.
    void post(std::function<void()> job, bool holds_array);

    // Runs every job still queued and stops the worker.
    void finish();

   private:
    void work();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> jobs_;
    bool array_job_pending_ = false;  // an array job is queued or running
    bool stopping_ = false;
    std::thread worker_;
};

#endif

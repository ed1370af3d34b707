// report_queue.h - the report's jobs, run in order on two more threads.
//
// A check's statistics are two passes over its array, each a chain of
// additions that no second thread can share: the mean, then the squared
// deviations about it.  The main thread posts each heading and each filled
// array as a job in two stages and goes on with the next draws; one worker
// runs the jobs' first stages (the mean) in the order they were posted, a
// second worker their second stages (the deviations and the printing), each
// after its own first stage, in the same order.  So the report's lines come
// out exactly as if everything ran in turn, while a check's deviations, the
// next check's mean and the draws of the one after run at once.  At most two
// array jobs are waiting or running at a time: the main thread then holds at
// most one more array, the one it is filling.
#ifndef SELFCHECK_REPORT_QUEUE_H
#define SELFCHECK_REPORT_QUEUE_H

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

class report_queue {
   public:
    // Starts the workers when `background` is set; with only one of them
    // it runs both stages of each job, and without any (not asked for, or
    // no thread can be started) every job runs at once on the posting
    // thread instead.
    explicit report_queue(bool background);
    ~report_queue();  // finish()

    report_queue(const report_queue &) = delete;
    report_queue &operator=(const report_queue &) = delete;

    // Array jobs waiting or running at most, one a stage.
    static constexpr int most_array_jobs = 2;

    // Queues a job: `first`, then `second` (either may be empty).  A job
    // that holds an array first waits while most_array_jobs others are
    // still waiting or running.
    void post(std::function<void()> first, std::function<void()> second, bool holds_array);
    // A job of one stage: it runs in order with the second stages.
    void post(std::function<void()> job, bool holds_array) { post(nullptr, std::move(job), holds_array); }

    // Waits until one of the array jobs waiting or running has run, so
    // that its array is freed; false at once when there is none.
    bool wait_for_an_array();

    // Runs every job still queued and stops the workers.
    void finish();

   private:
    struct entry {
        std::function<void()> first, second;
        bool holds_array;
    };

    void run_second(entry &j);
    void first_stage();
    void second_stage();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<entry> firsts_;   // waiting for the first worker
    std::deque<entry> seconds_;  // first stage done, waiting for the second worker
    int array_jobs_ = 0;         // array jobs queued or running, either stage
    bool stopping_ = false;      // no more posts: the first worker ends when idle
    bool firsts_done_ = false;   // the first worker has ended: so does the second, when idle
    bool relay_ = false;         // the second worker runs: the first hands its jobs on
    std::thread first_worker_, second_worker_;
};

#endif

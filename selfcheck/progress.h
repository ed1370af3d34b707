// The self-test's progress line: one status line on standard error, redrawn
// in place, when standard error is a terminal; nothing at all otherwise.
#ifndef SELFCHECK_PROGRESS_H
#define SELFCHECK_PROGRESS_H

#include <chrono>
#include <cstdio>
#include <string>

class progress_line {
   public:
    // Draws only when `stream` is a terminal.
    explicit progress_line(std::FILE *stream);

    // Group `index` (0-based) of `groups`, with its heading, has started.
    void group_started(int index, int groups, const char *heading);
    void check_done();
    // Part of a check's values drawn: redraws the line at most every 0.1 s.
    void piece_done();
    // Whether the line is drawn at all.
    bool on() const { return on_; }

    // Clears the status line and prints the summary in its place.
    void finish(long lines, long not_passed, int threads);

   private:
    void draw();
    double elapsed() const;

    std::FILE *stream_;
    bool on_;
    std::chrono::steady_clock::time_point start_;
    int group_ = -1, groups_ = 0, checks_ = 0;
    double group_start_ = 0.0, drawn_at_ = 0.0;
    std::string heading_;
};

// "m:ss" (or "h:mm:ss") for a number of seconds.
std::string clock_text(double seconds);

#endif

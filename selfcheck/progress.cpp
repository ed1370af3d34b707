// The progress line, and the estimate of the time left.
#include "selfcheck/progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cmath>

namespace {

// Each group's rough share of a whole run's time, measured on a run on
// every core (the beta groups and the ten-million normal-family checks
// dominate).  The estimate of the time left scales the elapsed time by the
// shares still to come.
constexpr double group_share[] = {0.003, 0.012, 0.012, 0.002, 0.09, 0.11, 0.11, 0.09, 0.09, 0.25, 0.231};
constexpr int known_groups = sizeof group_share / sizeof group_share[0];

double share_before(int group) {
    double s = 0.0;
    for (int g = 0; g < group && g < known_groups; ++g) s += group_share[g];
    return s;
}

int terminal_columns(std::FILE *stream) {
    winsize w{};
    if (ioctl(fileno(stream), TIOCGWINSZ, &w) == 0 && w.ws_col > 0) return w.ws_col;
    return 80;
}

}  // namespace

std::string clock_text(double seconds) {
    const long s = std::lround(seconds < 0 ? 0 : seconds);
    char text[32];
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    return text;
}

progress_line::progress_line(std::FILE *stream)
    : stream_(stream), on_(isatty(fileno(stream)) == 1), start_(std::chrono::steady_clock::now()) {}

double progress_line::elapsed() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void progress_line::group_started(int index, int groups, const char *heading) {
    group_ = index;
    groups_ = groups;
    heading_ = heading;
    group_start_ = elapsed();
    draw();
}

void progress_line::check_done() {
    ++checks_;
    draw();
}

void progress_line::piece_done() {
    if (on_ && elapsed() - drawn_at_ >= 0.1) draw();
}

void progress_line::draw() {
    if (!on_) return;
    const double now = elapsed();
    drawn_at_ = now;
    // The share done so far: the finished groups', and of the current one
    // the part its own elapsed time suggests, at most all of it.
    double left = -1.0;
    if (group_ >= 0 && group_ < known_groups) {
        const double done = share_before(group_);
        if (done > 0.0) {
            const double rate = done / group_start_;  // share per second so far
            const double current = std::fmin(group_share[group_], (now - group_start_) * rate);
            left = (1.0 - done - current) / rate;
        }
    }
    std::string line = "selfcheck [" + std::to_string(group_ + 1) + "/" + std::to_string(groups_) + "] " +
                       heading_ + ": " + std::to_string(checks_) + " checks done, " + clock_text(now) +
                       " elapsed";
    if (left >= 0.0) line += ", about " + clock_text(left) + " left";
    const size_t width = static_cast<size_t>(terminal_columns(stream_) - 1);
    if (line.size() > width) {
        line.resize(width);
        // Never leave half of a UTF-8 character (the headings have dashes).
        while (!line.empty() && (static_cast<unsigned char>(line.back()) & 0xC0) == 0x80) line.pop_back();
        if (!line.empty() && static_cast<unsigned char>(line.back()) >= 0xC0) line.pop_back();
    }
    std::fprintf(stream_, "\r\033[K%s", line.c_str());
    std::fflush(stream_);
}

void progress_line::finish(long lines, long not_passed, int threads) {
    if (!on_) return;
    std::fprintf(stream_, "\r\033[Kselfcheck: %ld lines, %ld NOT passed, %.1f s, %d thread%s\n", lines,
                 not_passed, elapsed(), threads, threads == 1 ? "" : "s");
    std::fflush(stream_);
}

// The self-test's command line: --threads N and --help, nothing else.
#include "selfcheck/options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

// Turns the argument vector into an options value or a one-line complaint, and holds the text
// shown for help and errors. parse_options walks the arguments left to right and stops at the
// first bad one, so *out may already hold earlier settings; a repeated --threads replaces the one
// before. thread_count checks the number and writes its result only on success.
const char usage_text[] =
    "usage: selfcheck [--threads N]\n"
    "\n"
    "Runs the statistical self-test of the sampling library from the seed 1000\n"
    "and prints the report on standard output; the exit status is 0 whatever\n"
    "the verdicts, 1 when the run could not obtain its memory.\n"
    "\n"
    "  --threads N  draw with N threads (N >= 1; default: every CPU this process\n"
    "               may use); the report is the same bytes for every N\n"
    "  -h, --help   print this text and exit\n"
    "\n"
    "When standard error is a terminal, a progress line is shown there and a\n"
    "summary replaces it at the end.\n";

namespace {

// A thread count from 1 to 1024 written as a plain decimal number.
bool thread_count(const char *text, int *threads) {
    // strtol would skip leading blanks and accept a sign, so "+7", " 7" and the empty text of
    // "--threads=" are refused here.
    if (text[0] < '0' || text[0] > '9') return false;
    errno = 0;
    char *end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || v < 1 || v > 1024) return false;
    *threads = static_cast<int>(v);
    return true;
}

}  // namespace

std::string parse_options(int argc, const char *const *argv, options *out) {
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            out->help = true;
        } else if (std::strcmp(arg, "--threads") == 0 || std::strncmp(arg, "--threads=", 10) == 0) {
            // Index 9 is the character just after "--threads": '=' in "--threads=8", leaving "8",
            // or the terminating null, when ++i consumes the next argument.
            const char *value = arg[9] == '=' ? arg + 10 : (i + 1 < argc ? argv[++i] : nullptr);
            if (value == nullptr) return "--threads needs a value";
            if (!thread_count(value, &out->threads))
                return std::string("--threads takes a whole number from 1 to 1024, not '") + value + "'";
        } else {
            return std::string("unknown option '") + arg + "'";
        }
    }
    return "";
}

// The self-test's command line.
#ifndef SELFCHECK_OPTIONS_H
#define SELFCHECK_OPTIONS_H

#include <string>

struct options {
    int threads = 0;    // 0: every CPU the process may use
    bool help = false;  // --help or -h: print the usage and run nothing
};

// Reads argv[1..argc-1] into *out.  Returns an empty string, or the one-line
// reason the command line is wrong.
std::string parse_options(int argc, const char *const *argv, options *out);

// The usage text, for --help (on standard output) and errors (on stderr).
extern const char usage_text[];

#endif

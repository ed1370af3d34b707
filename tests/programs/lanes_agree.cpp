// Every lane path this build and this CPU have against the single draws,
// without GoogleTest: CI runs it on the builds for other machines.  Prints
// the paths it checked, or the first difference and exits with 1.
#include <cstdio>

#include "lane_cases.h"

int main() {
    const std::string m = lane_cases::first_mismatch();
    if (!m.empty()) {
        std::printf("lanes differ from the single draws: %s\n", m.c_str());
        return 1;
    }
    std::printf("lanes agree with the single draws on:");
    for (auto p : lane_cases::available_paths()) std::printf(" %s", sampling::detail::lane_path_name(p));
    std::printf("\n");
    return 0;
}

// The status codes' names and reasons: every code of status.h by its macro's
// name, a reason of its own, and a value that is no code told apart.
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>

#include "sampling/sampling.h"

namespace {

// The # operator takes the argument as spelled, before expansion, so a row holds the code's number
// beside its macro name. Wrapping this in another macro would expand the code first and lose the
// name.
#define STATUS_ROW(code) {code, #code}

TEST(Status, EveryCodeHasItsNameAndAReason) {
    const struct {
        int code;
        const char *name;
    } codes[] = {
        STATUS_ROW(SAMPLING_OK),
        STATUS_ROW(SAMPLING_ERROR_NULL),
        STATUS_ROW(SAMPLING_ERROR_COUNT),
        STATUS_ROW(SAMPLING_ERROR_RANGE),
        STATUS_ROW(SAMPLING_ERROR_BOUNDS),
        STATUS_ROW(SAMPLING_ERROR_RANKS_DISAGREE),
        STATUS_ROW(SAMPLING_ERROR_RESOURCES),
        STATUS_ROW(SAMPLING_ERROR_LABEL),
        STATUS_ROW(SAMPLING_ERROR_TOO_FEW),
        STATUS_ROW(SAMPLING_ERROR_NAN),
        STATUS_ROW(SAMPLING_NOT_PRECISE),
        STATUS_ROW(SAMPLING_STOPPED),
        STATUS_ROW(SAMPLING_ERROR_OVERLAP),
        STATUS_ROW(SAMPLING_ERROR_NOT_POSITIVE_DEFINITE),
        STATUS_ROW(SAMPLING_ERROR_UNSUPPORTED),
    };
    std::set<std::string> reasons;
    for (const auto &c : codes) {
        EXPECT_STREQ(sampling_status_name(c.code), c.name);
        const std::string reason = sampling_status_reason(c.code);
        EXPECT_FALSE(reason.empty()) << c.name;
        // insert reports false in second when the text is already in the set, so two codes with
        // the same reason fail at the later one.
        EXPECT_TRUE(reasons.insert(reason).second) << c.name << " shares its reason";
    }
}

TEST(Status, AValueThatIsNoCode) {
    // A new status code that takes one of these values, such as 15, must be removed from this list
    // and given a row above.
    for (int value : {-1, 15, 1000, INT_MIN, INT_MAX}) {
        EXPECT_STREQ(sampling_status_name(value), "SAMPLING_UNKNOWN_STATUS") << value;
        EXPECT_STREQ(sampling_status_reason(value), "not a status code of this library") << value;
    }
}

}  // namespace

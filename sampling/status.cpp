// status.cpp - the names and reasons of the status codes of status.h: one
// row a code, the table the C callers and the Python package both read.
#include "sampling/status.h"

namespace {

// Turns a status code into text for C callers. Both exported functions search one constant table
// through the same helper, then differ only in the field they return and the fallback string they
// give for a code with no row. Nothing here changes after compilation, so calls may come in any
// order and from several threads at once.
struct status_text {
    int code;
    const char *name, *reason;
};

// Rows are matched by their code field, not by index, so their order is free. A code added to
// status.h without a row here is reported as unknown, and of two rows with one code only the first
// is found.
constexpr status_text statuses[] = {
    {SAMPLING_OK, "SAMPLING_OK", "success"},
    {SAMPLING_ERROR_NULL, "SAMPLING_ERROR_NULL", "a pointer that must not be null is null"},
    {SAMPLING_ERROR_COUNT, "SAMPLING_ERROR_COUNT",
     "a count is negative, or k, bins or an interval's n below 1"},
    {SAMPLING_ERROR_RANGE, "SAMPLING_ERROR_RANGE",
     "past the last stream of a seed, or p or a confidence outside its domain"},
    {SAMPLING_ERROR_BOUNDS, "SAMPLING_ERROR_BOUNDS", "histogram bounds not finite with low < high"},
    {SAMPLING_ERROR_RANKS_DISAGREE, "SAMPLING_ERROR_RANKS_DISAGREE",
     "the MPI ranks were not called with the same arguments"},
    {SAMPLING_ERROR_RESOURCES, "SAMPLING_ERROR_RESOURCES", "memory for the work could not be had"},
    {SAMPLING_ERROR_LABEL, "SAMPLING_ERROR_LABEL", "a model asked for a label past the last, 4095"},
    {SAMPLING_ERROR_TOO_FEW, "SAMPLING_ERROR_TOO_FEW",
     "too few values for a bound: that side is -inf or +inf"},
    {SAMPLING_ERROR_NAN, "SAMPLING_ERROR_NAN", "a NaN in the data, or a mean or spread not finite"},
    {SAMPLING_NOT_PRECISE, "SAMPLING_NOT_PRECISE",
     "the simulations allowed were not enough for the precision"},
    {SAMPLING_STOPPED, "SAMPLING_STOPPED", "the caller's watch stopped the run"},
    {SAMPLING_ERROR_OVERLAP, "SAMPLING_ERROR_OVERLAP", "an output array overlaps an input or another output"},
    {SAMPLING_ERROR_NOT_POSITIVE_DEFINITE, "SAMPLING_ERROR_NOT_POSITIVE_DEFINITE",
     "the normal scores' correlation matrix is not positive definite"},
    {SAMPLING_ERROR_UNSUPPORTED, "SAMPLING_ERROR_UNSUPPORTED",
     "the operation does not take the run's plan or correlation"},
};

// Scans from the first row: 3 stops at the fourth, while -1 matches none and gives null, which
// callers must test before reading a field.
const status_text *text_of(int status) {
    for (const status_text &s : statuses)
        if (s.code == status) return &s;
    return nullptr;
}

}  // namespace

// The result is never null and points to a string literal, so the caller must not free or modify
// it.
extern "C" const char *sampling_status_name(int status) {
    const status_text *s = text_of(status);
    return s != nullptr ? s->name : "SAMPLING_UNKNOWN_STATUS";
}

extern "C" const char *sampling_status_reason(int status) {
    const status_text *s = text_of(status);
    return s != nullptr ? s->reason : "not a status code of this library";
}

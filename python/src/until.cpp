// until.cpp - sampling.until: a NumPy model run until its estimate is
// precise enough, through the library's own loop (sampling/model/until.h),
// so that it checks at the counts sample_model_until checks at, with the
// same stopping rule, and stops where the same model in C stops.
//
// The loop runs with the GIL released, and so does each check: before the
// next range is handed over (a Python model's range cannot run ahead of
// it), on up to `threads` threads.  Each new range of simulations,
// first .. first + n - 1, is handed to the model under the GIL as
// model(simulations(seed, n, first, threads)), and its n outcomes are
// copied into the run's array.  An exception of the model, or a refusal of
// what it returned, ends the loop and is raised again once it has returned.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstring>
#include <exception>
#include <string>

#include "bind.h"
#include "convert.h"
#include "sampling/model/until.h"
#include "sampling/sampling.h"

namespace sampling::python {

namespace {

using doubles = py::array_t<double, py::array::c_style>;

constexpr int model_failed = -1;  // no status of the library: the model's call raised

// What run_python_model needs: the model, the Simulations class and its
// arguments as Python gave them, and what the model raised.
struct python_run {
    py::handle model, simulations, seed, threads;
    std::exception_ptr failure;
};

int run_python_model(void *context, int first, int n, double *out,
                     const sampling::detail::caller_work &work) {
    work.run();  // a mean's check of the outcomes before `first` (a quantile's ranks), on this thread
    if (work.skipped()) return SAMPLING_OK;
    auto *r = static_cast<python_run *>(context);
    py::gil_scoped_acquire locked;
    try {
        const py::object outcomes = r->model(r->simulations(r->seed, n, first, r->threads));
        const doubles a = to_doubles(outcomes, "the model's outcomes");
        if (a.ndim() != 1 || a.size() != n)
            throw py::value_error("until: the model returned an array of shape " +
                                  std::string(py::str(a.attr("shape"))) + ", not (" + std::to_string(n) +
                                  ",)");
        std::memcpy(out + first, a.data(), static_cast<size_t>(n) * sizeof(double));
        return SAMPLING_OK;
    } catch (...) {
        r->failure = std::current_exception();
        return model_failed;
    }
}

bool to_flag(py::handle value, const char *name) {
    if (PyBool_Check(value.ptr()) || py::isinstance(value, py::module_::import("numpy").attr("bool_")))
        return value.cast<bool>();
    throw py::type_error(std::string(name) + " must be a bool, not " +
                         std::string(py::str(py::type::handle_of(value).attr("__name__"))) + ", got " +
                         shown(value));
}

// The target of Precision(half_width, p, confidence, relative): p None
// watches the mean.
sampling::detail::precision_target to_target(py::handle half_width, py::handle p, py::handle confidence,
                                             py::handle relative) {
    const bool mean = p.is_none();
    return {mean ? SAMPLING_WATCH_MEAN : SAMPLING_WATCH_QUANTILE, mean ? 0.0 : to_real(p, "p"),
            to_real(confidence, "confidence"), to_real(half_width, "half_width"),
            to_flag(relative, "relative")};
}

// Raises what sample_model_until would refuse, naming the argument: a
// start outside [1, limit], then the target's field outside its domain.
void check_arguments(const sampling::detail::precision_target &t, int start, int limit) {
    const int status = sampling::detail::check_until(t, start, limit);
    const std::string code = std::string(" (") + sampling_status_name(status) + ")";
    if (status == SAMPLING_ERROR_COUNT)
        throw py::value_error("until: start must be in [1, limit], got " + std::to_string(start) +
                              " with limit " + std::to_string(limit) + code);
    if (status == SAMPLING_OK) return;
    const sampling::detail::target_fault fault = sampling::detail::find_target_fault(t);
    throw py::value_error("until: " + std::string(fault.field) + " must be " + fault.domain + ", got " +
                          std::string(py::repr(py::float_(fault.value))) + code);
}

py::tuple until(py::handle model, py::handle simulations, py::handle seed, py::handle half_width,
                py::handle p, py::handle confidence, py::handle relative, const int_argument &start_in,
                const int_argument &limit_in, const int_argument &threads) {
    to_state(seed, "seed");  // checked, as the threads, before anything runs
    const int check_threads = to_int(threads, "threads");
    const sampling::detail::precision_target t = to_target(half_width, p, confidence, relative);
    const int start = to_int(start_in, "start"), limit = to_count(limit_in, "limit");
    check_arguments(t, start, limit);
    doubles out(limit);  // MemoryError when it cannot be had; pages not run are never touched
    python_run r{model, simulations, seed, threads, nullptr};
    int done = 0, status;
    {
        py::gil_scoped_release unlocked;
        status =
            sampling::detail::run_until(run_python_model, &r, t, start, limit, out.mutable_data(), &done,
                                        check_threads);
    }
    if (r.failure) std::rethrow_exception(r.failure);
    if (status == SAMPLING_ERROR_NAN)
        throw py::value_error("until: the outcomes of the first " + std::to_string(done) + " simulations: " +
                              sampling_status_reason(status) + " (" + sampling_status_name(status) + ")");
    raise_for_status(status, "until");
    out.resize({done});
    return py::make_tuple(out, status == SAMPLING_OK);
}

}  // namespace

void bind_until(py::module_ &m) {
    m.def("until", &until, py::arg("model"), py::arg("simulations"), py::arg("seed"), py::arg("half_width"),
          py::arg("p"), py::arg("confidence"), py::arg("relative"), py::arg("start"), py::arg("limit"),
          py::arg("threads"),
          R"(The run of sample_model_until for model(simulations(seed, n, first, threads)):
(outcomes, met), the outcomes of the simulations run.  p None watches the
mean.  sampling.until is the documented face.)");
}

}  // namespace sampling::python

// pieces.h - a long call of the extension cut into pieces that run without
// the GIL, with Python's signal handlers run between them, so that Ctrl-C
// stops a long fill or draw within about a piece's time instead of at the
// end of one C call.
//
// What is cut must give the same bits in pieces as whole.  The library's
// fills are the loop of single draws and leave the state where the loop
// does, so n draws are the draws of consecutive pieces, each going on from
// the state the last one left; a draw from every state of an Inputs, and
// the label states, are row by row.
#ifndef SAMPLING_PYTHON_PIECES_H
#define SAMPLING_PYTHON_PIECES_H

#include <pybind11/pybind11.h>

#include <algorithm>
#include <chrono>
#include <cstddef>

namespace sampling::python {

namespace py = pybind11;

// The sizes of consecutive pieces, from the time the ones before took.  Each
// aims at `seconds` at the rate of the last: well under the 0.1 s after
// which an interrupt feels ignored, and long enough that taking the GIL and
// waking the threads again between pieces costs nothing next to it.  A draw
// may cost a nanosecond or a millisecond (a discrete draw over a million
// values), so the first piece is small, and each grows at most `growth`-fold
// over the last: the first pieces of a cheap fill are too short for the
// library to wake threads for, and run on the calling thread alone.
class piece_sizes {
   public:
    static constexpr double seconds = 0.02;
    static constexpr size_t first = 64, growth = 64;

    size_t next() const { return size_; }

    void took(size_t done, double elapsed) {
        const double most = static_cast<double>(done * growth);
        const double at_rate = elapsed > 0.0 ? static_cast<double>(done) * (seconds / elapsed) : most;
        size_ = static_cast<size_t>(std::clamp(at_rate, 1.0, most));
    }

   private:
    size_t size_ = first;
};

// work(lo, hi) without the GIL for consecutive pieces [lo, hi) that cover
// [0, n) in order.  After each piece the GIL is taken back and Python's
// signal handlers run; when one raises (SIGINT's KeyboardInterrupt), that
// exception is thrown as error_already_set, the pieces before it done and
// the rest not started: the caller then reports nothing as done, dropping
// or undoing what the pieces changed.  Called with the GIL held.
template <typename Work>
void in_pieces(size_t n, const Work &work) {
    using clock = std::chrono::steady_clock;
    piece_sizes sizes;
    for (size_t lo = 0; lo < n;) {
        const size_t hi = lo + std::min(n - lo, sizes.next());
        {
            py::gil_scoped_release unlocked;
            const clock::time_point start = clock::now();
            work(lo, hi);
            sizes.took(hi - lo, std::chrono::duration<double>(clock::now() - start).count());
        }
        lo = hi;
        if (PyErr_CheckSignals() != 0) throw py::error_already_set();
    }
}

}  // namespace sampling::python

#endif

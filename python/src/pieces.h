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

#include "sampling/parallel/cpus.h"

namespace sampling::python {

namespace py = pybind11;

// The sizes of consecutive pieces, from the time the ones before took.  Each
// aims at `seconds` at the rate of the last: well under the 0.1 s after
// which an interrupt feels ignored, and long enough that taking the GIL and
// waking the threads again (about 0.4 ms on 15 threads) costs little next
// to it.  Each grows at most `growth`-fold over the last, so that a piece
// too short to time fairly does not make the next one huge.
class piece_sizes {
   public:
    static constexpr double seconds = 0.02;
    static constexpr size_t growth = 64;
    // The first piece when a draw's cost is not known: it may be a
    // nanosecond or a millisecond (a discrete draw over a million values).
    static constexpr size_t unknown_first = 64;

    explicit piece_sizes(size_t first) : size_(first) {}

    size_t next() const { return size_; }

    void took(size_t done, double elapsed) {
        const double most = static_cast<double>(done * growth);
        const double at_rate = elapsed > 0.0 ? static_cast<double>(done) * (seconds / elapsed) : most;
        size_ = static_cast<size_t>(std::clamp(at_rate, 1.0, most));
    }

   private:
    size_t size_;
};

// The first piece of draws that cost `ns` each on one thread (the family's
// cost of families.h; 0 when it is not known): as many as the threads of a
// call that asked for `threads` draw in piece_sizes::seconds, so that a
// fill that short is one call, as it would be without pieces (each piece
// of a fill past a few thousand draws wakes the threads again).
inline size_t first_piece(double ns, int threads) {
    if (!(ns > 0.0)) return piece_sizes::unknown_first;
    return static_cast<size_t>(piece_sizes::seconds / (ns * 1e-9)) *
           static_cast<size_t>(sampling::detail::resolve_threads(threads));
}

// work(lo, hi) without the GIL for consecutive pieces [lo, hi) that cover
// [0, n) in order, the first of `first`.  Between pieces the GIL is taken
// back and Python's signal handlers run; when one raises (SIGINT's
// KeyboardInterrupt), that exception is thrown as error_already_set, the
// pieces before it done and the rest not started: the caller then reports
// nothing as done, dropping or undoing what the pieces changed.  A signal
// during the last piece is left to Python, which runs its handler once the
// call has returned, its work done; so a call of one piece has nothing to
// undo.  Called with the GIL held.
template <typename Work>
void in_pieces(size_t n, const Work &work, size_t first = piece_sizes::unknown_first) {
    using clock = std::chrono::steady_clock;
    piece_sizes sizes(first);
    for (size_t lo = 0; lo < n;) {
        const size_t hi = lo + std::min(n - lo, sizes.next());
        {
            py::gil_scoped_release unlocked;
            const clock::time_point start = clock::now();
            work(lo, hi);
            sizes.took(hi - lo, std::chrono::duration<double>(clock::now() - start).count());
        }
        lo = hi;
        if (lo < n && PyErr_CheckSignals() != 0) throw py::error_already_set();
    }
}

}  // namespace sampling::python

#endif

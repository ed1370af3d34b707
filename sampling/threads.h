/*
 * threads.h - the CPUs the library may use, and the helper threads of its
 * fills and model runs.
 *
 * Public and installed; sampling.h includes it with the rest of the
 * interface (include that).  Plain C.
 */
#ifndef SAMPLING_THREADS_H
#define SAMPLING_THREADS_H

#ifdef __cplusplus
extern "C" {
#endif

/* The CPUs this process may use: the CPUs of the calling thread's affinity
 * mask, limited by a cgroup CPU quota where one is set (quota / period,
 * rounded up), or the online CPUs when the mask cannot be read.  At least 1,
 * at most 1024.  The mask is read at every call, the quota at most once a
 * second.  threads < 1 in a fill or a model run means this many.
 *
 * The helper threads of the fills and model runs come from a pool started on
 * first use and kept between calls (it holds threads, no states); a call
 * takes the helpers idle at its start, so calls from several threads at once
 * share them, and the helpers follow the caller's affinity mask.  A call
 * made from inside a model runs on that model's thread.
 *
 * fork(): the child has only the thread that forked, and its pool starts
 * empty: a call made in the child runs on the child's thread, and one made
 * there later, outside any model, starts helpers of its own.  A fork from
 * inside a model, while its run is spread over helpers, leaves the child
 * inside that run without them:
 *  - Forked on the thread that called the run, the child may call the
 *    library (on its own thread), exec or _exit, and when its model returns
 *    the run goes on there alone and returns.  The simulations the helpers
 *    were running at the fork are not run in the child: their outcomes (and
 *    what the run computes from them: a Sobol' index, a precision) are as
 *    the fork found them.  Use the run's results in the parent only.
 *  - Forked on a helper, the child's thread gets back the signal mask of
 *    the thread that started that helper (helpers block every signal); it
 *    may call the library (on its own thread), exec or _exit.  It has no
 *    caller to return to: when its model returns, it runs the rest of the
 *    chunk of simulations it was in (at most 1024, into its copy of the
 *    outcomes), claims no more, and ends the child with _exit(0), running
 *    no atexit handlers and flushing no stdio buffers.
 * No child waits for a thread it does not have. */
int sampling_available_cpus(void);

#ifdef __cplusplus
}
#endif

#endif /* SAMPLING_THREADS_H */

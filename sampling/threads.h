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
 * made from inside a model runs on that model's thread. */
int sampling_available_cpus(void);

#ifdef __cplusplus
}
#endif

#endif /* SAMPLING_THREADS_H */

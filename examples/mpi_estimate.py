#!/usr/bin/env python3
"""What will the project cost?  examples/estimate.py's model and report over
the ranks of an MPI job (mpi4py; Debian: python3-mpi4py): rank r runs one
contiguous range of the simulation indices, Simulations(seed, count,
first=...), the root gathers the outcomes in index order and prints the
report examples/estimate prints, byte for byte, for the same arguments (a
test compares them on 1, 2 and 3 ranks).  Simulation i draws from the stream
of (seed, i) alone, so how the range is cut changes no bit.

usage: mpirun -np RANKS mpi_estimate.py [simulations [seed [threads]]]
Each rank draws on `threads` CPUs (0: every CPU it may use).  A bad command
line exits 2 on every rank, the root saying why in one line; a rank whose
range fails makes every rank exit 1 before the gather, so none is left
waiting.
"""
import os
import sys

import numpy as np
from mpi4py import MPI

import estimate
import sampling


def rank_range(n, rank, ranks):
    """(first, count): rank's contiguous share of simulations 0 .. n - 1, the
    first n % ranks ranks taking one more."""
    share, extra = divmod(n, ranks)
    return rank * share + min(rank, extra), share + (1 if rank < extra else 0)


def gather_totals(comm, seed, n, threads):
    """(the outcomes of simulations 0 .. n - 1 in index order on rank 0, None
    elsewhere; None), or (None, why) on every rank when one rank failed: its
    range, or the root's room for all n.  The ranks agree on that before the
    gather, so that none waits for a rank that has given up."""
    rank, ranks = comm.Get_rank(), comm.Get_size()
    first, count = rank_range(n, rank, ranks)
    local, totals, why = np.empty(0), None, None
    try:
        totals = np.empty(n) if rank == 0 else None
        sims = sampling.Simulations(seed, count, first=first, threads=threads)
        local = np.ascontiguousarray(estimate.project_totals(sims), dtype=np.float64)
    except Exception as e:  # any failure must reach every rank, or they would wait
        why = "rank %d, simulations %d to %d: %s: %s" % (rank, first, first + count - 1, type(e).__name__, e)
    failures = [w for w in comm.allgather(why) if w is not None]
    if failures:
        return None, failures[0]
    counts = [rank_range(n, r, ranks)[1] for r in range(ranks)]
    comm.Gatherv(local, (totals, counts) if rank == 0 else None, root=0)
    return totals, None


def main(argv):
    comm = MPI.COMM_WORLD
    root = comm.Get_rank() == 0
    program = os.path.basename(argv[0])
    try:
        wants_help, (n, seed, threads) = estimate.read_plain_arguments(argv[1:])
    except estimate.BadArguments as e:
        if root:
            sys.stderr.write("%s: %s (try --help)\n" % (program, e))
        return 2
    if wants_help:
        if root:
            synopsis = "mpirun -np RANKS %s [simulations [seed [threads]]]" % program
            sys.stdout.write(estimate.plain_usage(synopsis))
        return 0
    totals, why = gather_totals(comm, seed, n, threads)
    if why is not None:
        if root:
            sys.stderr.write("%s: the model run failed: %s\n" % (program, why))
        return 1
    if root:
        sys.stdout.write(estimate.report(totals))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

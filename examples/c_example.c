/* The library from C: a success rate from counts, drawn on every core. */
#include <stdio.h>
#include <stdlib.h>

#include "sampling/sampling.h"

int main(void) {
    enum { n = 1000000 };
    double *rate = malloc(n * sizeof *rate);
    uint64_t seed = 42;
    if (rate == NULL) {
        fprintf(stderr, "c_example: out of memory\n");
        return 1;
    }
    /* 37 successes and 13 failures so far: what is the success rate? */
    sample_fill_laplace(37, 13, rate, n, 0, &seed);
    printf("success rate: mean %.4f, std %.4f\n", array_mean(rate, n), array_std(rate, n));
    free(rate);
    return 0;
}

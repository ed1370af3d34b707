#!/usr/bin/env python3
"""Prints the table of Stirling's error used by the count draws' log
probabilities (sampling/draws/counts.h).

stirling_error(k) = ln k! - (k ln k - k + ln(2 pi k) / 2), for k = 1 .. 30,
computed with 60 decimal digits (the standard library's decimal module) and
rounded once to the nearest double.  Run it to check or regenerate the table:

    python3 sampling/math/tables/stirling_error.py
"""
from decimal import Decimal, getcontext

getcontext().prec = 60


def pi():
    # Machin's formula: pi = 16 atan(1/5) - 4 atan(1/239).
    def atan_inv(x):
        x = Decimal(x)
        total, term, n, sign = Decimal(0), 1 / x, 1, 1
        while term > Decimal(10) ** -70:
            total += sign * term / n
            term /= x * x
            n += 2
            sign = -sign
        return total

    return 16 * atan_inv(5) - 4 * atan_inv(239)


def stirling_error(k):
    k = Decimal(k)
    log_factorial = sum(Decimal(i).ln() for i in range(2, int(k) + 1)) if k > 1 else Decimal(0)
    return log_factorial - (k * k.ln() - k + (2 * pi() * k).ln() / 2)


if __name__ == "__main__":
    for k in range(1, 31):
        x = float(stirling_error(k))
        print(f"    {x.hex()},  // {k:2d}: {x!r}")

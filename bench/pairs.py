#!/usr/bin/env python3
"""The conversions against their C library partners, one line a pair: the
median time of each over the interleaved repetitions of one run of
relerr_bench, and the ratio of the partner's time to relerr's. Reads the
JSON file that relerr_bench writes with --benchmark_out.

Usage: python3 bench/pairs.py RESULTS.json
"""
import json
import sys

# Each relerr benchmark, then the C library benchmark it is read against.
PAIRS = (
    ("exponent_field/random_bits", "snprintf_field/random_bits"),
    ("exponent_field/log_uniform", "snprintf_field/log_uniform"),
    ("real_scan/bare_sign", "strtof_scan/bare_sign"),
    ("real_scan/letter", "strtof_scan/letter"),
    ("real_scan/fixed_point", "strtof_scan/fixed_point"),
    ("integer_scan", "strtol_scan"),
    ("integer_field", "snprintf_integer_field"),
)

NANOSECONDS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def medians(path):
    """The median real time in nanoseconds of each benchmark of the run."""
    with open(path) as f:
        results = json.load(f)["benchmarks"]
    return {b["run_name"]: b["real_time"] * NANOSECONDS[b["time_unit"]]
            for b in results if b.get("aggregate_name") == "median"}


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__.strip().splitlines()[-1])
    times = medians(sys.argv[1])
    print(f"{'conversion, medians':<36} {'relerr ns':>9} {'C library ns':>12} {'ratio':>6}")
    for mine, theirs in PAIRS:
        if mine not in times or theirs not in times:
            sys.exit(f"pairs.py: {sys.argv[1]} has no median of {mine} or {theirs}")
        print(f"{mine:<36} {times[mine]:9.2f} {times[theirs]:12.1f} {times[theirs] / times[mine]:6.1f}")


if __name__ == "__main__":
    main()

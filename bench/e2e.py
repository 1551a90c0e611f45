#!/usr/bin/env python3
"""End-to-end benchmark: relerr on generated tables of 10^4, 10^5 and 10^6
points, against the floor program (bench/floor.cpp) that makes the same
system calls and does no work of its own, measured in the same run.

For every size it prints the time per point of relerr and of the floor, their
ratio, and the peak resident memory of relerr with the bytes per point it
works out at. The programs are started by the small launcher of
bench/launch.cpp, which times them and takes the peak from wait4's rusage of
that one child. Each program runs --repeat times; the fastest run counts, the
peak memory is the largest seen.

Usage: python3 bench/e2e.py --build BUILD   (the build with -DRELERR_BUILD_BENCH=ON)
"""
import argparse
import os
import random
import subprocess
import sys
import tempfile

SIZES = (10_000, 100_000, 1_000_000)


def field(value):
    """An 11-column field as data files spell it: ' 1.234567+6'."""
    mantissa, exponent = f"{value:.6E}".split("E")
    e = int(exponent)
    text = f"{mantissa}{'-' if e < 0 else '+'}{abs(e)}"
    if len(text) > 11:
        mantissa, _ = f"{value:.5E}".split("E")
        text = f"{mantissa}{'-' if e < 0 else '+'}{abs(e)}"
    return text.rjust(11)


def table(rng, n, second):
    rows = []
    values = []
    for i in range(n):
        energy = 10 ** rng.uniform(-5, 7)
        values.append(field(energy))
        values.append(field(second(rng)))
        if len(values) == 6:
            rows.append("".join(values))
            values = []
    rows.append("".join(values))  # the last, partial row, or the empty one for N = 0
    if n % 3 == 0 and n > 0:
        rows.pop()
    return rows


def write_input(path, n, seed):
    rng = random.Random(seed)
    lines = ["generated cross-section table", " " * 55 + f"{n:11d}", "energy  sigma"]
    lines += table(rng, n, lambda r: 10 ** r.uniform(-3, 4))
    lines.append("energy  error")
    lines += table(rng, n, lambda r: 10 ** r.uniform(-5, 2))
    with open(path, "w", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


def run(launcher, command, names_file, workdir):
    """Wall time in seconds and peak resident memory in KiB of one run."""
    done = subprocess.run([launcher, names_file] + command, cwd=workdir,
                          capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit(f"{command[0]} failed with status {done.returncode}: {done.stderr}")
    seconds, peak = done.stdout.split()
    return float(seconds), int(peak)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", required=True, help="build directory")
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--sizes", default=",".join(map(str, SIZES)))
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    relerr = os.path.join(build, "relerr")
    floor = os.path.join(build, "bench", "relerr_floor")
    launcher = os.path.join(build, "bench", "relerr_launch")
    sizes = [int(s) for s in args.sizes.split(",")]

    print(f"{'points':>9} {'relerr ns/pt':>13} {'floor ns/pt':>12} {'ratio':>6} "
          f"{'peak KiB':>9} {'peak B/pt':>9} {'limit KiB':>9}")
    results = []
    with tempfile.TemporaryDirectory(prefix="relerr-e2e-") as work:
        for n in sizes:
            source = os.path.join(work, f"in{n}.dat")
            write_input(source, n, seed=n)
            names = os.path.join(work, f"names{n}")
            with open(names, "w") as f:
                f.write(f"{source}\nout{n}.txt\n")
            best, floor_best, peak = float("inf"), float("inf"), 0
            for _ in range(args.repeat):
                t, rss = run(launcher, [relerr], names, work)
                best, peak = min(best, t), max(peak, rss)
                t, _ = run(launcher, [floor, str(n)], names, work)
                floor_best = min(floor_best, t)
            size = os.path.getsize(os.path.join(work, f"out{n}.txt"))
            if size != 35 + 48 + 46 * n:
                sys.exit(f"relerr wrote {size} bytes for {n} points")
            limit = (16 * n + 4 * 1024 * 1024) // 1024
            results.append((n, best, peak))
            print(f"{n:9d} {best / n * 1e9:13.0f} {floor_best / n * 1e9:12.0f} "
                  f"{best / floor_best:6.2f} {peak:9d} {peak * 1024 / n:9.1f} {limit:9d}"
                  f"{'' if peak <= limit else '  over the limit'}")
    if len(results) >= 2:
        (n0, t0, m0), (n1, t1, m1) = results[-2], results[-1]
        print(f"from {n0} to {n1} points: {(t1 - t0) / (n1 - n0) * 1e9:.0f} ns and "
              f"{(m1 - m0) * 1024 / (n1 - n0):.1f} bytes per further point")


if __name__ == "__main__":
    main()

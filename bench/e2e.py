#!/usr/bin/env python3
"""End-to-end benchmark: relerr on generated tables of 10^4, 10^5 and 10^6
points, against the floor program (bench/floor.c) that makes the same system
calls and does no work of its own; and the start-up of both on the shipped
example.

The two programs run in interleaved rounds, each writing an output file of
its own that is removed before every run, so that neither inherits the
other's file. A round is a batch of runs of each program that the small
launcher of bench/launch.cpp makes in turn (relerr, the floor, the floor,
relerr, ...), with nothing of this script between them, so that the
machine's changes of pace fall on both alike; the program that starts
changes from round to round, and one round before the others is not
counted, so that the first finds the files and the programs as warm as the
last. A round of a short table holds several runs of each (200000 points a
round at the least: 20 runs of 10^4 points, 2 of 10^5, 1 of 10^6). The
round's ratio is that of the two programs' median run times; the benchmark
prints the median of the rounds' ratios with their minimum and maximum, the
median time per point of each program, and the peak resident memory of
relerr with the bytes per point it works out at (wait4's rusage of each
child, which the launcher takes).

Start-up: on the shipped example (8 points) a single run lasts about a
millisecond; a round is 20 runs of each, and there are 25 rounds, as a round
is cheap. Two cases, printed one beside the other: a new output file
(removed before every run, as above), and the re-run, where every run writes
over the file that the run before it left. In the re-run relerr cuts the old
file to length 0 before its first record (so that a failed cut leaves the
old file whole), and ext4 then writes the file's blocks out at close and
makes the next cut wait for that I/O; the floor cuts its file only after the
first record, to that record's length, and pays no such wait. The re-run
figure is the start-up a user who runs the program again sees.

Instructions: where valgrind is installed, one run on the table of 10^5
points under callgrind gives the instructions a point, a count that does not
depend on what else the machine is doing, and with callgrind_annotate the
same count by part of the program (its rooms, the C++ library's headers, the
C library) and by source file; bench/run.sh builds with debugging
information for that, which changes no instruction.

Usage: python3 bench/e2e.py --build BUILD   (the build with -DRELERR_BUILD_BENCH=ON)
"""
import argparse
import os
import random
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

SIZES = (10_000, 100_000, 1_000_000)
HERE = os.path.dirname(os.path.abspath(__file__))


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


def side(command, names, output, new_file=True):
    """One program's part of a paired round for the launcher: the file it
    writes (removed before each of its runs for a new file, "-" to leave it
    for the next run), the names on its standard input and the command."""
    return [output if new_file else "-", names] + command


def paired_rounds(launcher, work, count, per_round, mine, floor):
    """`count` rounds of `per_round` runs of each program, made in turn by the
    launcher (relerr, the floor, the floor, relerr, ...; the one to start
    changes from round to round), after one round that is not counted: the
    files and the programs are then as warm for the first round as for the
    last. Returns each round's median run time of relerr and of the floor,
    and relerr's largest peak in KiB."""
    def one(first, second):
        done = subprocess.run([launcher, str(per_round)] + first + ["--"] + second,
                              cwd=work, capture_output=True, text=True)
        if done.returncode != 0:
            sys.exit(f"a round failed with status {done.returncode}: {done.stderr}")
        a, b, peaks = done.stdout.splitlines()
        peak_a, peak_b = (int(p) for p in peaks.split())
        return [float(t) for t in a.split()], [float(t) for t in b.split()], peak_a, peak_b

    one(mine, floor)
    mine_times, floor_times, peak = [], [], 0
    for r in range(count):
        if r % 2 == 0:
            m, f, pm, _ = one(mine, floor)
        else:
            f, m, _, pm = one(floor, mine)
        mine_times.append(statistics.median(m))
        floor_times.append(statistics.median(f))
        peak = max(peak, pm)
    return mine_times, floor_times, peak


def names_file(workdir, tag, source, output):
    path = os.path.join(workdir, f"names-{tag}")
    with open(path, "w") as f:
        f.write(f"{source}\n{output}\n")
    return path


def spread(ratios):
    """The median of the ratios with their minimum and maximum."""
    return statistics.median(ratios), min(ratios), max(ratios)


def end_to_end(args, relerr, floor, launcher, work):
    print(f"{'points':>9} {'relerr ns/pt':>13} {'floor ns/pt':>12} {'ratio':>6} {'min':>5} "
          f"{'max':>5} {'peak KiB':>9} {'peak B/pt':>9} {'limit KiB':>9}")
    results = []
    for n in args.sizes:
        source = os.path.join(work, f"in{n}.dat")
        write_input(source, n, seed=n)
        mine_names = names_file(work, f"relerr{n}", source, f"out-relerr{n}.txt")
        floor_names = names_file(work, f"floor{n}", source, f"out-floor{n}.txt")
        # A round lasts about a tenth of a second or more: the short tables
        # take several runs of each.
        per_round = max(1, 200_000 // n)
        mine, floors, peak = paired_rounds(
            launcher, work, args.rounds, per_round,
            side([relerr], mine_names, f"out-relerr{n}.txt"),
            side([floor, str(n)], floor_names, f"out-floor{n}.txt"))
        size = os.path.getsize(os.path.join(work, f"out-relerr{n}.txt"))
        if size != 35 + 48 + 46 * n:
            sys.exit(f"relerr wrote {size} bytes for {n} points")
        ratio, low, high = spread([m / f for m, f in zip(mine, floors)])
        t = statistics.median(mine)
        t_floor = statistics.median(floors)
        limit = (16 * n + 4 * 1024 * 1024) // 1024
        results.append((n, t, peak))
        print(f"{n:9d} {t / n * 1e9:13.0f} {t_floor / n * 1e9:12.0f} {ratio:6.2f} {low:5.2f} "
              f"{high:5.2f} {peak:9d} {peak * 1024 / n:9.1f} {limit:9d}"
              f"{'' if peak <= limit else '  over the limit'}")
    if len(results) >= 2:
        (n0, t0, m0), (n1, t1, m1) = results[-2], results[-1]
        print(f"from {n0} to {n1} points: {(t1 - t0) / (n1 - n0) * 1e9:.0f} ns and "
              f"{(m1 - m0) * 1024 / (n1 - n0):.1f} bytes per further point")


def start_up(args, relerr, floor, launcher, work):
    example = os.path.join(HERE, "..", "examples", "u238_capture.dat")
    expected = os.path.join(HERE, "..", "examples", "u238_capture.expected")
    source = os.path.join(work, "u238_capture.dat")
    shutil.copyfile(example, source)
    print(f"start-up on the shipped example, {args.start_up_rounds} rounds of {args.batch} runs of each:")
    print(f"{'case':>9} {'relerr us/run':>13} {'floor us/run':>12} {'ratio':>6} {'min':>5} {'max':>5}")
    for case, new_file in (("new file", True), ("re-run", False)):
        tag = "new" if new_file else "rerun"
        mine_output, floor_output = f"out-relerr-{tag}.txt", f"out-floor-{tag}.txt"
        mine_names = names_file(work, f"relerr-{tag}", source, mine_output)
        floor_names = names_file(work, f"floor-{tag}", source, floor_output)

        mine, floors, _ = paired_rounds(
            launcher, work, args.start_up_rounds, args.batch,
            side([relerr], mine_names, mine_output, new_file),
            side([floor, "8"], floor_names, floor_output, new_file))
        with open(os.path.join(work, mine_output), "rb") as a, open(expected, "rb") as b:
            if a.read() != b.read():
                sys.exit(f"relerr's table of the shipped example ({case}) is not the expected one")
        ratio, low, high = spread([m / f for m, f in zip(mine, floors)])
        print(f"{case:>9} {statistics.median(mine) * 1e6:13.0f} "
              f"{statistics.median(floors) * 1e6:12.0f} {ratio:6.2f} {low:5.2f} {high:5.2f}")


def file_system(path):
    """The type of the file system that holds path, from /proc/mounts (the
    longest mount point above it); None where that is not to be read."""
    path = os.path.realpath(path)
    best, kind = "", None
    try:
        with open("/proc/mounts") as mounts:
            for line in mounts:
                _, point, fs_type = line.split()[:3]
                inside = path == point or path.startswith(point.rstrip("/") + "/")
                if inside and len(point) >= len(best):
                    best, kind = point, fs_type
    except OSError:
        return None
    return kind


def instructions(relerr, work, n=100_000):
    """Instructions a point of one run on the table of n points, counted by
    callgrind, and the same count by source file (a dict; empty without
    callgrind_annotate); None without valgrind."""
    if shutil.which("valgrind") is None:
        return None
    source = os.path.join(work, f"in{n}.dat")
    if not os.path.exists(source):
        write_input(source, n, seed=n)
    names = names_file(work, f"count{n}", source, f"out-count{n}.txt")
    profile = os.path.join(work, "callgrind.out")
    done = subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={profile}", relerr],
                          cwd=work, env=dict(os.environ, FOR_ACCEPT=names),
                          capture_output=True, text=True)
    found = re.search(r"Collected : (\d+)", done.stderr)
    if done.returncode != 0 or not found:
        sys.exit(f"relerr under callgrind failed with status {done.returncode}: {done.stderr}")
    return int(found.group(1)) / n, by_source_file(profile, n)


def by_source_file(profile, n):
    """Instructions a point by source file from a callgrind profile: each
    instruction counted in the file its code comes from, inlined code
    included, as the build's debugging information names it."""
    if shutil.which("callgrind_annotate") is None:
        return {}
    # It names a file below its working directory relatively: it runs in the
    # work directory, where no source file lies.
    where = os.path.dirname(profile)
    done = subprocess.run(["callgrind_annotate", "--inclusive=no", "--threshold=100", "--auto=no", profile],
                          cwd=where, capture_output=True, text=True)
    counts = {}
    # "20,800,000 (12.37%)  /path/file.cpp:function [object]"
    for line in done.stdout.splitlines():
        row = re.match(r"\s*([\d,]+) \(\s*[\d.]+%\)\s+([^:]+):", line)
        if row and row.group(2) != "PROGRAM TOTALS":
            # A header reached through a room's include view (a link in the
            # build tree) counts as the source file it links to.
            path = os.path.realpath(row.group(2)) if os.path.isabs(row.group(2)) else row.group(2)
            counts[path] = counts.get(path, 0) + int(row.group(1).replace(",", "")) / n
    return counts


def part_of(path, root):
    """The part of the program that a source file belongs to: its room (the
    first folder under the project's root), else the C++ library's
    headers, else the C library and the loader."""
    if path.startswith(root + os.sep):
        return os.path.relpath(path, root).split(os.sep)[0] + "/"
    if "/c++/" in path:
        return "C++ library headers"
    return "C library, loader and the rest"


def print_instructions(count, by_file):
    print(f"instructions a point at 10^5 points (callgrind): {count:.0f}")
    if not by_file:
        return
    root = os.path.realpath(os.path.join(HERE, ".."))
    parts = {}
    for path, c in by_file.items():
        parts[part_of(path, root)] = parts.get(part_of(path, root), 0) + c
    print("  by part: " + ", ".join(f"{p} {c:.0f}" for p, c in sorted(parts.items(), key=lambda x: -x[1])))
    print("  by source file, 5 a point or more:")
    for path, c in sorted(by_file.items(), key=lambda x: -x[1]):
        if c >= 5:
            shown = os.path.relpath(path, root) if path.startswith(root + os.sep) else path
            print(f"    {c:6.0f}  {shown}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", required=True, help="build directory")
    parser.add_argument("--rounds", type=int, default=9, help="interleaved rounds (7 at least)")
    parser.add_argument("--batch", type=int, default=20, help="runs of each program in a start-up round")
    # A start-up round takes a fraction of a second: more of them make its
    # median steadier, as one round can be 10 % off on a busy machine.
    parser.add_argument("--start-up-rounds", type=int, default=25,
                        help="interleaved start-up rounds (7 at least)")
    parser.add_argument("--sizes", default=",".join(map(str, SIZES)))
    args = parser.parse_args()
    if args.rounds < 7 or args.start_up_rounds < 7:
        parser.error("--rounds and --start-up-rounds must be 7 or more")
    args.sizes = [int(s) for s in args.sizes.split(",")]
    build = os.path.abspath(args.build)
    relerr = os.path.join(build, "relerr")
    floor = os.path.join(build, "bench", "relerr_floor")
    launcher = os.path.join(build, "bench", "relerr_launch")
    print(f"{args.rounds} interleaved rounds; ratios relerr/floor: median, min, max")
    with tempfile.TemporaryDirectory(prefix="relerr-e2e-") as work:
        # The re-run's start-up depends on the file system of the output.
        print(f"work directory {work} (TMPDIR), file system {file_system(work) or 'unknown'}")
        end_to_end(args, relerr, floor, launcher, work)
        start_up(args, relerr, floor, launcher, work)
        counted = instructions(relerr, work)
        if counted is not None:
            print_instructions(*counted)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Figures of the column check (RELERR_CHECK_COLUMNS): false reports on
well-formed tables and typos found, on tables generated in two layouts.

  example    the layout of examples/u238_capture.dat: fields like
             ' 1.000000-5' (a sign column, seven digits, an exponent sign
             and one or two digits without a letter), negative values over
             all 11 columns, identification in columns 67-80 of every line
  evaluated  evaluated-data tables without identification and with the
             lines' trailing blanks dropped: fields like ' 1.000000+5',
             ' 2.34567-10', '-1.234567+5', ' 1.0000E+06', '-1.0000E-06',
             right-justified shorter numbers ('     1.5E+02', '      2.5+3')
             and all-blank fields

Well-formed: files of the largest counts the measure can afford and of
every other size, run whole; every report counts as false.
Typos: one change to one table line of a small file, in the columns its
fields are read from: a character inserted, a character deleted, or an
exponent sign deleted. A typo is found when the run ends with the check's
status (99) or already fails on a diagnostic; it is missed when the run
ends with 0. Usage:

  scripts/column_check_figures.py BUILD/relerr [--fields N] [--typos N] [--seed S]
"""
import argparse
import os
import random
import subprocess
import sys
import tempfile

CHECK_STATUS = 99


def endf_field(rng, v):
    """An 11-column field as evaluated data write it: a sign column, then
    as many digits as fit beside a letterless exponent."""
    sign = "-" if v < 0 else " "
    a = abs(v)
    if a == 0:
        return sign + "0.000000+0"
    text = "%.9e" % a
    mant, exp = text.split("e")
    e = int(exp)
    e_text = ("+" if e >= 0 else "-") + str(abs(e))
    digits = 10 - len(e_text) - 2  # digits after the point
    m = "%.*f" % (digits, float(mant))
    if m.startswith("10"):
        e += 1
        e_text = ("+" if e >= 0 else "-") + str(abs(e))
        digits = 10 - len(e_text) - 2
        m = "%.*f" % (digits, a / 10.0 ** e)
    return sign + m + e_text


def e_field(v):
    return "%11.4E" % v


def short_field(rng, v):
    """A right-justified shorter number, with or without an exponent letter."""
    a = abs(v)
    e = 0 if a == 0 else int(f"{a:e}".split("e")[1])
    m = a / 10.0 ** e if a else 0.0
    sign = "-" if v < 0 else ""
    if rng.random() < 0.5:
        text = "%s%.2fE%+03d" % (sign, m, e)
    else:
        text = "%s%.3f%+d" % (sign, m, e)
    return "%11s" % text


def value(rng):
    v = 10.0 ** rng.uniform(-12, 12)
    return -v if rng.random() < 0.3 else v


def field(rng, layout):
    v = value(rng)
    if layout == "example":
        return endf_field(rng, v)
    r = rng.random()
    if r < 0.5:
        return endf_field(rng, v)
    if r < 0.8:
        return e_field(v)
    if r < 0.98:
        return short_field(rng, v)
    return " " * 11


def table_lines(rng, layout, n, ident, line_no):
    values = [field(rng, layout) for _ in range(2 * n)]
    lines = []
    for at in range(0, max(len(values), 1), 6):
        text = "".join(values[at:at + 6])
        if layout == "example":
            text = text.ljust(66) + ident + "%5d" % line_no[0]
        else:
            text = text.rstrip()
        line_no[0] += 1
        lines.append(text)
    return lines


def make_file(rng, layout, n):
    """The file's lines and the indexes of its table lines."""
    ident = "9237 3102"
    line_no = [1]
    def text_line(t):
        line_no[0] += 1
        return t.ljust(66) + ident + "%5d" % (line_no[0] - 1) if layout == "example" else t
    lines = [text_line(" generated table")]
    lines.append(text_line(" 9.223800+4 2.360058+2          0          0          1" + "%11d" % n))
    lines.append(text_line("          8          2"))
    first = table_lines(rng, layout, n, ident, line_no)
    tables = list(range(3, 3 + len(first)))
    lines += first
    lines.append(text_line(" absolute uncertainty"))
    second = table_lines(rng, layout, n, ident, line_no)
    tables += list(range(len(lines), len(lines) + len(second)))
    lines += second
    return lines, tables


def run(program, directory, lines):
    with open(os.path.join(directory, "in.dat"), "w") as f:
        f.write("\n".join(lines) + "\n")
    env = dict(os.environ, RELERR_CHECK_COLUMNS="1", FOR_DISABLE_STACK_TRACE="1")
    env.pop("RELERR_SHOW_WHERE", None)
    r = subprocess.run([program], input=b"in.dat\nout.dat\n", cwd=directory, env=env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=120)
    reports = sum(1 for l in r.stderr.decode("latin-1").splitlines()
                  if l.startswith("relerr: columns: line "))
    return r.returncode, reports


def typo(rng, lines, tables, kind):
    """Applies one typo to a table line: False when the line offers none."""
    i = rng.choice(tables)
    line = lines[i]
    # The last line of a table may hold fewer than six fields.
    stripped = line[:66].rstrip()
    end = min(66, ((len(stripped) + 10) // 11) * 11)
    if end == 0:
        return False
    if kind == "insert":
        at = rng.randrange(0, end)
        lines[i] = line[:at] + rng.choice("0123456789 .") + line[at:]
    elif kind == "delete":
        at = rng.randrange(0, end)
        lines[i] = line[:at] + line[at + 1:]
    else:
        # An exponent's sign: after a digit or a letter, never in a field's
        # first column (the sign of the value there).
        signs = [k for k in range(1, end) if line[k] in "+-" and k % 11 != 0 and line[k - 1] != " "]
        if not signs:
            return False
        at = rng.choice(signs)
        lines[i] = line[:at] + line[at + 1:]
    return True


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("program")
    ap.add_argument("--fields", type=int, default=1_000_000, help="well-formed fields per layout")
    ap.add_argument("--typos", type=int, default=300, help="typos of each kind per layout")
    ap.add_argument("--seed", type=int, default=1)
    a = ap.parse_args()
    rng = random.Random(a.seed)
    program = os.path.abspath(a.program)
    with tempfile.TemporaryDirectory(prefix="column-check-") as d:
        for layout in ("example", "evaluated"):
            fields = reports = runs = 0
            # The largest table first, then every size up to 40 points.
            sizes = [a.fields // 8]
            while fields + 4 * sum(sizes) < a.fields:
                sizes.append(rng.randint(0, 40))
            for n in sizes:
                lines, _ = make_file(rng, layout, n)
                status, found = run(program, d, lines)
                if status not in (0, CHECK_STATUS):
                    sys.exit(f"{layout}: a well-formed file of {n} points ended with {status}")
                fields += 4 * max(n, 0)
                reports += found
                runs += 1
            print(f"{layout}: {fields} well-formed fields in {runs} files: {reports} reports, "
                  f"{reports * 1e6 / fields:.1f} per 10^6 fields")
            for kind in ("insert", "delete", "sign"):
                found = refused = missed = 0
                while found + refused + missed < a.typos:
                    lines, tables = make_file(rng, layout, rng.randint(3, 30))
                    if not typo(rng, lines, tables, kind):
                        continue
                    status, _ = run(program, d, lines)
                    if status == CHECK_STATUS:
                        found += 1
                    elif status == 0:
                        missed += 1
                    else:
                        refused += 1
                total = found + refused + missed
                print(f"{layout}: {kind}: {total} typos: {found} reported by the check, "
                      f"{refused} refused by a diagnostic, {missed} missed: "
                      f"{100.0 * (found + refused) / total:.1f} found per 100")


if __name__ == "__main__":
    main()

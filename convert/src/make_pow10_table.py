#!/usr/bin/env python3
"""Prints the rows of pow10_table.h: for every exponent e, 10^e as an exact
rational rounded once to the nearest double (Python's int and Fraction
conversions round correctly, ties to even), in its exact hexadecimal form
with trailing zero digits dropped.

Usage: make_pow10_table.py            print the rows
       make_pow10_table.py --check    compare them with pow10_table.h
                                      (exit status 1 on any difference)
"""
import os
import re
import sys
from fractions import Fraction

FIRST, LAST = -46, 58  # the contiguous rows
SECOND_FACTORS = {"pow10_minus66": -66, "pow10_minus85": -85}


def nearest(e):
    return float(10 ** e) if e >= 0 else float(Fraction(1, 10 ** -e))


def literal(value):
    mantissa, exponent = value.hex().split("p")
    mantissa = mantissa.rstrip("0").rstrip(".")
    return f"{mantissa}p{exponent}"


def rows():
    lines = [f"    {{{e}, {literal(nearest(e))}}}," for e in range(FIRST, LAST + 1)]
    lines += [f"inline constexpr pow10_row {name} = {{{e}, {literal(nearest(e))}}};"
              for name, e in SECOND_FACTORS.items()]
    return lines


def main():
    lines = rows()
    if sys.argv[1:] != ["--check"]:
        print("\n".join(lines))
        return 0
    header = os.path.join(os.path.dirname(os.path.abspath(__file__)), "pow10_table.h")
    with open(header, encoding="ascii") as f:
        text = f.read()
    pattern = re.compile(r"^(    \{-?\d+, 0x\S+\},|inline constexpr pow10_row \w+ = .*;)$", re.M)
    found = pattern.findall(text)
    if found != lines:
        for want, have in zip(lines, found):
            if want != have:
                print(f"expected {want.strip()!r}, found {have.strip()!r}")
        if len(found) != len(lines):
            print(f"expected {len(lines)} rows, found {len(found)}")
        return 1
    print(f"{len(lines)} rows agree")
    return 0


if __name__ == "__main__":
    sys.exit(main())

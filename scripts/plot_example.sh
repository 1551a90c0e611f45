#!/usr/bin/env bash
# Redraws docs/relerr_example.png: the relative error of the shipped example
# against energy, from the table that relerr itself writes.
# Needs gnuplot (Debian: apt-get install gnuplot-nox, installed when run as
# root).
# Usage: bash scripts/plot_example.sh [build-dir] [output.png]
set -euo pipefail
source "$(cd "$(dirname "$0")" && pwd)/common.sh"
build="$(realpath -m "${1:-$here/build}")"
png="$(realpath -m "${2:-$here/docs/relerr_example.png}")"

need_packages cmake g++ make
# Any of Debian's gnuplot packages will do.
command -v gnuplot >/dev/null 2>&1 || need_packages gnuplot-nox
user_build "$build" --target relerr >/dev/null

# The program keeps the first 80 characters of a typed name: it runs in a
# directory of its own under the build directory, on a copy of the example.
work="$build/plot"
rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
cd "$work"
cp "$here/examples/u238_capture.dat" u238_capture.dat
printf '%s\n' u238_capture.dat table.out | "$build/relerr" >/dev/null
# The table's lines end in CR LF and its first two lines are the count and
# the header: drop both for gnuplot.
tail -n +3 table.out | tr -d '\r' >points.dat

if gnuplot -e 'set terminal' 2>&1 | grep -q pngcairo; then
  terminal='pngcairo size 800,500 font "Sans,11"'
else
  terminal='png size 800,500'
fi
gnuplot <<GNUPLOT
set terminal $terminal
set output '$png'
set title 'examples/u238\\_capture.dat: relative error against energy, as relerr writes them'
set xlabel 'En(MeV): column 1 of the output table'
set ylabel 'REL ERROR(%): column 4'
set logscale x
set format x '10^{%T}'
set xrange [1e-6:1e8]
set yrange [0:16]
set grid xtics ytics
set key top left
plot 'points.dat' using 1:4 with linespoints linewidth 2 pointtype 7 pointsize 1.3 \
     title 'U-238 radiative capture, 8 points'
GNUPLOT
echo "wrote $png"

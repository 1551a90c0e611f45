#!/usr/bin/env bash
# Checks that every compile command of a configured build keeps the
# project's floating-point rule: -ffp-contract=off, and no later
# -ffp-contract that would undo it, also when CMAKE_CXX_FLAGS ask for
# contraction. Reads compile_commands.json (CMAKE_EXPORT_COMPILE_COMMANDS=ON),
# one "command" line per source file as CMake writes it.
# Usage: bash scripts/check_compile_flags.sh build-dir
set -euo pipefail
commands="$1/compile_commands.json"
[ -f "$commands" ] || { echo "check_compile_flags.sh: no $commands (configure with -DCMAKE_EXPORT_COMPILE_COMMANDS=ON)" >&2; exit 1; }
total=0
bad=0
while IFS= read -r line; do
  total=$((total + 1))
  last="$(grep -o -- '-ffp-contract=[a-z]*' <<<"$line" | tail -n 1 || true)"
  if [ "$last" != "-ffp-contract=off" ]; then
    bad=$((bad + 1))
    echo "check_compile_flags.sh: without -ffp-contract=off: $(sed 's/.*-o \([^ ]*\).*/\1/' <<<"$line")" >&2
  fi
done < <(grep '"command":' "$commands")
[ "$total" -gt 0 ] || { echo "check_compile_flags.sh: $commands lists no command" >&2; exit 1; }
[ "$bad" -eq 0 ] || exit 1
echo "check_compile_flags.sh: all $total compile commands take -ffp-contract=off"

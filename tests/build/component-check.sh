#!/usr/bin/env bash
# component-check.sh <source folder>: a component list that leaves out what a component links
# stops the configuration with the line naming the missing component (each row: the list, the line).
set -uo pipefail
src=$1
scratch=$(mktemp -d "${TMPDIR:-/tmp}/lx-components-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
failures=0
row() {
  local name=$1 list=$2 expected=$3
  local out rc=0
  out=$(cmake -S "$src" -B "$scratch/$name" -DLX_BUILD_TESTS=OFF -DLX_BUILD_BENCH=OFF \
        -DLX_COMPONENTS="$list" 2>&1) || rc=$?
  # CMake wraps a long message over lines: compare with the white space folded.
  local folded
  folded=$(printf '%s' "$out" | tr -s ' \n\t' ' ')
  if [ "$rc" = 0 ]; then
    echo "FAIL $name: the configuration went through"; failures=$((failures + 1))
  elif [[ "$folded" != *"$expected"* ]]; then
    echo "FAIL $name: no line \"$expected\" in:"; printf '%s\n' "$out"; failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}
row demo-list-without-iccprof "data;platform;sim;torve;pobra;agent;lxcommon;host" \
  'The colour-profile library needs the component "iccprof": add it to LX_COMPONENTS.'
row agent-without-pobra "data;platform;sim;torve;iccprof;agent;lxcommon;host" \
  'The agent needs the component "pobra": add it to LX_COMPONENTS.'
row program-without-agent "data;platform;sim;torve;iccprof;pobra;lxcommon;host" \
  'The program needs the component "agent": add it to LX_COMPONENTS.'
row sim-without-platform "data;sim" \
  'The simulator needs the component "platform": add it to LX_COMPONENTS.'
exit $((failures > 0))

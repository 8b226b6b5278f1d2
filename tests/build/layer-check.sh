#!/usr/bin/env bash
# layer-check.sh <compiler> <layer>=<include folders, :-separated>...: each layer compiles against
# the include folders its object library sees, so an include of a layer above it is refused and an
# include of its own or a lower layer goes through (each row: the layer, the include, the answer).
set -uo pipefail
compiler=$1
shift
declare -A folders
for arg in "$@"; do
  folders[${arg%%=*}]=${arg#*=}
done
scratch=$(mktemp -d "${TMPDIR:-/tmp}/lx-layers-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
failures=0
row() {
  local layer=$1 header=$2 expected=$3
  local flags=() dir
  IFS=':' read -r -a dirs <<< "${folders[$layer]}"
  for dir in "${dirs[@]}"; do
    [ -n "$dir" ] && flags+=("-I$dir")
  done
  printf '#include "%s"\n' "$header" > "$scratch/probe.cpp"
  local out rc=0
  out=$("$compiler" -std=c++20 -fsyntax-only "${flags[@]}" "$scratch/probe.cpp" 2>&1) || rc=$?
  if [ "$expected" = refused ]; then
    if [ "$rc" = 0 ]; then
      echo "FAIL $layer includes $header: it compiled"; failures=$((failures + 1))
    elif [[ "$out" != *"$header: No such file or directory"* ]]; then
      echo "FAIL $layer includes $header: refused for another reason:"; printf '%s\n' "$out"
      failures=$((failures + 1))
    else
      echo "ok   $layer refuses $header"
    fi
  elif [ "$rc" != 0 ]; then
    echo "FAIL $layer includes $header: refused:"; printf '%s\n' "$out"; failures=$((failures + 1))
  else
    echo "ok   $layer includes $header"
  fi
}
row datamodel lx/XML.h allowed
row datamodel base/LogLine.h refused
row datamodel lx/orvane/data/PCInfo.h refused
row base base/LogLine.h allowed
row base lx/orvane/data/PCInfo.h refused
row records lx/orvane/data/PCInfo.h allowed
row records base/DateTimeText.h allowed
row records device/MonitorControl.h refused
row device device/MonitorControl.h allowed
row device exchange/HostFacts.h refused
row exchange exchange/HostFacts.h allowed
row exchange runtime/MonitorManager.h refused
exit $((failures > 0))

#!/usr/bin/env bash
# The test command: installs what is missing, builds, runs every suite, stages an install of
# that build and runs the installed LXOrvane (scripts/install-check.sh); then builds and runs the
# suites again under AddressSanitizer and UndefinedBehaviorSanitizer
# (LX_SKIP_SANITIZERS=1 leaves that second run out). Exits non-zero on any failure.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=${LX_JOBS:-$(nproc)}
"$top/scripts/setup.sh"

run_suite() {
  local dir=$1; shift
  local started=$SECONDS
  echo "== build $dir"
  "$top/scripts/build.sh" "$dir" "$@"
  echo "== test $dir"
  local rc=0
  (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 300) || rc=$?
  echo "== $dir took $((SECONDS - started)) s"
  return $rc
}

rc=0
run_suite "$top/build" -DLX_SANITIZE=OFF || rc=1
# The plain build, installed into a temporary prefix and run from there.
echo "== staged install"
"$top/scripts/install-check.sh" "$top/build" || rc=1
if [ "${LX_SKIP_SANITIZERS:-0}" != 1 ]; then
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    run_suite "$top/build-asan" -DLX_SANITIZE=ON -DLX_BUILD_BENCH=OFF || rc=1
fi
exit $rc

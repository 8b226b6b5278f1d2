#!/usr/bin/env bash
# The test command: installs what is missing, builds, runs every suite, stages an install of
# that build and runs the installed LXOrvane (scripts/install-check.sh); then builds and runs the
# suites again under AddressSanitizer and UndefinedBehaviorSanitizer, and the connectability
# checker's and the host program's suites under ThreadSanitizer (LX_SKIP_SANITIZERS=1 leaves both
# sanitizer runs out).
# Exits non-zero on any failure.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=${LX_JOBS:-$(nproc)}
# One line per stage, "<stage> passed" or "<stage> FAILED", for scripts/failure-summary.sh.
stages=${LX_STAGES_FILE:-$top/build-stages.txt}
: >"$stages"
stage() { if [ "$2" = 0 ]; then echo "$1 passed"; else echo "$1 FAILED"; fi >>"$stages"; }
"$top/scripts/setup.sh"

run_suite() {
  local dir=$1; shift
  local started=$SECONDS
  echo "== build $dir"
  "$top/scripts/build.sh" "$dir" "$@"
  echo "== test $dir"
  local rc=0
  rm -f "$dir/Testing/Temporary/LastTestsFailed.log"
  (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 300) || rc=$?
  echo "== $dir took $((SECONDS - started)) s"
  return $rc
}

# ThreadSanitizer over the suites whose code runs on several threads at once: the connectability
# checker's (an exchange off the worker thread) and the host program's (the window thread, the
# agent's worker and the display-change threads). Only the named targets and the libraries they
# link are built, and only the tests the pattern names run.
# run_tsan_suite <build dir> <ctest pattern> <target>...
run_tsan_suite() {
  local dir=$1 tests=$2
  shift 2
  local started=$SECONDS
  echo "== build $dir ($*)"
  cmake -S "$top" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLX_TSAN=ON -DLX_BUILD_BENCH=OFF >/dev/null || return 1
  cmake --build "$dir" -j "$jobs" --target "$@" || return 1
  echo "== test $dir ($tests)"
  local rc=0
  rm -f "$dir/Testing/Temporary/LastTestsFailed.log"
  (cd "$dir" && TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$top/scripts/tsan-suppressions.txt" \
    ctest --output-on-failure -j "$jobs" --timeout 300 -R "$tests") || rc=$?
  echo "== $dir took $((SECONDS - started)) s"
  return $rc
}

rc=0
r=0; run_suite "$top/build" -DLX_SANITIZE=OFF || r=1
stage "plain suites" $r; rc=$((rc | r))
# The plain build, installed into a temporary prefix and run from there.
echo "== staged install"
r=0; "$top/scripts/install-check.sh" "$top/build" || r=1
stage "staged install" $r; rc=$((rc | r))
if [ "${LX_SKIP_SANITIZERS:-0}" != 1 ]; then
  r=0
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    run_suite "$top/build-asan" -DLX_SANITIZE=ON -DLX_BUILD_BENCH=OFF || r=1
  stage "sanitized suites" $r; rc=$((rc | r))
  r=0; run_tsan_suite "$top/build-tsan" '^(Checker|HostProgramTest\.)' test_agent_checker test_host_program || r=1
  stage "thread-sanitized suites" $r; rc=$((rc | r))
fi
exit $rc

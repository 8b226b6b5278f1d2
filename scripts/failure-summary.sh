#!/usr/bin/env bash
# scripts/failure-summary.sh <stages-file> <build-dir>...: a short account of what failed, for the
# end of a long log: each stage that failed (as scripts/test.sh recorded them), then, for each
# build folder, the tests of its last ctest run that failed with the lines of their output that
# say why (at most a few per test). Prints nothing but one line when everything passed.
set -uo pipefail
stages=$1; shift
failed_stages=$(grep -v ' passed$' "$stages" 2>/dev/null || true)
any=0
[ -n "$failed_stages" ] && any=1
for dir in "$@"; do
  [ -s "$dir/Testing/Temporary/LastTestsFailed.log" ] && any=1
done
if [ $any = 0 ]; then
  echo "== failure summary: none"
  exit 0
fi
echo "== failure summary"
[ -n "$failed_stages" ] && sed 's/^/  stage: /' <<<"$failed_stages"
for dir in "$@"; do
  list="$dir/Testing/Temporary/LastTestsFailed.log"
  [ -s "$list" ] || continue
  echo "  $(basename "$dir"): $(wc -l <"$list") failed"
  # LastTest.log holds each test's whole output after a "<n>/<N> Test: <name>" line.
  cut -d: -f2- "$list" | while read -r name; do
    echo "   - $name"
    awk -v want="$name" '
      /^[0-9]+\/[0-9]+ Test: / { sub(/^[0-9]+\/[0-9]+ Test: /, ""); inside = ($0 == want); shown = 0; next }
      inside && shown < 8 && /Failure|Expected|Which is|Actual:|ERROR: |SUMMARY: |Timeout|runtime error|what\(\)/ {
        print "       " substr($0, 1, 200); shown++
      }' "$dir/Testing/Temporary/LastTest.log"
  done
done

#!/usr/bin/env bash
# Builds and runs every test twice: once plainly, once with AddressSanitizer
# and UndefinedBehaviorSanitizer, then the fuzzers for a short while. Fails
# when either build fails a test or runs none.
#
# The two builds live in folders of their own (build-tests/, build-tests-asan/)
# and every cache option is given here, so a build made by hand in build/
# (another prefix, other addresses, no tests) never changes what is tested.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/ensure-packages.sh"
jobs="${JOBS:-$(nproc)}"  # JOBS=8 on a shared machine

# The addresses and places the tests expect: the built-in defaults.
common_options=(
  -DOSTRIVANE_TESTS=ON
  -DOSTRIVANE_FUZZ=OFF
  -DOSTRIVANE_COORDINATOR_ADDRESS=1:3614/100
  -DOSTRIVANE_TEMPORARY_AKA_ADDRESS=1:3614/999
  -DCMAKE_INSTALL_PREFIX=/usr/local
  "-DOSTRIVANE_PACKAGE_MAINTAINER=Ostrivane developers <developers@ostrivane.invalid>"
  "-DOSTRIVANE_PEER_TESTDATA=${OSTRIVANE_PEER_TESTDATA:-$(cd "$top/.." && pwd)/shared/testdata/peers}"
  -DCMAKE_CXX_FLAGS=
  -DCMAKE_C_FLAGS=
  -DCMAKE_EXE_LINKER_FLAGS=
)

# The skipped tests (from ctest's list of results), grouped by the reason
# each gave in its output, so a run without the shared test data says what
# it left unchecked.
show_skipped() {
  local results="$1" log="$2/Testing/Temporary/LastTest.log"
  [ -f "$log" ] || return 0
  awk 'FNR == NR {
         if ($0 ~ /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: .*\*\*\*Skipped/) { sub(/^.*#[0-9]+: /, ""); sub(/ .*/, ""); skipped[$0] = 1 }
         next
       }
       /^[0-9]+\/[0-9]+ Test: / { name = $3; reason = "" }
       /: Skipped$/ { getline reason }
       /^SKIPPED: / { reason = substr($0, 10) }
       /^<end of output>/ { reasons[name] = reason }
       END {
         for (n in skipped) print (reasons[n] != "" ? reasons[n] : "(no reason given)") "\t" n
       }' "$results" "$log" |
    sort | awk -F '\t' '$1 != last { print "skipped, " $1 ":"; last = $1 } { print "    " $2 }'
}

# "N passed, N failed, N skipped" from ctest's own list of results.
count_results() {
  awk '/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / {
         if ($0 ~ /\*\*\*Skipped/) skipped++
         else if ($0 ~ / Passed /) passed++
         else failed++
       }
       END { printf "%d passed, %d failed, %d skipped\n", passed, failed, skipped }' "$1"
}

# The failed tests by name, so the summary's last lines say which ones
# without a search through the output above.
show_failed() {
  awk '/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / && $0 !~ /\*\*\*Skipped/ && $0 !~ / Passed / {
         sub(/^.*#[0-9]+: /, ""); sub(/ .*/, ""); print "    " $0
       }' "$1" | sort | sed '1i failed:'
}

run_suite() {
  local dir="$1"; shift
  echo "== $dir"
  # Called where set -e does not hold (`|| failed=1`): each step checked.
  cmake -S "$top" -B "$top/$dir" "${common_options[@]}" "$@" >/dev/null || { summaries+=("== $dir" "configure failed"); return 1; }
  cmake --build "$top/$dir" -j"$jobs" || { summaries+=("== $dir" "build failed"); return 1; }
  local status=0
  (cd "$top/$dir" && ctest --output-on-failure -j"$jobs" --timeout 300) | tee "$top/$dir/ctest.out" || status=1
  local counts
  counts="$(count_results "$top/$dir/ctest.out")"
  if [ "${counts%% passed*}" -eq 0 ]; then
    counts="$counts (no test ran: a build without the tests?)"
    status=1
  fi
  summaries+=("== $dir" "$counts" "$(show_skipped "$top/$dir/ctest.out" "$top/$dir")"
              "$(show_failed "$top/$dir/ctest.out")")
  return "$status"
}

summaries=()
failed=0
run_suite build-tests -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOSTRIVANE_SANITIZE=OFF || failed=1
run_suite build-tests-asan -DCMAKE_BUILD_TYPE=Debug -DOSTRIVANE_SANITIZE=ON || failed=1
if [ -x "$top/tests/fuzz/run" ]; then
  "$top/tests/fuzz/run" 20 || failed=1
fi
echo
printf '%s\n' "${summaries[@]}" | sed '/^$/d'
if [ "$failed" -ne 0 ]; then
  echo "Some tests failed."
  exit 1
fi

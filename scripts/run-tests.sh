#!/usr/bin/env bash
# Builds and runs every test twice: once plainly, once with AddressSanitizer
# and UndefinedBehaviorSanitizer. Fails when either run fails.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/ensure-packages.sh"
jobs="${JOBS:-$(nproc)}"  # JOBS=8 on a shared machine

run_suite() {
  local dir="$1"; shift
  echo "== $dir"
  cmake -S "$top" -B "$top/$dir" "$@" >/dev/null
  cmake --build "$top/$dir" -j"$jobs"
  (cd "$top/$dir" && ctest --output-on-failure -j"$jobs" --timeout 300)
}

failed=0
run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo || failed=1
run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DOSTRIVANE_SANITIZE=ON || failed=1
if [ -x "$top/tests/fuzz/run" ]; then
  "$top/tests/fuzz/run" 20 || failed=1
fi
if [ "$failed" -ne 0 ]; then
  echo "Some tests failed."
  exit 1
fi
echo "All tests passed in both builds."

#!/usr/bin/env bash
# Builds the program without the test suite (so without the test toolchain)
# and starts the questionnaire in build-demo/demo, which holds the two
# pictures; BBSAPP.TXT lands there.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/ensure-packages.sh" --build
build="$top/build-demo"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOSTRIVANE_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target ostrivane pictures >/dev/null
demo="$build/demo"
cd "$demo"
status=0
"$build/ostrivane" || status=$?
echo
if [ -f "$demo/BBSAPP.TXT" ]; then
  echo "The application was written to $demo/BBSAPP.TXT"
else
  echo "No application was written (looked for $demo/BBSAPP.TXT)"
fi
exit "$status"

#!/usr/bin/env bash
# Builds the program and starts the questionnaire in build/demo, which holds
# the two pictures; BBSAPP.TXT lands there.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/ensure-packages.sh"
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build" -j"$(nproc)" --target ostrivane pictures >/dev/null
demo="$top/build/demo"
cd "$demo"
status=0
"$top/build/ostrivane" || status=$?
echo
if [ -f "$demo/BBSAPP.TXT" ]; then
  echo "The application was written to $demo/BBSAPP.TXT"
else
  echo "No application was written (looked for $demo/BBSAPP.TXT)"
fi
exit "$status"

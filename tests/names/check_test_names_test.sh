#!/usr/bin/env bash
# The name checker on small lists: a sound list passes, and each kind of bad
# name fails with its reason.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
checker="$here/check_test_names.sh"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
failures=0

sound=$'Layering.EveryIncludeOfSrcFollowsTheLayerOrder\nBounds/MoveCursorRefusedTest.RaisesError5AndLeavesTheCursor/Row0_Column1\nSignals/TerminationSignal.AtEachWait/QUIT'

# name | the name added to the sound list | what the report must say
cases=(
  "sound list||"
  "raw bytes|Bounds/MoveCursorRefusedTest.RaisesError5/16-byte object <1A-00 00-00>|raw bytes"
  "pointer value|Rows/Table.Works/0x55d0c3a0|a pointer value"
  "printed value|Signals/Ending.Works/QUIT  # GetParam() = 3|a printed value instead of a case name"
  "number alone|Rows/AdvanceLineTest.MovesTheCursorWithoutScrolling/3|a case known by its number alone"
  "duplicate|Layering.EveryIncludeOfSrcFollowsTheLayerOrder|named twice"
  "control byte|Keys/Table.Works/Esc"$'\x1b'"|unprintable bytes or blanks"
)

for entry in "${cases[@]}"; do
  IFS='|' read -r name added expected <<<"$entry"
  list="$scratch/${name// /_}"
  printf '%s\n' "$sound" > "$list"
  [ -n "$added" ] && printf '%s\n' "$added" >> "$list"
  report="$("$checker" --list "$list" 2>&1)"
  status=$?
  if [ -z "$expected" ]; then
    if [ "$status" -ne 0 ]; then
      echo "FAIL $name: the checker refused sound names: $report"; failures=$((failures + 1))
    else
      echo "ok   $name"
    fi
  elif [ "$status" -ne 1 ] || [[ "$report" != *"$expected: $added"* ]]; then
    echo "FAIL $name: status $status, wanted 1 and '$expected: $added'; got: $report"; failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
done
[ "$failures" -eq 0 ] || exit 1

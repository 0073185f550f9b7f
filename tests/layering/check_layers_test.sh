#!/usr/bin/env bash
# The layering checker on a small fixture tree: it passes the tree as it is
# and fails each way the tree can break its order, naming the fault.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
checker="$here/check_layers.sh"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
failures=0

# name | how the fixture is broken (a shell command run in the tree) | what the report must say
cases=(
  "tree as it is|true|"
  "upward include|echo '#include \"keyboard/line_input.h\"' >> screen/text_screen.h|screen/text_screen.h includes keyboard/line_input.h: keyboard lies above screen"
  "include of a folder beside it|echo '#include \"keyboard/line_input.h\"' >> files/channels.cpp|files/channels.cpp includes keyboard/line_input.h: files may not use keyboard"
  "include of a layer below that its line leaves out|sed -i 's/^files: base screen/files: base/' LAYERS|files/channels.h includes screen/text_screen.h: files may not use screen"
  "bottom layer using another|echo '#include \"screen/text_screen.h\"' >> base/byte_string.h|base/byte_string.h includes screen/text_screen.h: screen lies above base"
  "cycle in the order|sed -i 's/^screen: base/screen: base keyboard/' LAYERS|LAYERS: screen uses keyboard, which is not a layer below it"
  "folder missing from the order|mkdir extra && echo '#pragma once' > extra/thing.h|extra/ is not in LAYERS"
)

for entry in "${cases[@]}"; do
  IFS='|' read -r name breakage expected <<<"$entry"
  tree="$scratch/${name// /_}"
  cp -r "$here/fixture" "$tree"
  (cd "$tree" && eval "$breakage")
  report="$("$checker" "$tree" 2>&1)"
  status=$?
  if [ -z "$expected" ]; then
    if [ "$status" -ne 0 ]; then
      echo "FAIL $name: the checker refused a sound tree: $report"; failures=$((failures + 1))
    else
      echo "ok   $name"
    fi
  elif [ "$status" -ne 1 ] || [[ "$report" != *"$expected"* ]]; then
    echo "FAIL $name: status $status, wanted 1 and the line '$expected'; got: $report"; failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
done
[ "$failures" -eq 0 ] || exit 1

#!/usr/bin/env bash
# Fails on any include in a source tree that runs against its layer order.
#   check_layers.sh SRC_DIR
# SRC_DIR/LAYERS lists the folders from the bottom up, each as
# "folder: folders it may use". A folder may use only folders on lines above
# its own, so the order has no cycle; a file of a folder may include only its
# own folder and the folders its line names. Files at the top of SRC_DIR
# (main.cpp) may include anything.
set -euo pipefail
src="${1:?usage: check_layers.sh SRC_DIR}"
layers="$src/LAYERS"
[ -f "$layers" ] || { echo "no layer order: $layers is missing"; exit 2; }

declare -A uses=()
declare -A below=()  # the folders on lines above a folder's own
seen=""
failures=0
fail() { echo "$1"; failures=$((failures + 1)); }

while IFS= read -r line; do
  line="${line%%#*}"
  [[ "$line" =~ ^[[:space:]]*$ ]] && continue
  if [[ ! "$line" =~ ^([a-z_]+):(.*)$ ]]; then
    fail "LAYERS: a line is not 'folder: folders': $line"
    continue
  fi
  folder="${BASH_REMATCH[1]}"
  uses[$folder]=" $(echo ${BASH_REMATCH[2]}) "
  below[$folder]="$seen"
  for used in ${uses[$folder]}; do
    [[ "$seen" == *" $used "* ]] || fail "LAYERS: $folder uses $used, which is not a layer below it"
  done
  seen="$seen $folder "
done <"$layers"

for dir in "$src"/*/; do
  folder="$(basename "$dir")"
  [ -n "${uses[$folder]+set}" ] || fail "$folder/ is not in LAYERS"
done

while IFS= read -r -d '' file; do
  relative="${file#"$src"/}"
  [[ "$relative" == */* ]] || continue  # the top (main.cpp) wires everything
  folder="${relative%%/*}"
  [ -n "${uses[$folder]+set}" ] || continue
  while IFS= read -r included; do
    target="${included%%/*}"
    [[ "$included" == */* ]] || continue
    [ -n "${uses[$target]+set}" ] || continue  # not one of our folders
    [ "$target" = "$folder" ] && continue
    [[ "${uses[$folder]}" == *" $target "* ]] && continue
    if [[ "${below[$folder]}" == *" $target "* ]]; then
      fail "$relative includes $included: $folder may not use $target (not on its line in LAYERS)"
    else
      fail "$relative includes $included: $target lies above $folder"
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find "$src" -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.h.in' \) -print0 | sort -z)

if [ "$failures" -ne 0 ]; then
  echo "$failures layering fault(s) in $src"
  exit 1
fi
echo "every include of $src follows $layers"

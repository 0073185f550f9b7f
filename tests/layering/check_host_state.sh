#!/usr/bin/env bash
# Fails when an object of the given archive keeps mutable data at namespace
# scope (or in a function's static), other than the objects named after it:
# the signal handler's, which has nowhere else to keep its flags. Mutable
# data is what lands in .bss or .data (not the read-only relocated data of
# tables and vtables); inline constants each object carries a copy of are
# marked unique and left out.
set -euo pipefail
archive="$1"
shift
allowed=" $* "
found="$(objdump -t -C "$archive" | awk -v allowed="$allowed" '
  / file format / { object = $1; sub(/:$/, "", object); next }
  {
    section = ""
    for (i = 2; i <= NF; ++i) if ($i ~ /^\./ || $i == "*ABS*" || $i == "*UND*") { section = $i; flags = substr($0, 18, 7); break }
    if (section !~ /^\.(bss|data)(\.|$)/ || section ~ /^\.data\.rel\.ro/) next
    if (flags !~ /O/ || flags ~ /[uw]/) next
    if (index(allowed, " " object " ") > 0) next
    name = $0; sub(/^.*\t[0-9a-f]+ /, "", name)
    print object ": " name
  }')"
if [ -n "$found" ]; then
  echo "mutable state at namespace scope:" >&2
  echo "$found" >&2
  exit 1
fi

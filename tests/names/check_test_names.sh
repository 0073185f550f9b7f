#!/usr/bin/env bash
# Fails on any test name that is not readable, stable from run to run and
# unique: a case named by its raw bytes ("8-byte object <41-00 ...>"), by an
# address (0x55d0...), by a printed value instead of a name, by its number
# alone (a parameterised suite without a name generator), or a name given
# twice. Prints each such name with the reason.
#
#   check_test_names.sh --ctest CTEST BUILD_DIR   the names `ctest -N` lists there
#   check_test_names.sh --list FILE               one name a line
set -uo pipefail

case "${1:-}" in
  --ctest)
    [ "$#" -eq 3 ] || { echo "usage: $0 --ctest CTEST BUILD_DIR" >&2; exit 2; }
    # Listed through a scratch folder that includes the build, so that this
    # listing, run from within a test run, leaves that run's log alone.
    scratch="$(mktemp -d)"
    trap 'rm -rf "$scratch"' EXIT
    build="$(cd "$3" && pwd)"
    printf 'subdirs("%s")\n' "$build" > "$scratch/CTestTestfile.cmake"
    listing="$(cd "$scratch" && "$2" -N)" || { echo "ctest -N failed for $3" >&2; exit 2; }
    names="$(sed -n 's/^ *Test *#[0-9]*: //p' <<<"$listing")"
    ;;
  --list)
    [ "$#" -eq 2 ] || { echo "usage: $0 --list FILE" >&2; exit 2; }
    names="$(cat "$2")" || exit 2
    ;;
  *)
    echo "usage: $0 --ctest CTEST BUILD_DIR | --list FILE" >&2
    exit 2
    ;;
esac

if [ -z "$names" ]; then
  echo "no test names found"
  exit 1
fi

faults=0
fault() {
  echo "$2: $1"
  faults=$((faults + 1))
}

while IFS= read -r name; do
  if [[ "$name" == *"-byte object <"* ]]; then fault "$name" "raw bytes"; continue; fi
  if [[ "$name" =~ 0x[0-9a-fA-F] ]]; then fault "$name" "a pointer value"; continue; fi
  if [[ "$name" == *"GetParam()"* ]]; then fault "$name" "a printed value instead of a case name"; continue; fi
  if [[ "$name" =~ [^[:print:]] ]] || [[ "$name" == *" "* ]]; then fault "$name" "unprintable bytes or blanks"; continue; fi
  if [[ "$name" =~ ^[^./]+/[^.]+\.[^/]+/[0-9]+$ ]]; then fault "$name" "a case known by its number alone"; continue; fi
done <<<"$names"

while IFS= read -r twice; do
  [ -n "$twice" ] && fault "$twice" "named twice"
done < <(sort <<<"$names" | uniq -d)

count="$(wc -l <<<"$names")"
if [ "$faults" -ne 0 ]; then
  echo "$faults of $count test names are not readable, stable and unique"
  exit 1
fi
echo "$count test names, each readable, stable and unique"

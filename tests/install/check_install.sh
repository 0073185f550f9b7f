#!/usr/bin/env bash
# Installs the build into a scratch prefix; the programs, both pictures with
# their ANSI sources and both manual pages must be there, the pages must
# render with man -l without a warning, and the programs must answer. The
# README's uninstall recipe for a DESTDIR install must leave nothing behind.
# Exit 77 (skipped) without man.
set -euo pipefail
build="$1"
command -v man >/dev/null || { echo "SKIPPED: man is not installed, so the pages cannot be rendered"; exit 77; }
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
prefix="$scratch/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null

failed=0
for file in bin/ostrivane bin/bsvtool share/ostrivane/introjvq.bsv share/ostrivane/introjvq.ans \
            share/ostrivane/page2.bsv share/ostrivane/page2.ans share/man/man1/ostrivane.1.gz share/man/man1/bsvtool.1.gz \
            share/doc/ostrivane/copyright share/doc/ostrivane/changelog.gz; do
  [ -f "$prefix/$file" ] || { echo "missing after install: $file"; failed=1; }
done

for page in ostrivane bsvtool; do
  rendered="$scratch/$page.txt"
  warnings="$scratch/$page.warnings"
  if ! MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l "$prefix/share/man/man1/$page.1.gz" >"$rendered" 2>"$warnings"; then
    echo "man -l failed on $page.1"; failed=1
  fi
  if [ -s "$warnings" ]; then
    echo "man -l warned on $page.1:"; cat "$warnings"; failed=1
  fi
  for section in NAME SYNOPSIS DESCRIPTION FILES ENVIRONMENT "EXIT STATUS" EXAMPLES; do
    grep -q "^$section" "$rendered" || { echo "$page.1 has no $section section"; failed=1; }
  done
  # Filled in at configure time: no @NAME@ left over.
  if zgrep -q '@[A-Z_]*@' "$prefix/share/man/man1/$page.1.gz"; then
    echo "$page.1 holds an unfilled @...@"; failed=1
  fi
done
for words in "ANSWERS FILES" KEYS LANG TERM COLORTERM NO_COLOR NO87 BBSAPP.TXT share/ostrivane; do
  grep -q -- "$words" "$scratch/ostrivane.txt" || { echo "ostrivane(1) does not mention $words"; failed=1; }
done

# The README's uninstall of a DESTDIR install: every file goes, and the
# folders the install made are left neither empty nor behind.
configured="$(sed -n 's/^CMAKE_INSTALL_PREFIX:[A-Z]*=//p' "$build/CMakeCache.txt")"
stage="$scratch/stage"
DESTDIR="$stage" cmake --install "$build" >/dev/null
[ -f "$stage$configured/bin/ostrivane" ] || { echo "DESTDIR install: no $configured/bin/ostrivane under the stage"; failed=1; }
sed "s|^|$stage|" "$build/install_manifest.txt" | xargs -d '\n' rm -f
(cd "$stage$configured/share" &&
 rmdir --ignore-fail-on-non-empty ostrivane doc/ostrivane doc man/man1 lintian/overrides lintian)
left="$(find "$stage" -type f)"
[ -z "$left" ] || { echo "left after the uninstall:"; echo "$left"; failed=1; }
for folder in ostrivane doc/ostrivane doc man/man1 lintian; do
  [ ! -e "$stage$configured/share/$folder" ] || { echo "uninstall left share/$folder"; failed=1; }
done

"$prefix/bin/ostrivane" --version | grep -q '^ostrivane ' || { echo "installed ostrivane --version"; failed=1; }
"$prefix/bin/bsvtool" --version | grep -q '^bsvtool ' || { echo "installed bsvtool --version"; failed=1; }
exit "$failed"

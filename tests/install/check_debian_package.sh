#!/usr/bin/env bash
# cpack -G DEB on the build, with its work files in a scratch directory:
# the package must hold both programs (stripped), the pictures with their
# sources, the manual pages (gzip -9n), the copyright file and the
# changelog, and its control file must name the dependencies that
# dpkg-shlibdeps found, the coordinator addresses of this build, its
# section and priority. A build configured with other addresses must name
# those instead. lintian must find no error and no warning but those the
# package overrides, each with its reason; it checks the package as the
# README's recipe makes it, under /usr (this build's own prefix is
# /usr/local, which no Debian package may use).
# Exit 77 (skipped) without dpkg-deb, dpkg-shlibdeps or lintian.
set -euo pipefail
build="$1" coordinator="$2" aka="$3" version="$4" source="$5"
for tool in dpkg-deb dpkg-shlibdeps cpack lintian readelf; do
  command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is not installed, so no Debian package can be made"; exit 77; }
done
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
(cd "$scratch" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1) ||
  { cat "$scratch/cpack.log"; exit 1; }
package="$(ls "$scratch"/out/ostrivane_"$version"_*.deb)"

failed=0
dpkg-deb -c "$package" | awk '{print $NF}' >"$scratch/contents"
for file in bin/ostrivane bin/bsvtool share/ostrivane/introjvq.bsv share/ostrivane/introjvq.ans \
            share/ostrivane/page2.bsv share/ostrivane/page2.ans share/man/man1/ostrivane.1.gz \
            share/man/man1/bsvtool.1.gz share/doc/ostrivane/copyright share/doc/ostrivane/changelog.gz; do
  grep -q "/$file\$" "$scratch/contents" || { echo "the package lacks $file"; failed=1; }
done

unpacked="$scratch/unpacked"
dpkg-deb -x "$package" "$unpacked"
for program in "$unpacked"/usr/*/bin/*; do
  if readelf -S "$program" | grep -qE ' \.(symtab|debug_)'; then echo "$program is not stripped"; failed=1; fi
done
# gzip -9n: no file name and no time stamp in the header (flags 0, mtime 0),
# maximum compression (extra flags 2).
for compressed in "$unpacked"/usr/*/share/man/man1/*.gz "$unpacked"/usr/*/share/doc/ostrivane/changelog.gz; do
  header="$(od -An -tx1 -N10 "$compressed" | tr -d ' \n')"
  case "$header" in
    1f8b0800000000000203) ;;
    *) echo "$compressed is not gzip -9n (header $header)"; failed=1 ;;
  esac
done
copyright="$(echo "$unpacked"/usr/*/share/doc/ostrivane/copyright)"
head -n 1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  { echo "copyright is not in the machine-readable format"; failed=1; }
zcat "$unpacked"/usr/*/share/doc/ostrivane/changelog.gz | head -n 1 | grep -q "^ostrivane ($version) " ||
  { echo "the changelog does not start with version $version"; failed=1; }
[ "$(dpkg-deb -f "$package" Section)" = comm ] || { echo "section is not comm"; failed=1; }
[ "$(dpkg-deb -f "$package" Priority)" = optional ] || { echo "priority is not optional"; failed=1; }

# Debian's own checks, on the same build packaged under /usr.
(cd "$scratch" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/usr" \
   -D CPACK_PACKAGING_INSTALL_PREFIX=/usr >"$scratch/cpack-usr.log" 2>&1) || { cat "$scratch/cpack-usr.log"; exit 1; }
usr_package="$(ls "$scratch"/usr/ostrivane_"$version"_*.deb)"
lintian --no-cfg --fail-on error,warning "$usr_package" >"$scratch/lintian" 2>&1 || lintian_status=$?
# Shown with the overrides and their reasons (this run's status counts them).
echo "lintian:"; lintian --no-cfg --show-overrides "$usr_package" 2>&1 | grep -v '^running with root privileges' || true
if [ "${lintian_status:-0}" -ne 0 ] || grep -qE '^(E|W): ' "$scratch/lintian"; then
  echo "lintian found errors or warnings"; failed=1
fi
# Every override stands under a comment that gives its reason.
awk '/^#/ { reason = 1; next } /^[[:space:]]*$/ { reason = 0; next }
     { if (!reason) { print "override without a reason: " $0; bad = 1 } reason = 0 }
     END { exit bad }' "$source/packaging/lintian-overrides" || failed=1

depends="$(dpkg-deb -f "$package" Depends)"
echo "Depends: $depends"
case "$depends" in
  *"libc6 (>="*) ;;
  *) echo "no libc6 dependency with a version, as dpkg-shlibdeps gives"; failed=1 ;;
esac
description="$(dpkg-deb -f "$package" Description)"
for address in "$coordinator" "$aka"; do
  grep -qF "$address" <<<"$description" || { echo "the description does not name $address"; failed=1; }
done
[ "$(dpkg-deb -f "$package" Version)" = "$version" ] || { echo "package version is not $version"; failed=1; }

# Configured only, not built: the package description is fixed at configure time.
cmake -S "$source" -B "$scratch/other" -DOSTRIVANE_TESTS=OFF \
      -DOSTRIVANE_COORDINATOR_ADDRESS=2:250/7 -DOSTRIVANE_TEMPORARY_AKA_ADDRESS=2:250/999 >/dev/null
for address in 2:250/7 2:250/999; do
  tr '\n' ' ' <"$scratch/other/CPackConfig.cmake" | grep -q "CPACK_DEBIAN_PACKAGE_DESCRIPTION \"[^\"]*$address" ||
    { echo "a build configured with $address does not describe its package with it"; failed=1; }
done
exit "$failed"

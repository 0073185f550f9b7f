#!/usr/bin/env bash
# cpack -G DEB on the build, with its work files in a scratch directory:
# the package must hold both programs, the pictures with their sources and
# the manual pages, and its control file must name the dependencies that
# dpkg-shlibdeps found and the coordinator addresses of this build. A build
# configured with other addresses must name those instead.
# Exit 77 (skipped) without dpkg-deb or dpkg-shlibdeps.
set -euo pipefail
build="$1" coordinator="$2" aka="$3" version="$4" source="$5"
for tool in dpkg-deb dpkg-shlibdeps cpack; do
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
            share/ostrivane/page2.bsv share/ostrivane/page2.ans share/man/man1/ostrivane.1 share/man/man1/bsvtool.1; do
  grep -q "/$file\$" "$scratch/contents" || { echo "the package lacks $file"; failed=1; }
done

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

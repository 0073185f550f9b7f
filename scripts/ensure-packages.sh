#!/usr/bin/env bash
# Installs the Debian packages a build needs, when missing.
#   ensure-packages.sh --build [EXTRA...]  building and running the program only
#   ensure-packages.sh [EXTRA...]          that, and the tests and fuzzers as well
# As root it runs apt-get; otherwise it prints the one command to run and stops.
set -euo pipefail

build_packages=(cmake g++ make libncurses-dev)
test_packages=(pkg-config googletest libgtest-dev libvterm-dev clang binkd crashmail lintian emacs-nox ncurses-term mosh openssh-server xvfb xdotool imagemagick stterm rxvt-unicode pterm qterminal)

packages=("${build_packages[@]}")
if [ "${1:-}" = "--build" ]; then
  shift
else
  packages+=("${test_packages[@]}")
fi
packages+=("$@")

is_installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

# The fuzzers need the runtime of the clang that is installed, or that
# apt-get would install as "clang": libclang-rt-N-dev for clang N, which
# releases before it shipped inside libclang-common-N-dev.
clang_major() {
  local clang
  if clang="$(command -v clang)"; then
    clang --version | sed -n 's/.*clang version \([0-9][0-9]*\).*/\1/p' | head -n 1
  else
    apt-cache depends clang 2>/dev/null | sed -n 's/.*Depends: clang-\([0-9][0-9]*\)$/\1/p' | head -n 1
  fi
}

clang_runtime_package() {
  local major="$1"
  if apt-cache show "libclang-rt-$major-dev" >/dev/null 2>&1 || is_installed "libclang-rt-$major-dev"; then
    echo "libclang-rt-$major-dev"
  else
    echo "libclang-common-$major-dev"
  fi
}

for package in "${packages[@]}"; do
  if [ "$package" = clang ]; then
    major="$(clang_major)"
    [ -n "$major" ] && packages+=("$(clang_runtime_package "$major")")
  fi
done

missing=()
for package in "${packages[@]}"; do
  is_installed "$package" || missing+=("$package")
done
[ "${#missing[@]}" -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}" >/dev/null
else
  echo "Missing packages. Run this once, then try again:"
  echo "  sudo apt-get install -y ${missing[*]}"
  exit 1
fi

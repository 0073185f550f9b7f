#!/usr/bin/env bash
# Takes the README's screenshots in a real terminal emulator: xterm on a
# virtual X display, 80x25, UTF-8, running the program from a build tree.
#   tools/screenshots.sh [BUILD_DIR]   (default: build)
# Writes docs/title.png (the title picture) and docs/question.png (the
# second picture with questions being answered). Needs xterm, xvfb,
# xdotool and imagemagick (apt-get install xterm xvfb xdotool imagemagick).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$top/build}" && pwd)"
for tool in Xvfb xterm xdotool import; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: apt-get install xterm xvfb xdotool imagemagick"; exit 1; }
done
[ -x "$build/ostrivane" ] || { echo "no $build/ostrivane: build first"; exit 1; }

scratch="$(mktemp -d)"
display=":$((90 + RANDOM % 100))"
cleanup() {
  [ -n "${xterm_pid:-}" ] && kill "$xterm_pid" 2>/dev/null || true
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
cp "$build/introjvq.bsv" "$build/page2.bsv" "$scratch/"

Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY="$display"
for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

LANG=C.UTF-8 LC_ALL=C.UTF-8 COLORTERM=truecolor xterm -u8 -geometry 80x25 -fa "DejaVu Sans Mono" -fs 13 \
  -bg black -fg grey -b 0 -xrm 'XTerm*cursorBlink: false' -title ostrivane \
  -e sh -c "cd '$scratch' && exec '$build/ostrivane'" &
xterm_pid=$!
window=""
for _ in $(seq 50); do
  window="$(xdotool search --name '^ostrivane$' 2>/dev/null | head -n 1)" && [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "xterm did not open"; exit 1; }
xdotool windowfocus --sync "$window"
sleep 1.5

shoot() { import -window "$window" "$top/docs/$1"; echo "docs/$1"; }
type_keys() { xdotool type --delay 30 "$1"; }
mkdir -p "$top/docs"
shoot title.png

type_keys x
sleep 0.8
type_keys n
for answer in "Glimt's Funhouse" 555-1234 555-0000 "12 Harbour Road"; do
  sleep 0.3
  type_keys "$answer"
  xdotool key Return
done
sleep 0.3
type_keys Springf
sleep 0.8
shoot question.png

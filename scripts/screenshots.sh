#!/usr/bin/env bash
# Takes a screenshot of each mode of Vantorel Pro into docs/: the program is built if needed,
# copied into a scratch folder (so its history file and temporary files stay out of the build
# tree), started under a virtual X server and driven with xdotool against a demo page served on
# the loopback interface. Run again at any time; the pictures are replaced.
#   scripts/screenshots.sh [BUILD_DIR]      (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-build}
source scripts/deps.sh
vantorel_install_deps xdotool imagemagick python3
vantorel_fetch_axe
if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" --target vantorel

scratch=$(mktemp -d)
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
mkdir -p "$scratch/prog"
cp "$build/src/app/vantorel" "$scratch/prog/"
[ -f "$build/src/app/help.chm" ] && cp "$build/src/app/help.chm" "$scratch/prog/"

# The demo site, on a free loopback port.
python3 - "$root/docs/demo" "$scratch/port" >/dev/null 2>&1 <<'PY' &
import functools, http.server, sys
handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=sys.argv[1])
server = http.server.HTTPServer(("127.0.0.1", 0), handler)
open(sys.argv[2], "w").write(str(server.server_address[1]))
server.serve_forever()
PY
server_pid=$!
for _ in $(seq 50); do [ -s "$scratch/port" ] && break; sleep 0.1; done
address="http://127.0.0.1:$(cat "$scratch/port")/index.html"

mkdir -p docs
export SCRATCH=$scratch ADDRESS=$address DOCS=$root/docs
export QT_QPA_PLATFORM=xcb
export HOME=$scratch   # a clean per-user data folder and browser profile
status=0
xvfb-run -a -s "-screen 0 1024x768x24" bash -euo pipefail -c '
  "$SCRATCH/prog/vantorel" >"$SCRATCH/log" 2>&1 &
  pid=$!
  # The main window is found again before each step.
  main() { xdotool search --sync --onlyvisible --name "^Vantorel Pro - v.1.0$" | tail -n1; }
  shot() { import -window "$1" "$DOCS/$2"; echo "wrote docs/$2"; }
  click() { xdotool mousemove --window "$(main)" "$1" "$2" click 1; sleep 0.5; }
  # Waits until the window stops changing: while a load runs the busy bar sweeps across the
  # status strip; a blinking caret changes only a few pixels.
  settle() {
    local a="$SCRATCH/a.png" b="$SCRATCH/b.png" changed
    for _ in $(seq 60); do
      import -window "$(main)" "$a"; sleep 0.7; import -window "$(main)" "$b"
      changed=$(compare -metric AE "$a" "$b" null: 2>&1 || true)
      [ "${changed%%.*}" -lt 60 ] 2>/dev/null && return 0
    done
    echo "screenshots: the window did not settle" >&2
  }
  main >/dev/null
  sleep 1
  # Places inside the window (759 x 520 at start): the address box right of "Address:", the
  # second mode tab along the bottom edge, the second and fourth result tabs of browser mode, the
  # About link.
  address=(300 8); browser_tab=(420 506); hyperlinks_tab=(315 233); images_tab=(458 233)
  about_link=(56 80)

  # HTTP mode: Go! on the demo page.
  click "${address[@]}"
  xdotool type --delay 5 "$ADDRESS"
  xdotool key Return
  sleep 1
  settle
  shot "$(main)" screenshot-http-mode.png

  # Browser mode: the same address through the browser engine, its parsed body in front.
  click "${browser_tab[@]}"
  click "${address[@]}"
  xdotool key Return
  sleep 3
  settle
  shot "$(main)" screenshot-browser-mode.png
  click "${hyperlinks_tab[@]}"
  shot "$(main)" screenshot-browser-links.png

  # The script and alt-text marks: a page its script changes, its image list in front once the
  # scripts-off read is in.
  click "${address[@]}"
  xdotool key ctrl+a
  xdotool type --delay 5 "${ADDRESS%index.html}marks.html"
  xdotool key Return
  sleep 3
  settle
  click "${hyperlinks_tab[@]}"
  settle
  shot "$(main)" screenshot-browser-marks.png
  click "${images_tab[@]}"
  sleep 1
  shot "$(main)" screenshot-browser-alt-marks.png

  # The About box.
  click "${about_link[@]}"
  about=$(xdotool search --sync --onlyvisible --name "^About Vantorel Pro$" | tail -n1)
  sleep 0.5
  shot "$about" screenshot-about.png
  xdotool key Escape || true

  kill "$pid"
  wait "$pid" 2>/dev/null || true
' || status=$?
if [ "$status" -ne 0 ]; then
  echo "screenshots: the program's output:" >&2
  tail -n 20 "$scratch/log" >&2 || true
fi
exit "$status"

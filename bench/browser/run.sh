#!/bin/bash
# `vantorel-cli page` (load, lists, body, the scripts-off read) against the same Chromium's own
# `--headless --dump-dom` of the same page, in the same run: generated book pages of many scripts
# (about 1 MB and 8 MB) from a loopback server, median of RUNS each, and the ratio (goal <= 1.1).
# Usage: bench/browser/run.sh BUILD_DIR [RUNS]   (configured with -DVANTOREL_BUILD_BENCH=ON, built)
set -euo pipefail
build=$(cd "${1:?usage: run.sh BUILD_DIR [RUNS]}" && pwd)
runs=${2:-5}
page_cli="$build/src/cli/vantorel-cli-page"
# The engine the program runs when nothing is chosen: the headless shell where installed.
chromium=${VANTOREL_CHROMIUM:-}
if [ -z "$chromium" ]; then
  chromium=/usr/lib/chromium/chromium
  [ -x /usr/lib/chromium/chromium-headless-shell ] && chromium=/usr/lib/chromium/chromium-headless-shell
fi
echo "engine: $chromium"
sandbox=()
[ "$(id -u)" -eq 0 ] && sandbox=(--no-sandbox)
tmp=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; rm -rf "$tmp"' EXIT

mkdir -p "$tmp/www"
# Chapters of text, each followed by a script that computes a little and adds to the document.
python3 - "$tmp/www" <<'PY'
import sys
text = ("Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor "
        "incididunt ut labore et dolore magna aliqua. ") * 36
for name, chapters in (("book1.html", 200), ("book8.html", 1600)):
    parts = ['<!DOCTYPE html><html><head><meta charset="utf-8"><title>book</title></head><body>']
    for i in range(chapters):
        parts.append('<h2 id="c%d">Chapter %d</h2><p>%s</p>' % (i, i, text))
        parts.append('<script>(function () { var s = 0; for (var k = 0; k < 100000; k++) '
                     's = (s + k * %d) %% 1000003; var a = document.createElement("a"); '
                     'a.href = "#c" + (s %% %d); a.textContent = "see " + s; '
                     'document.body.appendChild(a); })();</script>' % (i + 1, chapters))
    parts.append('</body></html>')
    open(sys.argv[1] + '/' + name, 'w').write('\n'.join(parts))
PY
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -m http.server --bind 127.0.0.1 --directory "$tmp/www" "$port" > /dev/null 2>&1 &
pid=$!
for _ in $(seq 50); do curl -s -o /dev/null "http://127.0.0.1:$port/" && break; sleep 0.1; done

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
timeit() { local s e; s=$(date +%s.%N); "$@" > /dev/null 2>&1; e=$(date +%s.%N); echo "$e - $s" | bc; }
dump() {
  "$chromium" --headless "${sandbox[@]}" --user-data-dir="$tmp/profile" --no-first-run \
    --disable-background-networking --disable-component-update --dump-dom "$1"
  rm -rf "$tmp/profile"
}

for page in book1.html book8.html; do
  url="http://127.0.0.1:$port/$page"
  : > "$tmp/dump.txt"; : > "$tmp/page.txt"
  # Alternating runs, so a change in the machine's load falls on both alike.
  for _ in $(seq "$runs"); do
    timeit dump "$url" >> "$tmp/dump.txt"
    timeit "$page_cli" page "$url" --out "$tmp/out" --chromium "$chromium" >> "$tmp/page.txt"
  done
  dump_t=$(median < "$tmp/dump.txt")
  page_t=$(median < "$tmp/page.txt")
  printf '%s (%s bytes), median of %s: vantorel-cli page %.3f s, --dump-dom %.3f s, ratio %.2f (goal <= 1.1)\n' \
    "$page" "$(stat -c %s "$tmp/www/$page")" "$runs" "$page_t" "$dump_t" \
    "$(echo "$page_t / $dump_t" | bc -l)"
done

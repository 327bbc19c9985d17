#!/bin/bash
# `vantorel-cli page` against one engine load of the same page (bench_pageload), in the same run:
# a generated 1.9 MB book page of many scripts from a loopback server, median of 5 each, and the
# ratio (goal <= 1.15). The page command runs three loads at once (the browser's, the hidden
# editing page's, both running the page's scripts, and the scripts-off read, which lays nothing
# out), so it needs free cores to reach the goal; the time of two separate engine loads started
# together is printed beside it as the floor on the machine as it is.
# Usage: bench/browser/run.sh BUILD_DIR [RUNS]   (configured with -DVANTOREL_BUILD_BENCH=ON, built)
set -euo pipefail
build=$(cd "${1:?usage: run.sh BUILD_DIR [RUNS]}" && pwd)
runs=${2:-5}
page_cli="$build/src/cli/vantorel-cli-page"
loader="$build/bench/browser/bench_pageload"
tmp=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; rm -rf "$tmp"' EXIT

mkdir -p "$tmp/www"
# Chapters of text, each followed by a script that computes a little and adds to the document.
python3 - "$tmp/www/book.html" <<'PY'
import sys
text = ("Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor "
        "incididunt ut labore et dolore magna aliqua. ") * 36
parts = ['<!DOCTYPE html><html><head><meta charset="utf-8"><title>book</title></head><body>']
for i in range(400):
    parts.append('<h2 id="c%d">Chapter %d</h2><p>%s</p>' % (i, i, text))
    parts.append('<script>(function () { var s = 0; for (var k = 0; k < 400000; k++) '
                 's = (s + k * %d) %% 1000003; var a = document.createElement("a"); '
                 'a.href = "#c" + (s %% 400); a.textContent = "see " + s; '
                 'document.body.appendChild(a); })();</script>' % (i + 1))
parts.append('</body></html>')
open(sys.argv[1], 'w').write('\n'.join(parts))
PY
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -m http.server --bind 127.0.0.1 --directory "$tmp/www" "$port" > /dev/null 2>&1 &
pid=$!
for _ in $(seq 50); do curl -s -o /dev/null "http://127.0.0.1:$port/" && break; sleep 0.1; done
url="http://127.0.0.1:$port/book.html"

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
timeit() { local s e; s=$(date +%s.%N); "$@" > /dev/null 2>&1; e=$(date +%s.%N); echo "$e - $s" | bc; }

export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
# Alternating runs, so a change in the machine's load falls on both alike.
two() { "$loader" "$url" & "$loader" "$url"; wait $!; }
: > "$tmp/load.txt"; : > "$tmp/two.txt"; : > "$tmp/page.txt"
for _ in $(seq "$runs"); do
  timeit "$loader" "$url" >> "$tmp/load.txt"
  timeit two >> "$tmp/two.txt"
  timeit "$page_cli" page "$url" --out "$tmp/out" >> "$tmp/page.txt"
done
load_t=$(median < "$tmp/load.txt")
two_t=$(median < "$tmp/two.txt")
page_t=$(median < "$tmp/page.txt")
printf 'page book.html (%s bytes), median of %s:\n' "$(stat -c %s "$tmp/www/book.html")" "$runs"
printf '  vantorel-cli page %.3f s, one engine load %.3f s, ratio %.2f (goal <= 1.15)\n' \
  "$page_t" "$load_t" "$(echo "$page_t / $load_t" | bc -l)"
printf '  two engine loads at once %.3f s: vantorel-cli page / two at once %.2f\n' \
  "$two_t" "$(echo "$page_t / $two_t" | bc -l)"

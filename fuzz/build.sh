#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer (Debian: clang-14, libclang-rt-14-dev, which
# this script installs when missing, as ./test does for its packages).
#   fuzz/build.sh            fast targets, no sanitizers, in build-fuzz/   (for fuzzing)
#   fuzz/build.sh --sanitize ASan+UBSan targets in build-fuzz-asan/        (for replaying)
#   fuzz/build.sh [--sanitize] OUTPUT_DIR
# Fuzz, from the repository's root, at most two targets at once on a shared machine:
#   nice -n 19 build-fuzz/responsereader_fuzz -max_len=2048 -timeout=10 \
#     -dict=fuzz/http.dict fuzz/corpus/responsereader
#   nice -n 19 build-fuzz/httprules_fuzz -max_len=512 -dict=fuzz/http.dict fuzz/corpus/httprules
#   fuzz/loopback-only nice -n 19 build-fuzz/httpclient_fuzz -max_len=2048 -timeout=20 \
#     -dict=fuzz/http.dict fuzz/corpus/httpclient
#   fuzz/loopback-only nice -n 19 build-fuzz/httpstls_fuzz -max_len=2048 -timeout=20 \
#     -dict=fuzz/https.dict fuzz/corpus/httpstls
#   nice -n 19 build-fuzz/har_fuzz -max_len=4096 fuzz/corpus/har
# HTTPSTLS_FUZZ_KNOWN='part of a message|another' makes httpstls_fuzz pass over violations already
# reported (their inputs are in the corpus as pending findings), so that a run finds the others.
# Replay a corpus or a crash under the sanitizers by naming files or folders instead of fuzzing:
#   build-fuzz-asan/responsereader_fuzz -runs=1 fuzz/corpus/responsereader
# Keep the committed corpus small: merge a run's findings into it with -merge=1.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
sanitize=OFF
if [ "${1:-}" = "--sanitize" ]; then
  sanitize=ON
  shift
fi
default="$here/../build-fuzz"
[ "$sanitize" = ON ] && default="$here/../build-fuzz-asan"
out=${1:-$default}

missing=()
for p in clang-14 libclang-rt-14-dev cmake ninja-build pkg-config qt6-base-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}"
fi
if [ ! -f "$out/build.ninja" ]; then
  cmake -S "$here" -B "$out" -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 \
    -DVANTOREL_FUZZ_SANITIZE="$sanitize" >/dev/null
fi
cmake --build "$out" -j2
echo "$out"

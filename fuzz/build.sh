#!/bin/sh
# Builds the response reader fuzz target with clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer. Usage: fuzz/build.sh [OUTPUT_DIR]; then run
#   OUTPUT_DIR/responsereader_fuzz -max_total_time=300 -max_len=200000 fuzz/corpus
set -eu
here=$(cd "$(dirname "$0")" && pwd)
src="$here/../src"
out=${1:-"$here/../build-fuzz"}
mkdir -p "$out"
qt_inc=$(pkg-config --cflags Qt6Core)
qt_lib=$(pkg-config --libs Qt6Core)
# shellcheck disable=SC2086
clang++ -std=c++17 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -DQT_NO_CAST_FROM_ASCII -I"$src" $qt_inc \
  "$here/responsereader_fuzz.cpp" "$src/http/responsereader.cpp" "$src/http/httprules.cpp" \
  "$src/text/addressreader.cpp" "$src/text/asciicase.cpp" \
  $qt_lib -o "$out/responsereader_fuzz"
echo "$out/responsereader_fuzz"

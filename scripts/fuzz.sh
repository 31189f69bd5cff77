#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the wire decoder fuzz target with clang (libFuzzer, ASan, UBSan) and runs it for about
# 30 seconds on a copy of its seed corpus. Extra arguments go to the fuzzer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=${VV_FUZZ_BUILD:-build-fuzz}
seconds=${VV_FUZZ_SECONDS:-30}
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVV_FUZZ=ON -DVV_BUILD_TESTS=OFF -DVV_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target fuzz_wire_decoder -j"$(nproc)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp fuzz/wire_decoder/corpus/* "$work"/
mkdir -p "$build/fuzz-artifacts"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
"$build/fuzz/wire_decoder/fuzz_wire_decoder" -max_total_time="$seconds" -max_len=65536 \
  -artifact_prefix="$build/fuzz-artifacts/" "$@" "$work"

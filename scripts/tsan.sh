#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the server link tests, the whole window under a flood and serving metrics, and the metrics
# endpoint under 50 clients with ThreadSanitizer, and runs them. Any report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=${VV_TSAN_BUILD:-build-tsan}
targets=(test_wire_protocol test_soc_thread test_link_integration test_main_form test_metrics_endpoint)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVV_TSAN=ON -DVV_SANITIZE=OFF \
  -DVV_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j"${VV_JOBS:-2}" --target "${targets[@]}" vantorix-sim
export QT_QPA_PLATFORM="offscreen:configfile=$PWD/tests/support/offscreen_screen.json"
export VV_SIM=$PWD/$build/tools/vantorix-sim/vantorix-sim
export TSAN_OPTIONS="suppressions=$PWD/scripts/tsan.supp halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
for t in "${targets[@]}"; do
  echo "== $t"
  "$(find "$build/tests" -name "$t" -type f -executable | head -1)" "$@"
done

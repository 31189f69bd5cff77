#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds a release build and starts Vantoview; starts the bundled server simulator when
# nothing listens at the address and port that the settings name.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=build-release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVV_BUILD_TESTS=OFF -DVV_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"

# Address and port as the program will read them (options/Vantoview.ini, section gui).
ini=options/Vantoview.ini
addr=127.0.0.1; port=1025
if [ -f "$ini" ]; then
  read_key() { awk -v key="$1" -F= '
    /^[ \t]*\[/ { sec = tolower($0); gsub(/[ \t\r\[\]]/, "", sec); next }
    sec == "gui" { k = tolower($1); gsub(/[ \t\r]/, "", k); if (k == tolower(key)) { v = substr($0, index($0, "=") + 1); gsub(/^[ \t]+|[ \t\r]+$/, "", v); print v; exit } }' "$ini"; }
  a=$(read_key ServerAddr); p=$(read_key GUIPort)
  [[ "$a" =~ ^[0-9.\ ]+$ ]] && addr=$(echo "$a" | tr -d ' ' | sed -E 's/\.+/./g; s/^\.//; s/\.$//')
  [[ "$p" =~ ^[0-9]+$ ]] && port=$((p & 0xFFFF))
fi

sim_pid=
if ! (exec 3<>"/dev/tcp/$addr/$port") 2>/dev/null; then
  echo "Nothing listens at $addr:$port; starting the server simulator on 127.0.0.1:1025."
  "$build/tools/vantorix-sim/vantorix-sim" --port 1025 --rate 20 >/dev/null 2>&1 &
  sim_pid=$!
  trap '[ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true' EXIT
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: running Vantoview under Xvfb (a virtual X server)."
  xvfb-run -a -s "-screen 0 1280x1024x24" "$build/vantoview"
else
  "$build/vantoview"
fi

#!/usr/bin/env bash
# Installs what is missing, builds a release build and starts Flumo!.
# Without a display it runs the program on a virtual one for a few seconds
# and leaves a screenshot in build/flumo.png.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
flumo_install_missing "${flumo_packages[@]}"

cmake --preset release >/dev/null
cmake --build --preset release --target flumo -j"$(nproc)"
app=build/release/src/flumo

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$app" "$@"
fi

echo "No display found (neither DISPLAY nor WAYLAND_DISPLAY is set): starting Flumo! on a virtual display."
display=":$((90 + RANDOM % 100))"
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true' EXIT
sleep 1
DISPLAY="$display" "$app" "$@" &
app_pid=$!
sleep 4
DISPLAY="$display" import -window root build/flumo.png
kill "$app_pid" 2>/dev/null || true
wait "$app_pid" 2>/dev/null || true
echo "Screenshot saved to $(pwd)/build/flumo.png"

#!/usr/bin/env bash
# Installs what is missing, builds and runs every test through CTest.
# Usage: ./test.sh [preset]   (release by default; debug and asan work too)
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
flumo_install_missing "${flumo_packages[@]}"

preset="${1:-release}"
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j"$(nproc)"
ctest --preset "$preset" -j"$(nproc)"

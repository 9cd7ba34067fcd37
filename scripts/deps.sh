#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running need, and
# only those that are missing. Sourced by run.sh and test.sh.
set -euo pipefail

flumo_packages=(
  cmake make g++ pkg-config
  qt6-base-dev qt6-svg-dev libgl-dev
  libbenchmark-dev
  libgif-dev
  # Live graphs; the gait search (pagmo2, with MPI across machines); the step's
  # thread pool.
  qt6-charts-dev libpagmo-dev libopenmpi-dev openmpi-bin libtbb-dev
  # Qt Charts' CMake package needs Qt OpenGL's, which qt6-charts-dev does not pull in.
  libqt6opengl6-dev
  xvfb xauth imagemagick
  # Validators and the MIME database tool of the installed-tree tests, and
  # dpkg-shlibdeps for the Debian package's dependencies.
  desktop-file-utils appstream shared-mime-info dpkg-dev
  # Debian's package checker, run on the built .deb.
  lintian
  # The locales the on-screen number tests run the window in.
  locales-all
)
# The reader's fuzz target is built with clang and its libFuzzer runtime.
flumo_fuzz_packages=(clang libclang-rt-14-dev)

flumo_install_missing() {
  local missing=()
  local p
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
      sudo=(sudo)
    else
      echo "These packages are missing and neither root nor sudo is available: ${missing[*]}" >&2
      return 1
    fi
  fi
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

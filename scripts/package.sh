#!/usr/bin/env bash
# Builds the program's Debian package: installs the dependencies, builds a
# release configuration installed under /usr and runs cpack. Build settings
# (README) may follow, e.g. -DVEMRA_WEB_ORIGIN=https://app.example.
set -euo pipefail
root=$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/..
cd "$root"
bash scripts/install-deps.sh
build=${VEMRA_PACKAGE_BUILD_DIR:-build-package}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVEMRA_BUILD_TESTS=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr "$@"
cmake --build "$build" -j"$(nproc)" --target package
ls "$build"/*.deb

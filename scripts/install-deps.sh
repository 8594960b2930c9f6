#!/usr/bin/env bash
# Installs everything the build, the program and the tests need, from Debian's
# packages. This is the only list of dependencies: README, CI and the other
# scripts all come through here.
set -euo pipefail

packages=(
  # build
  build-essential cmake pkg-config git
  # libraries
  libgtk-3-dev libwebkit2gtk-4.1-dev libsecret-1-dev libglib2.0-dev libx11-dev
  libcurl4-openssl-dev nlohmann-json3-dev libbrotli-dev libasio-dev libidn2-dev
  libgtest-dev libgmock-dev brotli
  # the libFuzzer build (scripts/fuzz.sh): clang 16 reads C++23 with libc++;
  # llvm-16 holds llvm-symbolizer-16, which names the frames of its reports
  clang-16 libc++-16-dev libc++abi-16-dev libclang-rt-16-dev llvm-16
  # running the window without a desktop, and the tests' services
  xvfb xauth openbox x11-utils xdotool xclip imagemagick
  dbus dbus-x11 gnome-keyring libsecret-tools
  iproute2 util-linux openssl ca-certificates python3 nodejs procps
  # the benchmarks (bench/run): curl times the sign-in's platform calls
  curl
  # locale sources, for the tests under a locale with another decimal point
  locales
  # fonts for the Persian texts
  fonts-dejavu-core fonts-noto-core fonts-noto-color-emoji
  # the Debian package (cpack: dpkg-shlibdeps, file) and its metadata checks
  dpkg-dev file desktop-file-utils appstream
  # the Windows form: cross build with mingw-w64 (POSIX threads), GoogleTest's
  # sources, and Wine to run its tests
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 googletest wine wine64
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"

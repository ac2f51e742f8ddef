#!/usr/bin/env bash
# Installs what building, playing and testing Orvane needs on Debian 12, as root.
# Everything comes from Debian's packages, without recommends. It refuses to
# go on if the install would bring in a foreign video decoder library.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ clang libclang-rt-14-dev pkg-config
  # libraries
  qt6-base-dev libsdl2-dev libpng-dev libimagequant-dev
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev liblz4-dev zlib1g-dev python3
  # a real X server and sound server for the end-to-end tests
  xvfb xauth xdotool x11-utils imagemagick fonts-dejavu-core
  dbus pipewire pipewire-pulse wireplumber pulseaudio-utils
)

if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: run as root (apt-get install needs it)" >&2
  exit 1
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

export DEBIAN_FRONTEND=noninteractive
apt=(apt-get -o DPkg::Lock::Timeout=300 -y --no-install-recommends)
apt-get -o DPkg::Lock::Timeout=300 update -q
plan=$("${apt[@]}" -s install "${missing[@]}" | awk '/^Inst /{print $2}')
if echo "$plan" | grep -E -q '^(ffmpeg|libav[a-z]*[0-9]*|gstreamer1\.0-libav|pulseaudio)$'; then
  echo "install-deps: refusing: the install would bring in:" >&2
  echo "$plan" | grep -E '^(ffmpeg|libav[a-z]*[0-9]*|gstreamer1\.0-libav|pulseaudio)$' >&2
  exit 1
fi
"${apt[@]}" install "${missing[@]}"

#!/usr/bin/env bash
# Installs what building, playing and testing Orvane needs on Debian 12
# (or only the packages named: install-deps.sh PACKAGE...).
# It first checks what is missing and does nothing when nothing is; only then
# does it need root, and it uses sudo when run by a normal user. Everything
# comes from Debian's packages, without recommends. It refuses to go on if the
# install would bring in a foreign video decoder library.
set -euo pipefail

packages=(
  # build, and the formatting check
  cmake ninja-build g++ clang libclang-rt-14-dev pkg-config clang-format
  # the Debian package: dependencies from the linked libraries, metainfo check,
  # its manual pages rendered, its .desktop entry validated
  dpkg-dev file appstream lintian man-db desktop-file-utils
  # the player's icon at every size, drawn from its SVG (rsvg-convert)
  librsvg2-bin
  # libraries
  qt6-base-dev libsdl2-dev libpng-dev libgif-dev libimagequant-dev
  # the exporter's shared outputs: VP9, Opus, resampling, WebM, WebP
  libvpx-dev libopus-dev libsoxr-dev libebml-dev libmatroska-dev libwebp-dev
  # subtitles: libass lays text out, fontconfig finds the DejaVu fonts (below)
  libass-dev fontconfig
  # movies inside disc images (ISO 9660, raw-sector CD images) and archives
  libcdio-dev libarchive-dev
  # tests and benchmarks
  # xorriso makes the test disc images
  xorriso
  googletest libgtest-dev libgmock-dev libbenchmark-dev liblz4-dev zlib1g-dev python3
  # reading the WebM files back (libwebm's parser)
  libwebm-dev
  # a real X server and sound server for the end-to-end tests
  xvfb xauth xdotool x11-utils imagemagick fonts-dejavu-core
  dbus pipewire pipewire-pulse wireplumber pulseaudio-utils
  # the browser version (Emscripten); a real browser for it and for the WebM files
  emscripten chromium chromium-driver python3-selenium
  # XFCE's thumbnail service running orvane-thumbnail over a private session bus
  # (dbus above), a private MIME database, and GObject's D-Bus from Python
  tumbler shared-mime-info python3-gi
)
# Only the packages named on the command line, when some are.
[ $# -gt 0 ] && packages=("$@")

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "install-deps: these packages are missing and installing them needs root (or sudo):" >&2
    echo "  ${missing[*]}" >&2
    exit 1
  fi
  as_root=(sudo)
fi

echo "install-deps: installing ${missing[*]}" >&2
apt=("${as_root[@]}" env DEBIAN_FRONTEND=noninteractive
     apt-get -o DPkg::Lock::Timeout=300 -y --no-install-recommends)
"${as_root[@]}" apt-get -o DPkg::Lock::Timeout=300 update -q
# Foreign video decoders: ffmpeg's libraries (libavcodec59, libavformat59, ...),
# the GStreamer plugin over them, and the pulseaudio package (which pulls them in).
# libavahi* and libavif* are other projects and are fine.
foreign='^(ffmpeg|libav(codec|device|filter|format|resample|util)[a-z0-9-]*|libsw(scale|resample)[0-9]*|libpostproc[0-9]*|gstreamer1\.0-libav|pulseaudio)$'
plan=$(apt-get -o DPkg::Lock::Timeout=300 -y --no-install-recommends -s install "${missing[@]}" |
       awk '/^Inst /{print $2}')
if echo "$plan" | grep -E -q "$foreign"; then
  echo "install-deps: refusing: the install would bring in:" >&2
  echo "$plan" | grep -E "$foreign" >&2
  exit 1
fi
"${apt[@]}" install "${missing[@]}"

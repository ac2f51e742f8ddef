#!/usr/bin/env bash
# Builds the browser version of Orvane: one self-contained DIR/orvane.html
# (the decoding core compiled to WebAssembly and embedded), which works when
# opened from disk, offline.
#   bash scripts/web.sh DIR
# Installs Emscripten (Debian's package) first when it is missing.
set -euo pipefail
if [ $# -ne 1 ]; then
  echo "usage: bash scripts/web.sh DIR" >&2
  exit 2
fi
mkdir -p "$1"
out=$(cd "$1" && pwd)
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root=$PWD

command -v em++ > /dev/null 2>&1 || bash scripts/install-deps.sh emscripten python3

# Emscripten's node helpers need Debian's acorn module. Debian's package
# ships its system libraries prebuilt (with C++ exceptions through JavaScript).
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
work=${ORVANE_WEB_BUILD:-$root/build/web}
mkdir -p "$work/obj"

# The whole decoding core (it uses the standard library only) and the C API
# the page's worker calls.
mapfile -t core_sources < <(find src/core -name '*.cpp' | sort)
core_sources+=(web/api/OrvaneWeb.cpp)
cxxflags=(-std=c++20 -O3 -fexceptions -Wall -Wextra -Werror
          -Isrc/core -Iweb/api)

objects=()
for src in "${core_sources[@]}"; do
  obj=$work/obj/$(echo "$src" | tr '/' '_').o
  if [ ! -e "$obj" ] || [ "$src" -nt "$obj" ] || [ -n "$(find src/core web/api -name '*.h' -newer "$obj" | head -1)" ]; then
    em++ "${cxxflags[@]}" -c "$src" -o "$obj"
  fi
  objects+=("$obj")
done

exports=$(sed -n 's/^[a-zA-Z0-9_ *:]*\b\(ov_[a-z_]*\)(.*/"_\1"/p' web/api/OrvaneWeb.h | paste -sd, -)
em++ "${cxxflags[@]}" "${objects[@]}" -o "$work/orvane-core.js" \
  -sMODULARIZE=1 -sEXPORT_NAME=OrvaneCore -sSINGLE_FILE=1 -sENVIRONMENT=worker \
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=33554432 -sMAXIMUM_MEMORY=2147483648 \
  -sEXPORTED_FUNCTIONS="[$exports]" -sEXPORTED_RUNTIME_METHODS='["FS","UTF8ToString","ccall"]'

/usr/bin/python3 web/assemble.py "$work/orvane-core.js" web/page "$out/orvane.html"
echo "web: wrote $out/orvane.html ($(stat -c %s "$out/orvane.html") bytes)"

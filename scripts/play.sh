#!/usr/bin/env bash
# Installs what is missing, builds Orvane and plays a movie: the one given, or
# a demo movie the project generates itself.
#   scripts/play.sh [MOVIE.vmd]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANE_TESTS=OFF
cmake --build build/release -j"$(nproc)" --target orvane orvane-mkdemo

movie=${1:-}
if [ -z "$movie" ]; then
  movie=build/release/demo.vmd
  build/release/tools/mkdemo/orvane-mkdemo "$movie"
fi
exec build/release/src/shell/orvane "$movie"

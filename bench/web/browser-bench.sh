#!/usr/bin/env bash
# The browser version's figures (see browser_bench.py) for a configured and
# built build folder with ORVANE_WEB and ORVANE_BENCH on:
#   bench/web/browser-bench.sh BUILD_DIR [MOVIE.vmd...]
# Without movies it measures the demo movie. The 30-minute 640x320 movie for
# the seeking figure is generated into a temporary folder.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
build=$(cd "$1" && pwd)
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
movies=("$@")
if [ ${#movies[@]} -eq 0 ]; then
  "$build/tools/mkdemo/orvane-mkdemo" "$work/demo.vmd"
  movies=("$work/demo.vmd")
fi
"$build/tests/web/orvane_web_movies" --long "$work/long.vmd"
/usr/bin/python3 bench/web/browser_bench.py "$build/web/orvane.html" \
  "$build/bench/web/orvane_web_native_rate" "$work/long.vmd" "${movies[@]}"

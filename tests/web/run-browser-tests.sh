#!/usr/bin/env bash
# The browser tests: orvane.html in Debian's headless Chromium (driven by
# chromedriver through python3-selenium), against orvane-export's output, on
# the movies the project writes itself and on the published samples when the
# build names them (ORVANE_SAMPLES_DIR).
#   run-browser-tests.sh BUILD_DIR
# BUILD_DIR is a configured and built build folder with ORVANE_WEB on.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
build=$(cd "$1" && pwd)
html=$build/web/orvane.html
[ -f "$html" ] || { echo "run-browser-tests: $html is missing (configure with -DORVANE_WEB=ON)" >&2; exit 1; }
movies=$(mktemp -d)
trap 'rm -rf "$movies"' EXIT
"$build/tests/web/orvane_web_movies" "$movies"
samples=$(sed -n 's/^ORVANE_SAMPLES_DIR:PATH=//p' "$build/CMakeCache.txt")
if [ -d "$samples" ]; then samples=$(cd "$samples" && pwd -P); else samples=; fi
# Debian's own Python, where python3-selenium lives.
/usr/bin/python3 tests/web/browser_test.py "$html" "$movies" "$build/tools/export/orvane-export" $samples

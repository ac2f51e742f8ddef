#!/usr/bin/env bash
# Installs what is missing, builds Orvane and runs every test:
#   1. the whole project (player, exporter, tools) with every unit and offscreen GUI test,
#      the end-to-end test (the real player in an X server, with a real sound server),
#      and the exporter against the published sample movies when they are beside the clone;
#   2. the same tests (but the end-to-end ones) under AddressSanitizer + UndefinedBehaviorSanitizer;
#   3. the threaded playback tests under ThreadSanitizer;
#   4. each libFuzzer target for a short, bounded time (clang, ASan + UBSan);
#   and after the plain build, the Debian package: built, its dependencies
#   checked, unpacked and its programs run; and the browser version
#   (orvane.html) in headless Chromium;
# and first of all, that every C++ file is formatted as .clang-format says.
# At its end it lists every test it skipped, and why. With CI=true a test that
# would skip for a missing tool or package fails instead (ORVANE_REQUIRE_TOOLS),
# and so does the run on any skip that is not a fact of the data (the sample
# movies not being beside the clone).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root=$PWD

bash scripts/install-deps.sh

if [ "${CI:-}" = true ]; then export ORVANE_REQUIRE_TOOLS=1; fi
# What the skipped-tests list reads: each ctest run's JUnit report, and the
# steps this script leaves out itself.
reports=()
skipped=()
ctest_run() { # ctest_run BUILD_DIR ARGS...: one ctest run, its report kept
  local build=$1
  shift
  reports+=("$root/$build/ctest-junit.xml")
  ctest --test-dir "$build" --output-on-failure --output-junit "$root/$build/ctest-junit.xml" "$@"
}

jobs=$(nproc)
fuzz_seconds=${ORVANE_FUZZ_SECONDS:-20}
step() { printf '\n=== %s ===\n' "$*"; }

step "formatting (clang-format)"
if git rev-parse --is-inside-work-tree > /dev/null 2>&1; then
  git ls-files -z '*.cpp' '*.h'
else
  find src tools tests bench fuzz -name '*.cpp' -print0 -o -name '*.h' -print0
fi | xargs -0 clang-format --dry-run -Werror

step "plain build (benchmarks too, so they keep building) and tests (with the end-to-end test in an X server and a sound server)"
cmake -S . -B build/ci-plain -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_WERROR=ON -DORVANE_WEB=ON -DORVANE_BENCH=ON
cmake --build build/ci-plain -j"$jobs"
ORVANE_E2E_REQUIRED=1 ctest_run build/ci-plain -j2

samples=$(sed -n 's/^ORVANE_SAMPLES_DIR:PATH=//p' build/ci-plain/CMakeCache.txt)
if [ -d "$samples" ]; then
  step "exporter against the sample movies"
  out=$(mktemp -d)
  trap 'rm -rf "$out"' EXIT
  for movie in "$samples"/*.vmd; do
    name=$(basename "$movie" .vmd)
    build/ci-plain/tools/export/orvane-export --json --video "$out/$name.rgb" --audio "$out/$name.wav" \
      "$movie" > "$out/$name.json"
    /usr/bin/python3 "$samples/../tools/compare.py" --expected "$samples/$name" \
      --rgb "$out/$name.rgb" --wav "$out/$name.wav" --info "$out/$name.json"
    rm -f "$out/$name.rgb"
  done
else
  skipped+=(--also "exporter against the sample movies: no sample folder at $samples")
  skipped+=(--also "browser version against the sample movies: no sample folder at $samples")
fi

step "the Debian package: build, check, unpack and run"
bash scripts/check-package.sh build/ci-plain

step "the browser version in headless Chromium"
bash tests/web/run-browser-tests.sh build/ci-plain

step "AddressSanitizer + UndefinedBehaviorSanitizer"
cmake -S . -B build/ci-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVANE_WERROR=ON -DORVANE_SANITIZE=address -DORVANE_WEB=OFF
cmake --build build/ci-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest_run build/ci-asan -j2 -LE e2e

step "ThreadSanitizer"
cmake -S . -B build/ci-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVANE_WERROR=ON -DORVANE_GUI=OFF -DORVANE_SANITIZE=thread -DORVANE_WEB=OFF
cmake --build build/ci-tsan -j"$jobs"
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  ctest_run build/ci-tsan -j2 -L threaded

step "fuzzing (${fuzz_seconds} s per target)"
CC=clang CXX=clang++ cmake -S . -B build/ci-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DORVANE_WERROR=ON -DORVANE_GUI=OFF -DORVANE_TESTS=OFF -DORVANE_FUZZ=ON -DORVANE_WEB=OFF
cmake --build build/ci-fuzz -j"$jobs"
bash fuzz/run-fuzzers.sh --regressions build/ci-fuzz
bash fuzz/run-fuzzers.sh build/ci-fuzz "$fuzz_seconds"

step "skipped tests"
/usr/bin/python3 scripts/skipped-tests.py "${skipped[@]}" "${reports[@]}"

step "all tests passed"

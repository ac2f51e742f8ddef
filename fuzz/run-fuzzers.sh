#!/usr/bin/env bash
# Runs the libFuzzer targets of a build made with -DORVANE_FUZZ=ON (clang).
#
#   fuzz/run-fuzzers.sh BUILD_DIR SECONDS     fuzz every target for SECONDS,
#                                             starting from its seeds and regressions
#   fuzz/run-fuzzers.sh --regressions BUILD_DIR
#                                             run every target once over each
#                                             file of fuzz/regressions/<target>/
#
# Fails on the first crash, sanitizer report, time-out (5 s per input: no
# input may cost more, and a frame whose work is unbounded takes far longer) or
# memory excess. Inputs that fail are kept in BUILD_DIR/fuzz/artifacts/<target>/.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
targets=(fuzz_movie fuzz_unpack_lz fuzz_video_part fuzz_subtitles fuzz_image)
limits=(-timeout=5 -rss_limit_mb=2048 -malloc_limit_mb=1024)

usage() {
    echo "usage: $0 BUILD_DIR SECONDS | $0 --regressions BUILD_DIR" >&2
    exit 2
}

binary() {
    local bin="$build/fuzz/$1"
    if [[ ! -x $bin ]]; then
        echo "run-fuzzers: $bin not found (configure with CC=clang CXX=clang++ -DORVANE_FUZZ=ON and build)" >&2
        exit 2
    fi
    echo "$bin"
}

regression_files() {
    local dir="$here/regressions/$1"
    [[ -d $dir ]] || return 0
    find "$dir" -type f ! -name '.*' -print | sort
}

run_regressions() {
    local status=0 t bin
    for t in "${targets[@]}"; do
        bin=$(binary "$t")
        mapfile -t files < <(regression_files "$t")
        if ((${#files[@]} == 0)); then
            echo "$t: no regression inputs"
            continue
        fi
        if "$bin" "${limits[@]}" "${files[@]}" > "$work/$t.log" 2>&1; then
            echo "$t: ${#files[@]} regression inputs pass"
        else
            echo "$t: FAILED on a regression input" >&2
            tail -n 60 "$work/$t.log" >&2
            status=1
        fi
    done
    return $status
}

run_fuzzers() {
    local seconds=$1 status=0 t bin corpus artifacts
    for t in "${targets[@]}"; do
        bin=$(binary "$t")
        # libFuzzer adds what it finds to the first corpus directory: work on a copy.
        corpus="$work/corpus/$t"
        mkdir -p "$corpus"
        if [[ -d $build/fuzz/seeds/$t ]]; then cp -r "$build/fuzz/seeds/$t/." "$corpus/"; fi
        # Large regression inputs (whole heavy movies) were run above; mutating
        # them would spend the fuzzing time on a few slow inputs.
        mapfile -t files < <(regression_files "$t" | while read -r f; do
            (($(stat -c %s "$f") <= 65536)) && echo "$f"
        done)
        if ((${#files[@]} > 0)); then cp "${files[@]}" "$corpus/"; fi
        artifacts="$build/fuzz/artifacts/$t"
        mkdir -p "$artifacts"
        if "$bin" "${limits[@]}" -max_total_time="$seconds" -print_final_stats=1 \
            -artifact_prefix="$artifacts/" "$corpus" > "$work/$t.log" 2>&1; then
            local runs
            runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$t.log")
            echo "$t: ${runs:-?} inputs in ${seconds} s, no failure"
        else
            echo "$t: FAILED (inputs kept in $artifacts)" >&2
            tail -n 80 "$work/$t.log" >&2
            status=1
        fi
    done
    return $status
}

(($# == 2)) || usage
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [[ $1 == --regressions ]]; then
    build=$(cd "$2" && pwd)
    run_regressions
else
    build=$(cd "$1" && pwd)
    [[ $2 =~ ^[0-9]+$ ]] || usage
    run_regressions
    run_fuzzers "$2"
fi

#!/usr/bin/env bash
# Measures the bounds that hostile subtitle files test: for each file that
# orvane_hostile_subtitles writes, and for a 1 GiB sparse file and /dev/zero,
# the exporter's exit status, wall time and peak memory (maximum resident set,
# from /usr/bin/time -v) burning it into a 320x200 movie of 12 s at --scale 8,
# and the player's peak memory with the file beside the movie, in full screen
# on a 2560x1600 Xvfb screen (F pressed once the window shows; SDL's dummy
# sound driver) for SECONDS. hostile-* files must be refused (exit 1); edge-*
# files, just inside the limits, are drawn (exit 0), and their wall time is
# that of 180 frames, 150 of them with text (bench/subtitles' EdgeFirstFrame
# gives their first frame's layout time alone).
#
#   bench/hostile-subtitles.sh BUILD_DIR [SECONDS]
#
# BUILD_DIR is a build configured with -DORVANE_BENCH=ON (orvane_hostile_subtitles,
# orvane-export and orvane built). Needs Xvfb and xdotool.
set -euo pipefail

(($# >= 1)) || { echo "usage: $0 BUILD_DIR [SECONDS]" >&2; exit 2; }
build=$(cd "$1" && pwd)
seconds=${2:-4}
work=$(mktemp -d)
xvfb=
cleanup() {
    [[ -z $xvfb ]] || kill "$xvfb" 2> /dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

files="$work/files"
"$build/bench/subtitles/orvane_hostile_subtitles" "$files"
truncate -s 1G "$files/hostile-sparse-1GiB.srt"
export SDL_AUDIODRIVER=dummy
export XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
Xvfb -displayfd 3 -screen 0 2560x1600x24 -nolisten tcp 3> "$work/display" 2> /dev/null &
xvfb=$!
until [[ -s $work/display ]]; do
    kill -0 "$xvfb" || { echo "$0: Xvfb did not start" >&2; exit 1; }
    sleep 0.1
done
export DISPLAY=":$(cat "$work/display")"

peak() { sed -n 's/^\tMaximum resident set size (kbytes): //p' "$1"; }
wall() { sed -n 's/^\tElapsed (wall clock) time (h:mm:ss or m:ss): //p' "$1"; }

printf '%-34s %-30s %5s %11s %9s\n' file run exit "peak (MiB)" wall
for f in "$files"/hostile-* "$files"/edge-* /dev/zero; do
    name=$(basename "$f")
    status=0
    /usr/bin/time -v "$build/tools/export/orvane-export" --scale 8 --subtitles "$f" \
        --video /dev/null "$files/movie.vmd" > /dev/null 2> "$work/export.txt" || status=$?
    printf '%-34s %-30s %5s %11s %9s\n' "$name" "orvane-export --scale 8" "$status" \
        "$(( $(peak "$work/export.txt") / 1024 ))" "$(wall "$work/export.txt")"
    grep -m1 '^orvane-export:' "$work/export.txt" | cut -c1-160 || true
    # The player loads the file given beside the movie, in full screen.
    beside="$work/beside"
    rm -rf "$beside"
    mkdir "$beside"
    cp "$files/movie.vmd" "$beside/movie.vmd"
    ext=${name##*.}
    [[ $ext == srt || $ext == ass ]] || ext=srt
    ln -s "$f" "$beside/movie.$ext"
    /usr/bin/time -v timeout "$seconds" "$build/src/shell/orvane" "$beside/movie.vmd" \
        > /dev/null 2> "$work/player.txt" &
    player=$!
    window=$(timeout "$seconds" xdotool search --sync --onlyvisible --name 'movie' | head -1) || true
    [[ -z $window ]] || xdotool key --window "$window" f
    wait "$player" || true
    printf '%-34s %-30s %5s %11s %9s\n' "$name" "orvane full screen ${seconds} s" "-" \
        "$(( $(peak "$work/player.txt") / 1024 ))" "$(wall "$work/player.txt")"
done

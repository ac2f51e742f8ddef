#!/usr/bin/env bash
# Measures the bounds that hostile movies test: the exporter's time per frame
# and the peak memory (maximum resident set, from /usr/bin/time -v) of the
# exporter and of the player for the movies orvane_hostile_movies writes.
#
#   bench/hostile-limits.sh BUILD_DIR [SECONDS]
#
# BUILD_DIR is a build configured with -DORVANE_BENCH=ON (orvane_hostile_movies,
# orvane-export and orvane built). The player runs off screen with SDL's dummy
# sound driver for SECONDS (default 6) per movie and is then ended.
set -euo pipefail

(($# >= 1)) || { echo "usage: $0 BUILD_DIR [SECONDS]" >&2; exit 2; }
build=$(cd "$1" && pwd)
seconds=${2:-6}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/bench/core/orvane_hostile_movies" "$work/movies"
export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy
export XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"

peak() { sed -n 's/^\tMaximum resident set size (kbytes): //p' "$1"; }
wall() { sed -n 's/^\tElapsed (wall clock) time (h:mm:ss or m:ss): //p' "$1"; }

printf '%-22s %-34s %12s %10s\n' movie run "peak (MiB)" wall
for m in heavy-lz-short huge-picture largest-picture rate-1hz; do
    movie="$work/movies/$m.vmd"
    /usr/bin/time -v "$build/tools/export/orvane-export" --video /dev/null --audio "$work/a.wav" \
        "$movie" > /dev/null 2> "$work/export.txt" || true
    printf '%-22s %-34s %12s %10s\n' "$m" "orvane-export --video --audio" \
        "$(( $(peak "$work/export.txt") / 1024 ))" "$(wall "$work/export.txt")"
    /usr/bin/time -v timeout "$seconds" "$build/src/shell/orvane" "$movie" \
        > /dev/null 2> "$work/player.txt" || true
    printf '%-22s %-34s %12s %10s\n' "$m" "orvane for ${seconds} s" \
        "$(( $(peak "$work/player.txt") / 1024 ))" "$(wall "$work/player.txt")"
done

# Frames of the heavy movie: the whole export, divided by its 20 frames.
/usr/bin/time -v "$build/tools/export/orvane-export" --video /dev/null \
    "$work/movies/heavy-lz-short.vmd" 2> "$work/frames.txt" > /dev/null
echo "heavy-lz-short: 20 frames of 2048x2048 exported to raw RGB in $(wall "$work/frames.txt")"

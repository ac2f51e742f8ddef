#!/usr/bin/env bash
# The exporter's speed and output size for each picture output, on one movie:
# how many times faster than real time (the movie's duration over the wall
# time of the whole export, decoding and sound included), the CPU time (user
# and system, all threads) and the same rate per CPU second, which a busy
# shared machine disturbs less, and the bytes written. Each output is timed
# RUNS times; the best run counts.
#
#   bench/export-rates.sh EXPORTER MOVIE [RUNS]
set -euo pipefail
exporter=$1 movie=$2 runs=${3:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

duration=$("$exporter" --json "$movie" | sed -n 's/.*"duration_seconds": \([0-9.]*\).*/\1/p')
frames=$("$exporter" --json "$movie" | sed -n 's/.*"frame_count": \([0-9]*\).*/\1/p')
echo "movie: $(basename "$movie"), $frames frames, $duration s; best of $runs runs, $(nproc) cores"
printf '%-34s %8s %8s %11s %11s %10s\n' output "wall s" "CPU s" "x realtime" "x per CPU" bytes

measure() {
  local name=$1
  shift
  local best_wall="" best_cpu="" size=0
  for _ in $(seq 1 "$runs"); do
    rm -rf "$work/out"
    mkdir -p "$work/out"
    local t
    t=$( { TIMEFORMAT='%R %U %S'; time "$exporter" "$@" "$movie" > /dev/null; } 2>&1 | tail -1)
    read -r wall user sys <<< "$t"
    local cpu
    cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN {printf "%.3f", u + s}')
    if [ -z "$best_wall" ] || awk -v a="$wall" -v b="$best_wall" 'BEGIN {exit !(a < b)}'; then
      best_wall=$wall
    fi
    if [ -z "$best_cpu" ] || awk -v a="$cpu" -v b="$best_cpu" 'BEGIN {exit !(a < b)}'; then
      best_cpu=$cpu
    fi
    size=$(du -sb "$work/out" | cut -f1)
  done
  printf '%-34s %8s %8s %11s %11s %10s\n' "$name" "$best_wall" "$best_cpu" \
    "$(awk -v d="$duration" -v w="$best_wall" 'BEGIN {printf "%.1f", d / w}')" \
    "$(awk -v d="$duration" -v c="$best_cpu" 'BEGIN {printf "%.1f", d / c}')" "$size"
}

measure "decode only (--video /dev/null)" --video /dev/null
measure "palette PNG, level 1 (default)" --png "$work/out/png"
for level in 0 2 6 9; do
  measure "palette PNG, level $level" --png "$work/out/png" --png-level "$level"
done
measure "animated GIF" --gif "$work/out/movie.gif"
measure "WebM, scale 1 (VP9 + Opus)" --webm "$work/out/movie.webm"
measure "WebM, scale 1, lossless" --webm "$work/out/movie.webm" --lossless
measure "WebM, scale auto (1080 lines)" --webm "$work/out/movie.webm" --scale auto
measure "WebM, scale auto, 4:3" --webm "$work/out/movie.webm" --scale auto --aspect 4:3
measure "animated WebP, lossless" --webp "$work/out/movie.webp"
measure "PNG + GIF + WAV in one run" --png "$work/out/png" --gif "$work/out/movie.gif" \
  --audio "$work/out/movie.wav"

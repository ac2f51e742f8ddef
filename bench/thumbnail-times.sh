#!/usr/bin/env bash
# How long orvane-thumbnail takes for each movie given, at the sizes file
# managers ask for (128 and 256 pixels, and 1024 for the largest views): the
# best wall time of RUNS runs, process start included.
#
#   bench/thumbnail-times.sh THUMBNAILER MOVIE... [RUNS=5 in the environment]
set -euo pipefail
thumbnailer=$1
shift
runs=${RUNS:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '%-32s %6s %10s\n' movie size "best ms"
for movie in "$@"; do
  for size in 128 256 1024; do
    best=""
    for _ in $(seq 1 "$runs"); do
      start=$(date +%s%N)
      "$thumbnailer" -s "$size" "$movie" "$work/thumb.png"
      end=$(date +%s%N)
      ms=$(((end - start) / 1000000))
      if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
    done
    printf '%-32s %6s %10s\n' "$(basename "$movie")" "$size" "$best"
  done
done

#!/usr/bin/env bash
# How long orvane-thumbnail takes for each movie given, at the sizes file
# managers ask for (128 and 256 pixels, and 1024 for the largest views): the
# best wall time and the best CPU time (user and system) of RUNS runs, process
# start included. The CPU time is what a busy machine disturbs least.
#
#   bench/thumbnail-times.sh THUMBNAILER MOVIE...   (RUNS=5 in the environment)
set -euo pipefail
thumbnailer=$1
shift
runs=${RUNS:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '%-32s %6s %12s %12s\n' movie size "best wall ms" "best CPU ms"
for movie in "$@"; do
  for size in 128 256 1024; do
    best_wall="" best_cpu=""
    for _ in $(seq 1 "$runs"); do
      t=$( { TIMEFORMAT='%R %U %S'; time "$thumbnailer" -s "$size" "$movie" "$work/thumb.png"; } 2>&1 |
           tail -1)
      read -r wall user sys <<< "$t"
      wall_ms=$(awk -v w="$wall" 'BEGIN {printf "%d", w * 1000}')
      cpu_ms=$(awk -v u="$user" -v s="$sys" 'BEGIN {printf "%d", (u + s) * 1000}')
      if [ -z "$best_wall" ] || [ "$wall_ms" -lt "$best_wall" ]; then best_wall=$wall_ms; fi
      if [ -z "$best_cpu" ] || [ "$cpu_ms" -lt "$best_cpu" ]; then best_cpu=$cpu_ms; fi
    done
    printf '%-32s %6s %12s %12s\n' "$(basename "$movie")" "$size" "$best_wall" "$best_cpu"
  done
done

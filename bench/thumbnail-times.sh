#!/usr/bin/env bash
# How long orvane-thumbnail takes for each movie given, at the sizes file
# managers ask for (128 and 256 pixels, and 1024 for the largest views): the
# best wall time and the best CPU time (user and system) of RUNS runs, process
# start included. The CPU time is what a busy machine disturbs least.
#
#   bench/thumbnail-times.sh THUMBNAILER MOVIE...   (RUNS=5 in the environment)
#
# A movie whose frame a third in is not reached within the time limit (2 s)
# gives no thumbnail: its line says "no thumbnail" after the times, e.g. for
# heavy-lz-long.vmd from orvane_hostile_movies (bench/hostile-limits.sh).
# Before the limit, a movie like it (65,535 frames sharing one heavy picture,
# 5.4 MB) kept the thumbnailer busy for 392 s. With it, on a shared 2-core
# machine (RUNS=3): heavy-lz-long.vmd gives up after 2.08-2.11 s of wall time
# (0.66-0.80 s of CPU, the rest waiting for the busy CPUs) at every size;
# heavy-lz-short.vmd (its frame 6 of 20) is made in 0.60-0.84 s.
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
      rm -f "$work/thumb.png"
      t=$( { TIMEFORMAT='%R %U %S'; time "$thumbnailer" -s "$size" "$movie" "$work/thumb.png" || true; } 2>&1 |
           tail -1)
      read -r wall user sys <<< "$t"
      wall_ms=$(awk -v w="$wall" 'BEGIN {printf "%d", w * 1000}')
      cpu_ms=$(awk -v u="$user" -v s="$sys" 'BEGIN {printf "%d", (u + s) * 1000}')
      if [ -z "$best_wall" ] || [ "$wall_ms" -lt "$best_wall" ]; then best_wall=$wall_ms; fi
      if [ -z "$best_cpu" ] || [ "$cpu_ms" -lt "$best_cpu" ]; then best_cpu=$cpu_ms; fi
    done
    made=""
    [ -s "$work/thumb.png" ] || made="  no thumbnail"
    printf '%-32s %6s %12s %12s%s\n' "$(basename "$movie")" "$size" "$best_wall" "$best_cpu" "$made"
  done
done

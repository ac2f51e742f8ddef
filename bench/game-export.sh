#!/usr/bin/env bash
# The exporter on a movie inside a game's disc images against the same movie
# loose: the sound as WAV (--audio) and every frame as PNG (--png), from the
# benchmark game that orvane_game_discs makes once into the build tree (200
# movies, 651 MB; bench/games/GameDiscs.h), its INTRO.VMD (600 frames at
# 320x200, 40 s of 16-bit stereo sound) loose, in the ISO image and in the raw
# MODE1/2352 image. Each case is timed RUNS times, loose and images in turn;
# the best wall and CPU times (user and system, process start included)
# count, and the image's best CPU time is also given against the loose one's.
# An image this build cannot read is reported as skipped with the
# exporter's reason.
#
#   bench/game-export.sh BUILD_DIR   (RUNS=5 in the environment)
set -euo pipefail
build=$1
runs=${RUNS:-5}
exporter=$build/tools/export/orvane-export
where=$("$build/bench/games/orvane_game_discs")
folder=$(sed -n 's/^folder //p' <<< "$where")
iso=$(sed -n 's/^iso //p' <<< "$where")
cue=$(sed -n 's/^cue //p' <<< "$where")
inner=MOVIES/INTRO.VMD
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

declare -A name=([loose]="$folder/$inner" [iso]="$iso:/$inner" [raw]="$cue:/$inner")
declare -A best_wall best_cpu failed
outputs=(audio png)
args_for() {
  case $1 in
    audio) echo "--audio $work/out/movie.wav" ;;
    png) echo "--png $work/out/png" ;;
  esac
}

for _ in $(seq 1 "$runs"); do
  for output in "${outputs[@]}"; do
    for source in loose iso raw; do
      key=$source/$output
      [ -n "${failed[$key]:-}" ] && continue
      rm -rf "$work/out" "$work/failed"
      mkdir -p "$work/out"
      # shellcheck disable=SC2046 # the output's option and its file, split on purpose
      t=$( { TIMEFORMAT='%R %U %S'; time { "$exporter" $(args_for "$output") "${name[$source]}" \
             > /dev/null 2> "$work/err" || touch "$work/failed"; }; } 2>&1 | tail -1)
      if [ -e "$work/failed" ]; then
        failed[$key]=$(head -1 "$work/err")
        continue
      fi
      read -r wall user sys <<< "$t"
      cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN {printf "%.3f", u + s}')
      if [ -z "${best_wall[$key]:-}" ] || awk -v a="$wall" -v b="${best_wall[$key]}" 'BEGIN {exit !(a < b)}'; then
        best_wall[$key]=$wall
      fi
      if [ -z "${best_cpu[$key]:-}" ] || awk -v a="$cpu" -v b="${best_cpu[$key]}" 'BEGIN {exit !(a < b)}'; then
        best_cpu[$key]=$cpu
      fi
    done
  done
done

echo "INTRO.VMD loose and inside the benchmark game's images; best of $runs runs, $(nproc) cores"
printf '%-8s %-6s %8s %8s %14s\n' output source "wall s" "CPU s" "CPU vs loose"
for output in "${outputs[@]}"; do
  for source in loose iso raw; do
    key=$source/$output
    if [ -n "${failed[$key]:-}" ]; then
      printf '%-8s %-6s skipped: %s\n' "$output" "$source" "${failed[$key]}"
      continue
    fi
    ratio=-
    if [ -n "${best_cpu[loose/$output]:-}" ]; then
      ratio=$(awk -v a="${best_cpu[$key]}" -v b="${best_cpu[loose/$output]}" \
              'BEGIN {if (b > 0) printf "%.2f", a / b; else print "-"}')
    fi
    printf '%-8s %-6s %8s %8s %14s\n' "$output" "$source" "${best_wall[$key]}" "${best_cpu[$key]}" "$ratio"
  done
done

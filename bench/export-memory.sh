#!/usr/bin/env bash
# The exporter's peak memory (maximum resident set, from /usr/bin/time -v)
# for each picture output over the largest shapes of movie and every scale:
# each export must stay within 256 MiB, or be refused before any work.
# The movies are those orvane_shape_movies writes (the 640x320 sample's
# shape, the largest square, the widest, the largest automatic picture, the
# largest at --scale 8 and the largest each of --webm, --webm --lossless and
# --webp takes), FRAMES frames of each (default 4). "refused" is a refusal
# before any work (too large a picture for the output's memory or for 8191
# pixels on a side); the peak is then the exporter's start alone.
#
#   bench/export-memory.sh BUILD_DIR [FRAMES]
#
# BUILD_DIR is a build configured with -DORVANE_BENCH=ON (orvane_shape_movies
# and orvane-export built).
set -euo pipefail

(($# >= 1)) || { echo "usage: $0 BUILD_DIR [FRAMES]" >&2; exit 2; }
build=$(cd "$1" && pwd)
frames=${2:-4}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/bench/export/orvane_shape_movies" "$work/movies"
exporter="$build/tools/export/orvane-export"
peak() { sed -n 's/^\tMaximum resident set size (kbytes): //p' "$1"; }

printf '%-11s %-18s %-6s %11s  %s\n' movie output scale "peak (MiB)" result
worst=0
for movie in "$work"/movies/*.vmd; do
    name=$(basename "$movie" .vmd)
    for output in "--webm:movie.webm" "--webm:movie.webm:--lossless" "--webp:movie.webp" \
                  "--gif:movie.gif" "--png:png" "--video:movie.rgb"; do
        IFS=: read -r flag file extra <<< "$output"
        for scale in 1 2 4 8 auto; do
            rm -rf "$work/out"
            mkdir "$work/out"
            status=0
            # shellcheck disable=SC2086 # $extra is one option or none
            /usr/bin/time -v "$exporter" "$flag" "$work/out/$file" $extra --scale "$scale" \
                --to $((frames - 1)) "$movie" > /dev/null 2> "$work/time.txt" || status=$?
            mib=$(( $(peak "$work/time.txt") / 1024 ))
            result="written, $(du -sb "$work/out" | cut -f1) bytes"
            if ((status != 0)); then
                result="refused"
                grep -q "MiB of memory\|on a side" "$work/time.txt" ||
                    result="FAILED: $(head -1 "$work/time.txt")"
            fi
            ((mib > worst)) && worst=$mib
            printf '%-11s %-18s %-6s %11s  %s\n' "$name" "$flag $extra" "$scale" "$mib" "$result"
        done
    done
done
echo "largest peak: $worst MiB (the bound is 256 MiB)"

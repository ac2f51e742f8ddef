#!/usr/bin/env bash
# Re-encodes sample movies and reports, for each: its size against the
# original's, whether every decoded frame is the original's (pictures exact),
# the sound's SNR as orvane-encode reports it (on the original sound, and on
# that sound at 83 % volume, which the original's codes no longer fit), and
# the encoding speed in times real time (CPU time, user and system, of the
# whole tool, PNG reading included, one core; the median of RUNS runs).
#
#   bench/encode/samples.sh BUILD_DIR SAMPLE.vmd...   (RUNS=5 in the environment)
#
# BUILD_DIR holds tools/export/orvane-export and tools/encode/orvane-encode.
set -euo pipefail

if [ $# -lt 2 ]; then
  echo "usage: $0 BUILD_DIR SAMPLE.vmd..." >&2
  exit 2
fi
build=$1
shift
export=$build/tools/export/orvane-export
encode=$build/tools/encode/orvane-encode
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

json_field() {  # file key
  /usr/bin/python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))[sys.argv[2]])' "$1" "$2"
}

printf '%-28s %10s %10s %7s %8s %10s %10s %9s\n' movie original encoded ratio pictures "SNR dB" "SNR 83%" "x realtime"
for movie in "$@"; do
  name=$(basename "$movie" .vmd)
  dir=$work/$name
  mkdir -p "$dir"
  "$export" --json --png "$dir/png" --audio "$dir/sound.wav" --video "$dir/original.rgb" "$movie" > "$dir/info.json"
  rate=$(json_field "$dir/info.json" sample_rate)
  slice=$(json_field "$dir/info.json" slice_size)
  ring=$(json_field "$dir/info.json" slice_count)
  frames=$(json_field "$dir/info.json" frame_count)
  fps=$(/usr/bin/python3 -c "print($rate / $slice)")
  # The same sound a little quieter: its samples no longer lie on the original's codes.
  /usr/bin/python3 - "$dir/sound.wav" "$dir/quieter.wav" << 'PY'
import sys, wave, array
src = wave.open(sys.argv[1], 'rb')
params = src.getparams()
data = src.readframes(params.nframes)
if params.sampwidth == 2:
    a = array.array('h', data)
    a = array.array('h', (int(v * 0.83) for v in a))
else:
    a = array.array('B', (int((v - 128) * 0.83) + 128 for v in data))
out = wave.open(sys.argv[2], 'wb')
out.setparams(params)
out.writeframes(a.tobytes())
PY
  for _ in $(seq 1 "${RUNS:-5}"); do
    /usr/bin/time -f '%U %S' -o "$dir/time" \
      "$encode" "$dir/png" --audio "$dir/sound.wav" --like "$movie" -o "$dir/out.vmd" 2> "$dir/log"
    awk '{print $1 + $2}' "$dir/time" >> "$dir/times"
  done
  cpu=$(sort -n "$dir/times" | awk '{t[NR] = $1} END {print t[int((NR + 1) / 2)]}')
  "$encode" "$dir/png" --audio "$dir/quieter.wav" --like "$movie" -o "$dir/quieter.vmd" 2> "$dir/log2"
  "$export" --video "$dir/again.rgb" "$dir/out.vmd"
  if cmp -s "$dir/original.rgb" "$dir/again.rgb"; then pictures=exact; else pictures=DIFFER; fi
  snr=$(grep -o 'sound [0-9.]* dB\|sound exact' "$dir/log" | sed 's/sound //; s/ dB//')
  snr2=$(grep -o 'sound [0-9.]* dB\|sound exact' "$dir/log2" | sed 's/sound //; s/ dB//')
  original=$(stat -c %s "$movie")
  encoded=$(stat -c %s "$dir/out.vmd")
  seconds=$(/usr/bin/python3 -c "print($frames / $fps)")
  speed=$(/usr/bin/python3 -c "print(round($seconds / max($cpu, 0.01), 1))")
  printf '%-28s %10d %10d %7.3f %8s %10s %10s %9s\n' "$name" "$original" "$encoded" \
    "$(/usr/bin/python3 -c "print($encoded / $original)")" "$pictures" "$snr" "$snr2" "$speed"
done

#!/usr/bin/env bash
# Large legitimate inputs for orvane-encode: its peak memory (maximum resident
# set) against what the movie really holds. The budget for each run is
# 256 MiB plus the movie's 8-bit pictures (width x height bytes each), which
# the encoder keeps until the movie is written. Prints, for each input, the
# peak, the budget, the CPU time (user + system) and the summary line.
#
#   bench/encode/large-inputs.sh BUILD_DIR
#
# FRAMES (default 2000) sets the number of 640x480 frames (0 skips that
# run), MANY (default 300) the number of many-colour PNGs; MINUTES (default
# 60) the length of the long sound. Everything is made in a temporary folder
# and removed at the end.
set -euo pipefail

source "$(dirname "$0")/prologue.sh"
frames=${FRAMES:-2000}
many=${MANY:-300}
minutes=${MINUTES:-60}

# Raw RGB24 frames of a 640x480 picture scrolling a few pixels a frame, of 240
# colours (components that are multiples of 4, so the pictures stay exact);
# or, given a folder, PNG files of such a picture of thousands of colours.
/usr/bin/python3 - "$work/frames.py" << 'PY'
import sys
open(sys.argv[1], 'w').write(r'''
import struct, sys, zlib
w, h, count = 640, 480, int(sys.argv[1])
folder = sys.argv[2] if len(sys.argv) > 2 else None
rows = bytearray()
if folder:
    for y in range(h):
        rows += b''.join(bytes((x * 255 // w, y * 255 // h, (x + y) * 255 // (w + h))) for x in range(w))
else:
    colours = [bytes((4 * (i % 64), 4 * ((i * 5) % 64), 4 * ((i * 11) % 64))) for i in range(240)]
    for y in range(h):
        rows += b''.join(colours[((x // 12) + (y // 10) * 7 + (x * y) // 4000) % 240] for x in range(w))
def chunk(kind, body):
    return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))
for f in range(count):
    k = (f * 7 % (w * h)) * 3
    frame = rows[k:] + rows[:k]
    if not folder:
        sys.stdout.buffer.write(frame)
        continue
    lines = b''.join(b'\0' + frame[y * w * 3:(y + 1) * w * 3] for y in range(h))
    with open(f'{folder}/f{f:05d}.png', 'wb') as out:
        out.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0))
                  + chunk(b'IDAT', zlib.compress(lines, 1)) + chunk(b'IEND', b''))
''')
PY
# A long sound: speech-like bursts of tone, 22050 Hz mono 16-bit, and a PNG.
/usr/bin/python3 - "$work" "$minutes" << 'PY'
import math, struct, sys, wave, zlib
work, minutes = sys.argv[1], int(sys.argv[2])
second = b''.join(struct.pack('<h', int(6000 * math.sin(i / 7) * (1 + math.sin(i / 3000)) / 2))
                  for i in range(22050))
with wave.open(f'{work}/long.wav', 'wb') as out:
    out.setnchannels(1); out.setsampwidth(2); out.setframerate(22050)
    for _ in range(minutes * 60):
        out.writeframes(second)
def chunk(kind, body):
    return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))
rows = b''.join(b'\0' + b''.join(bytes(((x // 5) * 4 % 256, (y // 5) * 4 % 256, 128)) for x in range(320))
                for y in range(200))
open(f'{work}/still.png', 'wb').write(
    b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 320, 200, 8, 2, 0, 0, 0))
    + chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b''))
PY

run() {  # name, pictures held (frames x width x height), then the arguments
  local name=$1 held=$2
  shift 2
  /usr/bin/time -f '%M %U %S' -o "$work/time" "$encode" "$@" -o "$work/out.vmd" \
    2> "$work/log" < "${STDIN:-/dev/null}" || true
  read -r kb user sys < <(tail -n 1 "$work/time")
  rm -f "$work/out.vmd"
  /usr/bin/python3 - "$name" "$kb" "$held" "$user" "$sys" "$(grep -m1 'bytes, ' "$work/log" || head -n1 "$work/log")" << 'PY'
import sys
name, kb, held, user, sys_, summary = sys.argv[1:]
peak = int(kb) / 1024
budget = 256 + int(held) / 2**20
print(f'{name:34} {peak:9.1f} MiB {budget:9.1f} MiB {"within" if peak <= budget else "OVER":>7} '
      f'{float(user) + float(sys_):8.2f} s')
print(f'{"":34} {summary[:150]}')
PY
}
printf '%-34s %13s %13s %7s %10s\n' input "peak memory" budget "" "CPU time"
# (The generator stops with a broken pipe when the encoder refuses early.)
if [ "$frames" -gt 0 ]; then
  /usr/bin/python3 "$work/frames.py" "$frames" 2> /dev/null |
    STDIN=/dev/stdin run "$frames frames of 640x480 (raw)" $((frames * 640 * 480)) \
      --size 640x480 - || true
fi
if [ "$many" -gt 0 ]; then
  mkdir "$work/many"
  /usr/bin/python3 "$work/frames.py" "$many" "$work/many"
  run "$many many-colour PNGs of 640x480" $((many * 640 * 480)) "$work/many"
  rm -r "$work/many"
fi
run "$minutes min of 22050 Hz mono 16-bit" $((320 * 200)) "$work/still.png" \
  --audio "$work/long.wav" --fps 15

#!/usr/bin/env bash
# The many-colour path's speed: 150 frames (10 s at 15 frames a second) of a
# moving 320x200 plasma with a little noise, thousands of colours a frame,
# through orvane-encode with libimagequant and dithering, with 10 s of sound.
# Prints the CPU time (user and system, the median of RUNS runs), the times
# real time and the worst frame's PSNR.
#
#   bench/encode/colour-rate.sh BUILD_DIR   (RUNS=5 in the environment)
set -euo pipefail

source "$(dirname "$0")/prologue.sh"

/usr/bin/python3 - "$work" << 'PY'
import math, random, struct, sys, wave, zlib
work = sys.argv[1]
w, h = 320, 200
def png(path, rows):
    def chunk(kind, body):
        return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))
    raw = b''.join(b'\0' + bytes(r) for r in rows)
    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0))
                + chunk(b'IDAT', zlib.compress(raw, 1)) + chunk(b'IEND', b''))
rng = random.Random(3)
for f in range(150):
    rows = []
    for y in range(h):
        row = bytearray()
        for x in range(w):
            v = math.sin(x / 16 + f / 5) + math.sin(y / 11 - f / 7) + math.sin((x + y) / 23 + f / 9)
            for k in range(3):
                c = 128 + 120 * math.sin(v * 1.3 + 2.1 * k) + rng.randint(-3, 3)
                row.append(max(0, min(255, int(round(c)))))
        rows.append(row)
    png(f'{work}/p{f:04d}.png', rows)
with wave.open(f'{work}/tone.wav', 'wb') as out:
    out.setnchannels(1); out.setsampwidth(2); out.setframerate(22050)
    out.writeframes(b''.join(struct.pack('<h', int(8000 * math.sin(i / 9))) for i in range(22050 * 10)))
PY
for _ in $(seq 1 "${RUNS:-5}"); do
  /usr/bin/time -f '%U %S' -o "$work/time" "$encode" "$work/p%04d.png" --audio "$work/tone.wav" \
    --fps 15 -o "$work/out.vmd" 2> "$work/log"
  awk '{print $1 + $2}' "$work/time" >> "$work/times"
done
cpu=$(sort -n "$work/times" | awk '{t[NR] = $1} END {print t[int((NR + 1) / 2)]}')
echo "CPU: $cpu s for 10 s of 320x200 colour pictures: $(/usr/bin/python3 -c "print(round(10 / max($cpu, 0.01), 1))")x real time"
grep -o 'pictures .*' "$work/log"

#!/usr/bin/env bash
# Tiny inputs that claim huge pictures or sound: orvane-encode must refuse each
# from its header, in a few milliseconds and a few megabytes. Prints, for each,
# the peak memory (maximum resident set), the wall time and the reason given.
#
#   bench/encode/bombs.sh BUILD_DIR
set -euo pipefail

source "$(dirname "$0")/prologue.sh"

/usr/bin/python3 - "$work" << 'PY'
import struct, sys, zlib, wave
work = sys.argv[1]
def chunk(kind, body):
    return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))
def png(w, h):
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0))
            + chunk(b'IDAT', zlib.compress(b'')) + chunk(b'IEND', b''))
open(f'{work}/30000.png', 'wb').write(png(30000, 30000))
open(f'{work}/65535.png', 'wb').write(png(65535, 65535))
open(f'{work}/small.png', 'wb').write(png(8, 8))
with wave.open(f'{work}/huge.wav', 'wb') as w:
    w.setnchannels(1); w.setsampwidth(2); w.setframerate(22050)
    w.writeframes(b'\0\0' * 100)
data = bytearray(open(f'{work}/huge.wav', 'rb').read())
claim = 3 * 1024 ** 3
data[40:44] = struct.pack('<I', claim)
with open(f'{work}/huge.wav', 'wb') as f:
    f.write(data)
    f.truncate(44 + claim)  # a hole: the file claims 3 GiB of sound
PY
printf 'abc' > "$work/abc.rgb"

run() {  # name, then the arguments
  local name=$1
  shift
  /usr/bin/time -f '%M %e' -o "$work/time" "$encode" "$@" -o "$work/out.vmd" 2> "$work/log" < "${STDIN:-/dev/null}" || true
  read -r kb seconds < <(tail -n 1 "$work/time")
  printf '%-34s %8.1f MiB %7.2f s  %s\n' "$name" "$(/usr/bin/python3 -c "print($kb / 1024)")" "$seconds" \
    "$(head -c 110 "$work/log" | head -n 1)"
}
printf '%-34s %12s %9s  %s\n' input "peak memory" time reason
run "69-byte PNG claiming 30000x30000" "$work/30000.png"
run "PNG claiming 65535x65535" "$work/65535.png"
STDIN=$work/abc.rgb run "3 bytes as --size 30000x30000" --size 30000x30000 -
run "3 GiB sparse WAV" "$work/small.png" --audio "$work/huge.wav"

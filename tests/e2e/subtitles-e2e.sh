#!/usr/bin/env bash
# Subtitles in the real player in a real X server: a cue file beside the
# movie loads with it; at zoom 3x, paused, a screenshot shows the cue over the
# picture, and V turns it off: the two shots differ only inside one box in the
# lower part of the picture, by enough pixels to be text.
#
#   subtitles-e2e.sh ORVANE ORVANE_MKDEMO
#
# With ORVANE_E2E_SHOTS=DIR the screenshots are kept in DIR.
#
# Exit 0 when all hold, 1 when one fails, 77 when a tool it needs is missing.
set -u
[ $# -eq 2 ] || { echo "usage: $0 ORVANE ORVANE_MKDEMO" >&2; exit 2; }
ORVANE=$(realpath "$1") MKDEMO=$(realpath "$2")
source "$(dirname "${BASH_SOURCE[0]}")/desktop.sh"
need_tools Xvfb xdotool import /usr/bin/python3

cd "$WORK" || exit 1
"$MKDEMO" DEMO.VMD > /dev/null || { echo "FAIL: orvane-mkdemo" >&2; exit 1; }
printf '1\r\n00:00:00,000 --> 01:00:00,000\r\nTranslated: Été — Привет\r\n' > demo.srt

start_xvfb 1280x1024

SDL_AUDIODRIVER=dummy "$ORVANE" DEMO.VMD > player.log 2>&1 &
PIDS+=($!)
WINDOW=
wait_until 20 xdotool search --name '^DEMO.VMD \[Playing\]$' &&
  WINDOW=$(xdotool search --name '^DEMO.VMD \[Playing\]$' | head -n 1)
[ -n "$WINDOW" ] || { echo "FAIL: the player did not start"; cat player.log; exit 1; }
xdotool mousemove 1270 1010 # away from the picture: no position bar
xdotool windowfocus --sync "$WINDOW" 2> /dev/null
xdotool key space 3         # pause, then zoom 3x
wait_until 30 xdotool search --name '^DEMO.VMD \[Stopped\]$' || fail "Space did not pause the movie"

# The window's client area at 3x: the shot, once the picture has its size.
shot() {
  import -window "$WINDOW" -depth 8 "rgb:$1.rgb" && import -window "$WINDOW" "$1.png"
}
geometry() { xdotool getwindowgeometry --shell "$WINDOW" | sed -n 's/^\(WIDTH\|HEIGHT\)=//p' | paste -sd x; }
wait_until 30 bash -c "[ \$(xdotool getwindowgeometry --shell $WINDOW | sed -n 's/^WIDTH=//p') -ge 900 ]" ||
  fail "the 3 key did not zoom the window"
sleep 2.5 # the position bar a pause shows lasts two seconds
size=$(geometry)
shot with-text
xdotool key v
sleep 0.5
shot without-text
xdotool key v
sleep 0.5
shot text-again

/usr/bin/python3 - "$size" << 'PY' || FAILURES=$((FAILURES + 1))
import sys
w, h = map(int, sys.argv[1].split("x"))
def load(name):
    return open(name + ".rgb", "rb").read()
a, b, c = load("with-text"), load("without-text"), load("text-again")
if a != c:
    print("FAIL: V twice does not bring the same text back"); sys.exit(1)
diff = [(i // 3 % w, i // 3 // w) for i in range(0, len(a), 3) if a[i:i + 3] != b[i:i + 3]]
if len(diff) < 500:
    print(f"FAIL: the cue is not on the picture ({len(diff)} pixels differ; with-text.png)"); sys.exit(1)
xs = [x for x, _ in diff]; ys = [y for _, y in diff]
box = (min(xs), min(ys), max(xs), max(ys))
if box[1] < h // 2:
    print(f"FAIL: the text reaches above the lower half: box {box} in {w}x{h}"); sys.exit(1)
print(f"ok: the cue shows at 3x in the box {box} of the {w}x{h} window ({len(diff)} pixels); V hides it")
PY
[ -n "${ORVANE_E2E_SHOTS:-}" ] && cp with-text.png without-text.png "$ORVANE_E2E_SHOTS"/
if [ "$FAILURES" -eq 0 ]; then
  echo "subtitles end to end: all checks passed"
  exit 0
fi
exit 1

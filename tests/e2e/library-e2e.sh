#!/usr/bin/env bash
# The library in the real player in a real X server: `orvane FOLDER` shows a
# grid of the folder's movies (found in folders below it too) with their
# thumbnails, and a file that only looks like a movie with its reason;
# Enter plays the movie chosen (the title names it), Esc comes back to the
# library; the thumbnails went to the freedesktop.org cache, and a second
# start shows them from there without making them again (the cache files are
# left as they were).
#
#   library-e2e.sh ORVANE ORVANE_MKDEMO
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
mkdir -p cutscenes/more cache
"$MKDEMO" cutscenes/INTRO.VMD > /dev/null || { echo "FAIL: orvane-mkdemo" >&2; exit 1; }
cp cutscenes/INTRO.VMD cutscenes/ENDING.VMD
cp cutscenes/INTRO.VMD cutscenes/more/CREDITS.VMD
# A movie's first bytes, and then nothing a movie needs.
head -c 2000 cutscenes/INTRO.VMD > cutscenes/BROKEN.VMD
head -c 1000 /dev/zero >> cutscenes/BROKEN.VMD
export XDG_CACHE_HOME=$WORK/cache

start_xvfb 1280x1024
title_of() { xdotool getwindowname "$1" 2> /dev/null; }
LIBRARY_TITLE='cutscenes - Orvane v0.05x'

# The window's picture, and whether its lower part (the grid) holds at least
# $2 pixels of pictures: coloured, and not of the few flat colours.
shot() { import -window "$WINDOW" "$1.png" 2> /dev/null; }
grid_filled() {
  import -window "$WINDOW" -depth 8 "rgb:$1.rgb" 2> /dev/null || return 1
  shot "$1"
  local size
  size=$(xdotool getwindowgeometry --shell "$WINDOW" | sed -n 's/^\(WIDTH\|HEIGHT\)=//p' | paste -sd ' ')
  /usr/bin/python3 - "$1.rgb" $size "$2" << 'PY'
import collections, sys
rgb = open(sys.argv[1], "rb").read()
w, h, need = int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
pixels = collections.Counter()
for y in range(h // 6, min(h, len(rgb) // (3 * w))):
    row = rgb[y * w * 3:(y + 1) * w * 3]
    pixels.update(row[x:x + 3] for x in range(0, w * 3, 3))
# Pictures, not flat areas: the background, the chosen cell's highlight and
# the frames' grey are each one colour, among the most common ones.
flat = {colour for colour, _ in pixels.most_common(4)}
coloured = sum(n for colour, n in pixels.items()
               if colour not in flat and max(colour) - min(colour) > 24)
sys.exit(0 if coloured >= need else 1)
PY
}

start_player() {
  SDL_AUDIODRIVER=dummy "$ORVANE" cutscenes > "player$1.log" 2>&1 &
  PLAYER=$!
  PIDS+=($PLAYER)
  WINDOW=
  wait_until 20 xdotool search --name "^$LIBRARY_TITLE\$" &&
    WINDOW=$(xdotool search --name "^$LIBRARY_TITLE\$" | head -n 1)
  [ -n "$WINDOW" ] || { echo "FAIL: the library did not show"; cat "player$1.log"; exit 1; }
  xdotool windowfocus --sync "$WINDOW" 2> /dev/null
}

# A thumbnail 128 pixels wide holds tens of thousands of coloured pixels;
# three of them at least 3 x 5000.
start_player 1
if wait_until 30 grid_filled first 15000; then
  pass "the library shows the movies' thumbnails"
else
  fail "the library's grid shows no thumbnails (first.png)"
fi
[ "$(ls cache/thumbnails/normal/*.png 2> /dev/null | wc -l)" -eq 3 ] &&
  pass "three thumbnails went to the freedesktop.org cache" ||
  fail "the cache holds $(ls cache/thumbnails/normal 2> /dev/null | wc -l) thumbnails, not 3"

# The grid is sorted by path: BROKEN, ENDING, INTRO, more/CREDITS. Right twice
# chooses INTRO.VMD.
xdotool key --delay 100 Right Right Return
wait_until 20 bash -c "[ \"\$(xdotool getwindowname $WINDOW)\" = 'INTRO.VMD [Playing]' ]" &&
  pass "Enter plays the movie chosen" ||
  fail "Enter did not play INTRO.VMD (title: $(title_of "$WINDOW"))"
xdotool key Escape
wait_until 20 bash -c "[ \"\$(xdotool getwindowname $WINDOW)\" = '$LIBRARY_TITLE' ]" &&
  pass "Esc comes back to the library" ||
  fail "Esc did not come back to the library (title: $(title_of "$WINDOW"))"
# Typing filters: only CREDITS is left, and Enter plays it.
xdotool type --delay 80 cred
xdotool key Return
wait_until 20 bash -c "[ \"\$(xdotool getwindowname $WINDOW)\" = 'CREDITS.VMD [Playing]' ]" &&
  pass "typing filters the library" ||
  fail "typing 'cred' and Enter did not play CREDITS.VMD (title: $(title_of "$WINDOW"))"
kill "$PLAYER"; wait "$PLAYER" 2> /dev/null

# The second start: every thumbnail from the cache, none written again.
before=$(stat -c '%i %Y' cache/thumbnails/normal/*.png)
start_player 2
if wait_until 30 grid_filled second 15000; then
  pass "the second start shows the thumbnails"
else
  fail "the second start shows no thumbnails (second.png)"
fi
[ "$(stat -c '%i %Y' cache/thumbnails/normal/*.png)" = "$before" ] &&
  pass "the second start took them from the cache" ||
  fail "the second start made the thumbnails again"
kill "$PLAYER"; wait "$PLAYER" 2> /dev/null

[ -n "${ORVANE_E2E_SHOTS:-}" ] && cp first.png second.png "$ORVANE_E2E_SHOTS"/
if [ "$FAILURES" -eq 0 ]; then
  echo "library end to end: all checks passed"
  exit 0
fi
exit 1

#!/usr/bin/env bash
# What playing a movie costs the player, in a real X server: the CPU time the
# player's process (every thread) uses from "[Playing]" to "[Stopped]" in the
# title, over the wall time between them, once at 1x and once full screen.
# The X server's own time is shown beside it. The sound goes to SDL's dummy
# driver, which paces like a real device and plays nothing.
#
#   fullscreen-cpu.sh ORVANE MOVIE [SCREEN]      (SCREEN defaults to 3840x2160)
set -u
ORVANE=$1 MOVIE=$2 SCREEN=${3:-3840x2160}
source "$(dirname "${BASH_SOURCE[0]}")/../../tests/e2e/desktop.sh"
need_tools Xvfb xdotool

# CPU seconds (user + system, all threads) a process has used so far.
cpu_seconds() {
  awk -v tick="$(getconf CLK_TCK)" '{ print ($14 + $15) / tick }' "/proc/$1/stat"
}
now() { date +%s.%N; }
title_is() { xdotool search --name "^$1\$" > /dev/null 2>&1; }

export XDG_RUNTIME_DIR=$WORK/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
start_xvfb "$SCREEN"

NAME=$(basename "$MOVIE")
SDL_AUDIODRIVER=dummy "$ORVANE" "$MOVIE" > "$WORK/player.log" 2>&1 &
PLAYER=$!
PIDS+=($PLAYER)

# One playing, from its title's [Playing] to [Stopped].
measure() {
  local label=$1 c0 x0 t0 c1 x1 t1
  wait_until 20 title_is "$NAME \\[Playing\\]" || { echo "$label: did not start" >&2; exit 1; }
  c0=$(cpu_seconds "$PLAYER") x0=$(cpu_seconds "$XVFB") t0=$(now)
  wait_until 120 title_is "$NAME \\[Stopped\\]" || { echo "$label: did not end" >&2; exit 1; }
  c1=$(cpu_seconds "$PLAYER") x1=$(cpu_seconds "$XVFB") t1=$(now)
  awk -v l="$label" -v c="$c1" -v c0="$c0" -v x="$x1" -v x0="$x0" -v t="$t1" -v t0="$t0" \
      'BEGIN { c -= c0; x -= x0; t -= t0; printf "%-28s %6.2f s played, player %5.2f s CPU = %5.1f %% of one core (X server %5.1f %%)\n", l, t, c, 100 * c / t, 100 * x / t }'
}

measure "1x (window)"
WINDOW=$(xdotool search --name "^$NAME" | head -n 1)
xdotool windowfocus --sync "$WINDOW" 2> /dev/null
xdotool key f
wait_until 10 test "$(xdotool getwindowgeometry "$WINDOW" | sed -n 's/.*Geometry: //p')" = "$SCREEN" ||
  { echo "full screen did not cover $SCREEN" >&2; exit 1; }
xdotool key space                # plays it again from the start, full screen
measure "full screen $SCREEN"
xdotool key a space
measure "full screen 4:3 $SCREEN"

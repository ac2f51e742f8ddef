#!/usr/bin/env bash
# End-to-end check of the player in a real X server with a real sound server.
#
#   run-e2e.sh BUILD_DIR
#   run-e2e.sh ORVANE ORVANE_EXPORT ORVANE_MKDEMO ORVANE_E2E_COMPARE
#
# Starts a private Xvfb and a private PipeWire with a null sink, plays the
# demo movie, and checks that
#   - after playing, the window's client area shows the last frame exactly as
#     orvane-export decodes it, in Normal size and, chosen from the Options
#     menu with the keyboard, in Double height (client area twice as high);
#   - the 3 key zooms the window to 3x, every pixel a 3 x 3 block; F goes full
#     screen and Escape brings the window back as it was;
#   - the sound that reached the sound server matches orvane-export --audio
#     (in one of the two playings);
#   - paused, Home and ten presses of Right show frame 10 exactly once the
#     position overlay has gone (the mouse away from the picture);
#   - the window carries the program's icon and can be resized (it starts at the movie's size);
#   - File/Exit ends the player with exit code 0;
#   - through SDL's disk driver, the Down key (five times) plays the next movie
#     of the folder (Page Down) at 50 %, every sample halved, and M with Space
#     plays it again as silence of the sound's length;
#   - "/?" shows the About box with no main window and exits 0;
#   - a missing file shows the error box and the window goes on (exit 0);
#   - a movie that breaks off inside its header ends the player with code 1.
# Exit 0 when all hold, 1 when one fails, 77 when a tool it needs is missing.
set -u

if [ $# -eq 1 ]; then
  build=$(cd "$1" && pwd) || exit 2
  set -- "$build/src/shell/orvane" "$build/tools/export/orvane-export" \
    "$build/tools/mkdemo/orvane-mkdemo" "$build/tests/e2e/orvane-e2e-compare"
fi
if [ $# -ne 4 ]; then
  echo "usage: $0 BUILD_DIR" >&2
  echo "       $0 ORVANE ORVANE_EXPORT ORVANE_MKDEMO ORVANE_E2E_COMPARE" >&2
  exit 2
fi
ORVANE=$1 EXPORT=$2 MKDEMO=$3 COMPARE=$4
for program in "$ORVANE" "$EXPORT" "$MKDEMO" "$COMPARE"; do
  [ -x "$program" ] || { echo "FAIL: $program is not built" >&2; exit 1; }
done

source "$(dirname "${BASH_SOURCE[0]}")/desktop.sh"
need_tools Xvfb xdotool xprop import dbus-daemon pipewire wireplumber pipewire-pulse pactl parec

# The last lines a program wrote, to tell why a check failed.
show_log() { echo "--- $1:" >&2; grep -v '^ALSA lib' "$WORK/$1" 2> /dev/null | tail -n 15 >&2; }

# Waits for a window whose whole title is $2 and prints its id.
find_window() {
  local seconds=$1 title=$2 end=$((SECONDS + $1)) id
  while :; do
    id=$(xdotool search --name "^$(printf '%s' "$title" | sed 's/[][\.*^$]/\\&/g')\$" 2> /dev/null | head -n 1)
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    [ $SECONDS -ge $end ] && return 1
    sleep 0.1
  done
}

# Waits for process $1 to end within $2 seconds; its exit code goes to EXITED.
EXITED=
wait_exit() {
  local pid=$1 end=$((SECONDS + $2))
  while kill -0 "$pid" 2> /dev/null; do
    if [ $SECONDS -ge $end ]; then EXITED=timeout; return 1; fi
    sleep 0.1
  done
  wait "$pid"; EXITED=$?
}

# Keys typed into the focused window, slowly enough for menus to open.
keys() { xdotool key --delay 150 "$@"; sleep 0.3; }

# Opens the menu bar with Alt and moves right $1 times, then types the rest.
menu() {
  local right=$1; shift
  xdotool windowfocus --sync "$WINDOW" 2> /dev/null
  keys alt
  for ((i = 0; i < right; i++)); do keys Right; done
  keys Down "$@"
}

# Takes a screenshot of the window and compares its client area with a frame:
# name rowstep [frame, default the last] [zoom, default 1].
shot_matches() {
  local geometry frame=${3:-$((FRAMES - 1))}
  geometry=$(xdotool getwindowgeometry --shell "$WINDOW") || return 2
  eval "$geometry"
  import -window "$WINDOW" -depth 8 "rgb:$WORK/$1.rgb" && import -window "$WINDOW" "$WORK/$1.png" &&
    "$COMPARE" frame "$WORK/video.rgb" "$MOVIE_W" "$MOVIE_H" "$frame" \
      "$WORK/$1.rgb" "$WIDTH" "$HEIGHT" "$2" "${4:-1}" > "$WORK/$1.compare" 2>&1
}

screenshot_matches() {  # name rowstep [frame, default the last]
  if shot_matches "$@"; then
    pass "$1: the client area shows frame ${3:-$((FRAMES - 1))} as decoded"
  else
    fail "$1: the client area differs from the decoded frame (screenshot $1.png)"
    cat "$WORK/$1.compare" >&2
  fi
}
# True when the client area shows frame $1 at normal size (no verdict).
frame_shown() {
  local geometry
  geometry=$(xdotool getwindowgeometry --shell "$WINDOW") || return 1
  eval "$geometry"
  import -window "$WINDOW" -depth 8 "rgb:$WORK/probe.rgb" &&
    "$COMPARE" frame "$WORK/video.rgb" "$MOVIE_W" "$MOVIE_H" "$1" \
      "$WORK/probe.rgb" "$WIDTH" "$HEIGHT" 1 > /dev/null 2>&1
}

# The window's size as WIDTHxHEIGHT.
window_size() {
  local geometry
  geometry=$(xdotool getwindowgeometry --shell "$WINDOW") || return 1
  eval "$geometry"
  echo "${WIDTH}x$HEIGHT"
}
size_is() { [ "$(window_size)" = "$1" ]; }

# --- The movie and what it decodes to ---------------------------------------
cd "$WORK" || exit 1
"$MKDEMO" demo.vmd || { echo "FAIL: orvane-mkdemo" >&2; exit 1; }
"$EXPORT" --json --video video.rgb --audio expected.wav demo.vmd > info.json ||
  { echo "FAIL: orvane-export" >&2; exit 1; }
json_field() { sed -n "s/.*\"$1\": *\\([0-9]*\\).*/\\1/p" info.json; }
MOVIE_W=$(json_field width) MOVIE_H=$(json_field height) FRAMES=$(json_field frame_count)
RATE=$(json_field sample_rate) CHANNELS=$(json_field channels)
echo "demo movie: ${MOVIE_W}x${MOVIE_H}, $FRAMES frames, $RATE Hz, $CHANNELS channel(s)"

# --- A private X server and sound server ------------------------------------
export XDG_RUNTIME_DIR=$WORK/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
start_xvfb 1024x768

# The sound server runs here without real-time priority, often in a virtual
# machine. With its default short cycle it misses a deadline now and then and
# plays a moment of silence, whoever the client is. A long fixed cycle keeps
# the capture about what the player sends.
export XDG_CONFIG_HOME=$WORK/config
mkdir -p "$XDG_CONFIG_HOME/pipewire/pipewire.conf.d"
cat > "$XDG_CONFIG_HOME/pipewire/pipewire.conf.d/e2e.conf" << 'CONF'
context.properties = {
    default.clock.quantum = 2048
    default.clock.min-quantum = 2048
}
CONF
# WirePlumber's Bluetooth monitor loads its logind module, which needs
# systemd's /run/systemd/users: without systemd (a plain container, a chroot)
# WirePlumber quits at start and no sink is ever made the default.
mkdir -p "$XDG_CONFIG_HOME/wireplumber/bluetooth.lua.d"
echo 'bluez_monitor.properties["with-logind"] = false' \
  > "$XDG_CONFIG_HOME/wireplumber/bluetooth.lua.d/80-e2e.lua"

export DBUS_SESSION_BUS_ADDRESS=unix:path=$XDG_RUNTIME_DIR/bus
dbus-daemon --session --address="$DBUS_SESSION_BUS_ADDRESS" --nofork --nopidfile 2> "$WORK/dbus.log" &
PIDS+=($!)
wait_until 10 test -S "$XDG_RUNTIME_DIR/bus" || { echo "FAIL: dbus did not start" >&2; exit 1; }
pipewire > "$WORK/pipewire.log" 2>&1 &
PIDS+=($!)
wait_until 10 test -S "$XDG_RUNTIME_DIR/pipewire-0" ||
  { echo "FAIL: pipewire did not start" >&2; show_log pipewire.log; exit 1; }
wireplumber > "$WORK/wireplumber.log" 2>&1 &
WIREPLUMBER=$!
PIDS+=($WIREPLUMBER)
# The pulse front end can give up when it starts before the server is quite
# ready; it is started again (three tries) before the test gives up.
PULSE=
sink=
for try in 1 2 3; do
  if [ -z "$PULSE" ] || ! kill -0 "$PULSE" 2> /dev/null; then
    pipewire-pulse >> "$WORK/pipewire-pulse.log" 2>&1 &
    PULSE=$!
    PIDS+=($PULSE)
  fi
  if wait_until 10 pactl load-module module-null-sink sink_name=e2e_sink; then sink=yes; break; fi
done
if [ -z "$sink" ]; then
  echo "FAIL: no null sink in the sound server" >&2
  show_log pipewire.log; show_log wireplumber.log; show_log pipewire-pulse.log
  exit 1
fi
# WirePlumber takes the new sink in a moment after it appears; until then
# the server answers "Not supported". It is asked again for up to 10 s, and the
# test ends at once, with WirePlumber's log, if WirePlumber has ended.
default_sink=
for _ in $(seq 1 100); do
  if ! kill -0 "$WIREPLUMBER" 2> /dev/null; then
    echo "FAIL: WirePlumber has ended" >&2; show_log wireplumber.log; exit 1
  fi
  if pactl set-default-sink e2e_sink > "$WORK/pactl.log" 2>&1; then default_sink=yes; break; fi
  sleep 0.1
done
if [ -z "$default_sink" ]; then
  echo "FAIL: pactl set-default-sink e2e_sink failed" >&2
  show_log pactl.log; show_log wireplumber.log; exit 1
fi

# Records what reaches the null sink into $1 until stop_capture.
CAPTURE=
start_capture() {
  parec -d e2e_sink.monitor --format=s16le --rate="$RATE" --channels="$CHANNELS" --latency-msec=200 \
    > "$WORK/$1" 2>> "$WORK/parec.log" &
  CAPTURE=$!
  PIDS+=($CAPTURE)
}
stop_capture() { kill "$CAPTURE" 2> /dev/null; wait "$CAPTURE" 2> /dev/null; }

# --- Play the movie in Normal size, then in Double height -------------------
start_capture capture1.raw
SDL_AUDIODRIVER=pulseaudio "$ORVANE" demo.vmd > "$WORK/player.log" 2>&1 &
PLAYER=$!
PIDS+=($PLAYER)
PLAY_SECONDS=$((FRAMES / 5 + 30))
if WINDOW=$(find_window 20 "demo.vmd [Playing]"); then
  pass "the movie named on the command line plays"
else
  fail "no window titled 'demo.vmd [Playing]'"; show_log player.log; exit 1
fi
if xprop -id "$WINDOW" _NET_WM_ICON | grep -q 'Icon (32 x 32)'; then
  pass "the window carries the 32 x 32 icon"
else
  fail "the window has no 32 x 32 icon"
fi
if find_window "$PLAY_SECONDS" "demo.vmd [Stopped]" > /dev/null; then
  pass "the title says [Stopped] after the last frame"
else
  fail "the movie did not end"; show_log player.log; exit 1
fi
sleep 0.5
stop_capture
screenshot_matches normal 1
hints=$(xprop -id "$WINDOW" WM_NORMAL_HINTS)
least=$(sed -n 's/.*minimum size: *//p' <<< "$hints")
most=$(sed -n 's/.*maximum size: *//p' <<< "$hints")
# The window starts at the movie's size (checked above) and the user may
# resize or maximize it: its size hints do not pin it.
if [ "$least" != "$most" ]; then
  pass "the window can be resized by the user (minimum '$least', maximum '${most:-none}')"
else
  fail "the window's size hints pin it at $least"
fi

# --- Zoom 3x and full screen with the window's keys -------------------------
at_1x=$(window_size)
xdotool windowfocus --sync "$WINDOW" 2> /dev/null
keys 3
# The menu bar keeps its height: the window grows by twice the movie's height.
if wait_until 10 size_is "$((MOVIE_W * 3))x$((${at_1x#*x} + 2 * MOVIE_H))"; then
  # The picture is painted after the window has its size: wait for it.
  if wait_until 10 shot_matches zoom3 1 "" 3; then
    pass "zoom 3x: every pixel of the last frame is a 3 x 3 block"
  else
    fail "zoom 3x: the client area differs from the decoded frame scaled by 3 (zoom3.png)"
    cat "$WORK/zoom3.compare" >&2
  fi
else
  fail "the 3 key did not zoom the window to 3x ($(window_size))"
fi
at_3x=$(window_size)
keys f
SCREEN=$(xdotool getdisplaygeometry | tr ' ' x)
if wait_until 10 size_is "$SCREEN"; then
  pass "F shows the movie full screen ($SCREEN)"
  import -window root "$WORK/fullscreen.png"
else
  fail "F did not cover the screen ($(window_size), screen $SCREEN)"
fi
keys Escape
if wait_until 10 size_is "$at_3x"; then
  pass "Escape brings the window back at its size ($at_3x)"
else
  fail "after full screen the window is $(window_size), not $at_3x"
fi
keys 1
wait_until 10 size_is "$at_1x" || fail "the 1 key did not bring the window back to 1x ($(window_size))"

# --- Paused, step from the first frame to frame 10 ---------------------------
xdotool mousemove 1020 760    # away from the picture: no overlay
xdotool windowfocus --sync "$WINDOW" 2> /dev/null
xdotool key alt+p        # Play
find_window 10 "demo.vmd [Playing]" > /dev/null || fail "Play did not start the movie again"
xdotool key alt+s        # Stop: pauses
if find_window 10 "demo.vmd [Stopped]" > /dev/null; then
  xdotool key --delay 120 Home Right Right Right Right Right Right Right Right Right Right
  # The overlay goes 2 s after the last key; on a busy machine its repaint
  # may come a moment later, so the shot is retried for a few seconds.
  sleep 2
  for try in 1 2 3 4 5 6; do
    frame_shown 10 && break
    sleep 0.5
  done
  screenshot_matches step-10 1 10
  xdotool key alt+p      # resume: it plays on to its end
  find_window 10 "demo.vmd [Playing]" > /dev/null &&
    find_window "$PLAY_SECONDS" "demo.vmd [Stopped]" > /dev/null || fail "the resumed movie did not end"
else
  fail "Stop did not pause the movie"
fi
menu 3 d                 # Options / Double height
start_capture capture2.raw
xdotool key alt+p        # Play: the movie again from its first frame
find_window 10 "demo.vmd [Playing]" > /dev/null || fail "Play did not start the movie again"
if find_window "$PLAY_SECONDS" "demo.vmd [Stopped]" > /dev/null; then
  sleep 0.5
  screenshot_matches double-height 2
else
  fail "the movie did not end in Double height"
fi
stop_capture

# The sound of either playing must match: a sound server starved of CPU by
# other work can garble a stretch now and then; a fault of the player
# would show in both.
if "$COMPARE" audio expected.wav capture1.raw || "$COMPARE" audio expected.wav capture2.raw; then
  pass "the sound server received the movie's sound"
else
  fail "the sound captured from the sound server differs from orvane-export --audio"
fi

menu 0 x                 # File / Exit
if wait_exit "$PLAYER" 20 && [ "$EXITED" = 0 ]; then
  pass "File/Exit ends the player with exit code 0"
else
  fail "File/Exit: the player ended with '$EXITED'"
fi

# --- Volume and mute through SDL's disk driver ------------------------------
# The driver writes what the device is fed to a file, afresh for every movie
# played; it paces in real time, so silence keeps the sound's length.
mkdir "$WORK/folder" && cp demo.vmd "$WORK/folder/a.vmd" && cp demo.vmd "$WORK/folder/b.vmd"
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$WORK/disk.raw" "$ORVANE" "$WORK/folder/a.vmd" \
  > "$WORK/disk.log" 2>&1 &
DISK=$!
PIDS+=($DISK)
if WINDOW=$(find_window 20 "a.vmd [Playing]"); then
  xdotool windowfocus --sync "$WINDOW" 2> /dev/null
  keys Down Down Down Down Down Next    # 50 %, then the folder's next movie
  if find_window 10 "b.vmd [Playing]" > /dev/null &&
     find_window "$PLAY_SECONDS" "b.vmd [Stopped]" > /dev/null; then
    if wait_until 10 "$COMPARE" scaled expected.wav "$WORK/disk.raw" 50; then
      pass "at 50 % the device got every sample halved"
    else
      fail "at 50 % the device did not get the sound halved"
      "$COMPARE" scaled expected.wav "$WORK/disk.raw" 50 >&2
    fi
    cp "$WORK/disk.raw" "$WORK/half.raw"
  else
    fail "Page Down did not play the folder's next movie"; show_log disk.log
  fi
  keys m space                          # mute, then play it again
  if find_window 10 "b.vmd [Playing]" > /dev/null &&
     find_window "$PLAY_SECONDS" "b.vmd [Stopped]" > /dev/null &&
     wait_until 10 "$COMPARE" scaled expected.wav "$WORK/disk.raw" 0; then
    pass "muted, the device got silence as long as the sound"
  else
    fail "muted, the device did not get silence of the sound's length"
    "$COMPARE" scaled expected.wav "$WORK/disk.raw" 0 >&2
  fi
  menu 0 x
  wait_exit "$DISK" 20 && [ "$EXITED" = 0 ] || fail "the disk driver's player ended with '$EXITED'"
else
  fail "no window titled 'a.vmd [Playing]'"; show_log disk.log
fi

# --- "/?" shows only the About box ------------------------------------------
"$ORVANE" "/?" > "$WORK/about.log" 2>&1 &
ABOUT=$!
PIDS+=($ABOUT)
if BOX=$(find_window 20 "About..."); then
  if xdotool search --name "^Orvane v0\.05x\$" > /dev/null 2>&1; then
    fail '"/?" opened a main window'
  else
    pass '"/?" shows the About box without a main window'
  fi
  import -window "$BOX" "$WORK/about.png"
  xdotool windowfocus --sync "$BOX" 2> /dev/null; keys Return
else
  fail '"/?" showed no About box'; show_log about.log
fi
if wait_exit "$ABOUT" 10 && [ "$EXITED" = 0 ]; then pass '"/?" exits 0'; else fail "\"/?\" ended with '$EXITED'"; fi

# --- A missing file: the error box, then the window goes on -----------------
"$ORVANE" "$WORK/missing.vmd" > "$WORK/missing.log" 2>&1 &
MISSING=$!
PIDS+=($MISSING)
if BOX=$(find_window 20 "Error"); then
  pass "a missing file shows the error box"
  xdotool windowfocus --sync "$BOX" 2> /dev/null; keys Return
else
  fail "a missing file showed no error box"; show_log missing.log
fi
grep -q "missing.vmd" "$WORK/missing.log" || fail "the player did not name the missing file"
if WINDOW=$(find_window 10 "Orvane v0.05x"); then
  menu 0 x
  if wait_exit "$MISSING" 10 && [ "$EXITED" = 0 ]; then pass "after it, File/Exit exits 0"; else fail "ended with '$EXITED'"; fi
else
  fail "no main window after the error"
fi

# --- A read error while loading ends the program with code 1 ----------------
printf '\056\003\000' > "$WORK/cut.vmd"
"$ORVANE" "$WORK/cut.vmd" > "$WORK/cut.log" 2>&1 &
CUT=$!
PIDS+=($CUT)
if BOX=$(find_window 20 "Error"); then
  xdotool windowfocus --sync "$BOX" 2> /dev/null; keys Return
  if wait_exit "$CUT" 10 && [ "$EXITED" = 1 ]; then
    pass "a read error while loading ends the player with code 1"
  else
    fail "after a read error the player ended with '$EXITED'"
  fi
else
  fail "a read error showed no error box"; show_log cut.log
fi

if [ -n "${ORVANE_E2E_KEEP:-}" ]; then
  mkdir -p "$ORVANE_E2E_KEEP" && cp "$WORK"/*.png "$WORK"/*.log "$WORK"/*.raw "$WORK"/*.wav "$ORVANE_E2E_KEEP"/ 2> /dev/null
fi
if [ $FAILURES -ne 0 ]; then
  echo "$FAILURES check(s) failed"
  exit 1
fi
echo "all end-to-end checks passed"

# Shared by the scripts that run the player in a private X server (sourced,
# not run): a scratch folder WORK, background processes in PIDS that are
# stopped in reverse order on exit, polling, and the X server itself.
#
#   source desktop.sh
#   need_tools Xvfb xdotool ...   # exit 77 (skip) when one is missing, or 1
#                                 # when ORVANE_E2E_REQUIRED or
#                                 # ORVANE_REQUIRE_TOOLS says it must run
#   start_xvfb 1024x768           # exports DISPLAY
# shellcheck shell=bash

WORK=$(mktemp -d)
PIDS=()
cleanup() {
  local i
  for ((i = ${#PIDS[@]} - 1; i >= 0; i--)); do
    kill "${PIDS[$i]}" 2> /dev/null && wait "${PIDS[$i]}" 2> /dev/null
  done
  rm -rf "$WORK"
}
trap cleanup EXIT

FAILURES=0
fail() { echo "FAIL: $*" >&2; FAILURES=$((FAILURES + 1)); }
pass() { echo "ok: $*"; }

need_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" > /dev/null && continue
    # Where the check is required (the full test run), a missing tool fails it.
    if [ -n "${ORVANE_E2E_REQUIRED:-}${ORVANE_REQUIRE_TOOLS:-}" ]; then
      echo "FAIL: $tool is not installed" >&2
      exit 1
    fi
    echo "SKIP: $tool is not installed" >&2
    exit 77
  done
}

# Polls a command until it succeeds or `seconds` pass.
wait_until() {
  local seconds=$1; shift
  local end=$((SECONDS + seconds))
  until "$@" > /dev/null 2>&1; do
    [ $SECONDS -ge $end ] && return 1
    sleep 0.05
  done
}

# A private X server of the given screen size, on a display number well away
# from the ones people and other scripts use; its process id is XVFB. Without
# -noreset the server starts afresh whenever its last client leaves, and a
# player started at that moment cannot connect.
start_xvfb() {
  local screen=$1 n
  DISPLAY=
  for n in $(shuf -i 200-899 -n 20); do
    [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -noreset -screen 0 "${screen}x24" -nolisten tcp 2> "$WORK/xvfb.log" &
    XVFB=$!
    if wait_until 10 test -S "/tmp/.X11-unix/X$n" && kill -0 "$XVFB" 2> /dev/null; then
      PIDS+=("$XVFB")
      export DISPLAY=:$n
      break
    fi
    kill "$XVFB" 2> /dev/null; wait "$XVFB" 2> /dev/null
  done
  [ -n "$DISPLAY" ] || { echo "FAIL: Xvfb did not start" >&2; exit 1; }
  unset WAYLAND_DISPLAY QT_QPA_PLATFORM
}

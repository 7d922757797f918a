#!/usr/bin/env bash
# The game's window destroyed by another client (xdotool windowclose, as a
# crashed window manager would) on the title, in a countdown, in a game and on
# the ranking screen: the program ends as if the close box had been used,
# with exit code 0, and key.ini and rank.vlt stay as they were.
#   window_destroyed_test.sh VELTRANE SYSTEM_FOLDER
set -u
game=$(realpath "$1") art=$(realpath "$2")
for tool in Xvfb xdotool; do
  command -v $tool > /dev/null || { echo "$tool is missing: apt-get install xvfb xdotool (scripts/setup)"; exit 1; }
done
work=$(mktemp -d)
xvfb_pid= game_pid=
cleanup() {
  [ -n "$game_pid" ] && kill "$game_pid" 2> /dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2> /dev/null
  wait 2> /dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# A display of our own, chosen by the server.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3> "$work/display" > /dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 300); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start"; exit 1; }
export DISPLAY=":$(tr -d '[:space:]' < "$work/display")"
unset SDL_VIDEODRIVER

run=$work/run
mkdir "$run"
ln -s "$art" "$run/system"
printf '\xc8\x00\xd0\x00\xcb\x00\xcd\x00\x2c\x00\x2d\x00\x2e\x00\x2f\x00' > "$run/key.ini"
printf '\xff%.0s' $(seq 16) >> "$run/key.ini"

start_game() {
  (cd "$run" && exec "$game") > "$work/out" 2>&1 &
  game_pid=$!
  window=$(timeout 60 xdotool search --sync --onlyvisible --name '^Veltrane' | head -n 1)
  [ -n "$window" ] || { echo "the game's window did not appear"; cat "$work/out"; exit 1; }
}

# Ends with the game's exit code, or 124 when it is still running after 30 s.
wait_for_end() {
  for _ in $(seq 300); do
    if ! kill -0 "$game_pid" 2> /dev/null; then
      wait "$game_pid"
      local code=$?
      game_pid=
      return $code
    fi
    sleep 0.1
  done
  return 124
}

keys() { xdotool windowfocus --sync "$window" && xdotool key --delay 150 "$@"; }

# A first run writes rank.vlt; Escape ends it.
start_game
sleep 1
keys Escape
wait_for_end || { echo "Escape did not end the first run"; exit 1; }
[ -f "$run/rank.vlt" ] || { echo "no rank.vlt after the first run"; exit 1; }
sum_before=$(cat "$run/key.ini" "$run/rank.vlt" | md5sum)

failures=0
check() {  # NAME SECONDS KEY...
  local name=$1 settle=$2
  shift 2
  start_game
  sleep 1
  [ $# -gt 0 ] && keys "$@"
  sleep "$settle"
  xdotool windowclose "$window"
  wait_for_end
  local code=$?
  local sum_after
  sum_after=$(cat "$run/key.ini" "$run/rank.vlt" | md5sum)
  if [ $code -ne 0 ]; then
    echo "FAIL $name: exit code $code (124: still running with no window)"
    sed -n 1,5p "$work/out"
    failures=$((failures + 1))
  elif [ "$sum_after" != "$sum_before" ]; then
    echo "FAIL $name: key.ini or rank.vlt changed"
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
  [ -n "$game_pid" ] && kill "$game_pid" 2> /dev/null && wait "$game_pid" 2> /dev/null
  game_pid=
}

check "title" 0.5
check "countdown" 0.5 z
check "game" 5 z
check "ranking screen" 1 Right z
exit $((failures > 0))

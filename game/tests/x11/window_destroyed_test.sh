#!/usr/bin/env bash
# The game's window destroyed by another client (xdotool windowclose, as a
# crashed window manager would) in every phase of the loop: the title, the
# ranking screen, a countdown, a game, the shop, the end banner and the name
# entry. The program ends as if the close box had been used, with exit code
# 0; key.ini and rank.vlt stay as they were, except that the name entry
# saves its record.
#   [SHOTS=DIR] window_destroyed_test.sh VELTRANE SYSTEM_FOLDER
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

keys() { xdotool windowfocus --sync "$window" && xdotool key --delay 250 "$@"; }

# A first run writes rank.vlt; Escape ends it.
start_game
sleep 1
keys Escape
wait_for_end || { echo "Escape did not end the first run"; exit 1; }
[ -f "$run/rank.vlt" ] || { echo "no rank.vlt after the first run"; exit 1; }
sum_before=$(cat "$run/key.ini" "$run/rank.vlt" | md5sum)

# rank.vlt with every best score at -1, so that an endless game that ends
# at 0 points makes a record.
low_scores() {
  { printf '\xff%.0s' $(seq 40); tail -c 240 "$run/rank.vlt"; } > "$work/low.vlt"
}

failures=0
check() {  # NAME ACTIONS [RANK_FILE]: the actions run in a shell, with keys and sleep
  local name=$1 actions=$2 rank=${3:-}
  [ -n "$rank" ] && cp "$rank" "$run/rank.vlt"
  local sum_before
  sum_before=$(cat "$run/key.ini" "$run/rank.vlt" | md5sum)
  start_game
  sleep 1
  eval "$actions"
  # SHOTS=DIR keeps what each phase showed when its window went.
  [ -n "${SHOTS:-}" ] && import -window "$window" "$SHOTS/$name.png"
  xdotool windowclose "$window"
  wait_for_end
  local code=$?
  local sum_after
  sum_after=$(cat "$run/key.ini" "$run/rank.vlt" | md5sum)
  if [ $code -ne 0 ]; then
    echo "FAIL $name: exit code $code (124: still running with no window)"
    sed -n 1,5p "$work/out"
    failures=$((failures + 1))
  elif [ -z "$rank" ] && [ "$sum_after" != "$sum_before" ]; then
    echo "FAIL $name: key.ini or rank.vlt changed"
    failures=$((failures + 1))
  elif [ -n "$rank" ] && [ "$(od -An -tx1 -N4 "$run/rank.vlt" | tr -d ' ')" != 00000000 ]; then
    echo "FAIL $name: the record (0 points) is not the best score in rank.vlt"
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
  [ -n "$game_pid" ] && kill "$game_pid" 2> /dev/null && wait "$game_pid" 2> /dev/null
  game_pid=
}

# The title's cooldown after a change of mode lasts 20 passes (some 0.35 s);
# a countdown 3 s. In the endless mode V throws a card away for 5 of the 30
# seconds on the clock, so seven of them end the game at once.
endless='keys Down; sleep 0.6; keys z; sleep 4; keys v v v v v v v'
check "title" 'sleep 0.5'
check "ranking screen" 'keys Right z; sleep 1'
check "countdown" 'keys z; sleep 0.5'
check "game" 'keys z; sleep 5'
check "shop" 'keys Up; sleep 0.6; keys z; sleep 4; keys c; sleep 1'
check "end banner" "$endless; sleep 0.8"
low_scores
check "name entry" "$endless; sleep 4" "$work/low.vlt"
exit $((failures > 0))

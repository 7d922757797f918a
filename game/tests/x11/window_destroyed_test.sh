#!/usr/bin/env bash
# The game's window destroyed by another client (xdotool windowclose, as a
# crashed window manager would) in every phase of the loop: the title, the
# ranking screen, a countdown, a game, the shop, the end banner and the name
# entry. The program ends as if the close box had been used, with exit code
# 0; key.ini and rank.vlt stay as they were, except that the name entry
# saves its record.
#   [SHOTS=DIR] window_destroyed_test.sh VELTRANE SYSTEM_FOLDER
. "$(dirname "$0")/session.sh" "$@"

# A first run writes rank.vlt; Escape ends it.
start_game
sleep 1
keys Escape
wait_for_end || { echo "Escape did not end the first run"; exit 1; }
[ -f "$run/rank.vlt" ] || { echo "no rank.vlt after the first run"; exit 1; }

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
  stop_game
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

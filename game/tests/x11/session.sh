# shellcheck shell=bash
# Sourced by the game's tests on a real X server: an Xvfb of the test's own,
# a run folder with the art and player 1's default bindings, and the game
# started in it.
#   . session.sh VELTRANE SYSTEM_FOLDER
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
# key.ini with player 1's Up binding (a DirectInput code in hex) and the
# tool's defaults otherwise (arrows, Z X C V; player 2 unbound).
write_bindings() {
  printf "\\x${1:-c8}\\x00\\xd0\\x00\\xcb\\x00\\xcd\\x00\\x2c\\x00\\x2d\\x00\\x2e\\x00\\x2f\\x00" > "$run/key.ini"
  printf '\xff%.0s' $(seq 16) >> "$run/key.ini"
}
write_bindings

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

# Ends a run that is still going.
stop_game() {
  [ -n "$game_pid" ] && kill "$game_pid" 2> /dev/null && wait "$game_pid" 2> /dev/null
  game_pid=
}

keys() { xdotool windowfocus --sync "$window" && xdotool key --delay 250 "$@"; }


#!/usr/bin/env bash
# Keys without a name in Padwright that it binds all the same (the media
# keys, Wake), bound as player 1's Up in key.ini: pressing one on the
# keyboard moves the title's selection (from the solitaire mode to the
# versus mode, which changes the label at the foot of the title), and a key
# bound to nothing leaves it where it is.
#   bound_keys_test.sh VELTRANE SYSTEM_FOLDER
. "$(dirname "$0")/session.sh" "$@"
command -v compare > /dev/null || { echo "compare is missing: apt-get install imagemagick"; exit 1; }

# The title's mode label, as the window shows it now.
label() { import -window "$window" -crop 340x48+300+396 +repage "$work/$1.png"; }
differs() { [ "$(compare -metric AE "$work/$1.png" "$work/$2.png" null: 2>&1)" != 0 ]; }

failures=0
check() {  # KEY_NAME DIRECTINPUT_HEX
  local key=$1 code=$2
  write_bindings "$code"
  start_game
  sleep 1.5
  label before
  keys Insert  # bound to nothing
  sleep 0.5
  label unbound
  keys "$key"
  sleep 0.5
  label after
  keys Escape
  wait_for_end
  local status=$?
  if differs before unbound; then
    echo "FAIL $key: the selection moved on a key bound to nothing"
    failures=$((failures + 1))
  elif ! differs before after; then
    echo "FAIL $key (0x$code as Up): the selection did not move"
    failures=$((failures + 1))
  elif [ $status -ne 0 ]; then
    echo "FAIL $key: exit code $status after Escape"
    failures=$((failures + 1))
  else
    echo "ok   $key"
  fi
  stop_game
}

check XF86AudioPlay a2
check XF86AudioStop a4
check XF86AudioNext 99
check XF86AudioPrev 90
check XF86WakeUp e3
check Up c8
exit $((failures > 0))

# Sourced by the scripts that drive the real programs as `scripts/run` starts
# them (scripts/idle-cpu, scripts/start-time, scripts/rss): a fresh device of their own (a
# private HOME and runtime folder), a virtual screen (Xvfb, 1920 x 1080) and
# the demo back end (with its --control routes), all gone when the script
# ends. The caller runs the programs inside a private D-Bus session whose
# keyring it unlocks with VELMORA_KEYRING_PASSWORD (see real_program_keyring).
#
#   real_program_world <script name> [tool ...]
#
# checks that Xvfb, dbus-run-session, gnome-keyring-daemon, curl and the named
# tools exist, then sets up the world and exports WORK (a temporary folder),
# HOME and the XDG folders, DISPLAY, DEMO_LOG, VELMORA_SERVER_URL,
# VELMORA_UPDATE_MANIFEST_URL, VELMORA_DEMO_BRAND and VELMORA_KEYRING_PASSWORD.

real_program_world() {
  local name=$1
  shift
  local tool
  for tool in Xvfb dbus-run-session gnome-keyring-daemon curl "$@"; do
    command -v "$tool" >/dev/null || { echo "$name: $tool is missing" >&2; exit 1; }
  done

  WORK=$(mktemp -d "${TMPDIR:-/tmp}/velmora-$name.XXXXXX")
  _REAL_XVFB_PID=
  _REAL_DEMO_PID=
  trap _real_program_cleanup EXIT

  # A fresh device: its own HOME (settings, documents, keyring) and runtime folder.
  export HOME="$WORK/home" XDG_RUNTIME_DIR="$WORK/run"
  export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
  mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
  chmod 0700 "$XDG_RUNTIME_DIR"

  local display=90
  while [[ -e "/tmp/.X11-unix/X$display" || -e "/tmp/.X$display-lock" ]]; do display=$((display + 1)); done
  Xvfb ":$display" -screen 0 1920x1080x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
  _REAL_XVFB_PID=$!
  export DISPLAY=":$display"
  for _ in $(seq 1 50); do [[ -e "/tmp/.X11-unix/X$display" ]] && break; sleep 0.1; done

  local port
  port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  export DEMO_LOG="$WORK/demo.log"
  # --control: what another device would make (orders) is made through it.
  node tools/demo-backend/src/server.js --port "$port" --control >"$DEMO_LOG" 2>&1 &
  _REAL_DEMO_PID=$!
  for _ in $(seq 1 100); do grep -q "listening on http://127.0.0.1:$port/" "$DEMO_LOG" && break; sleep 0.1; done
  grep -q "listening" "$DEMO_LOG" || { echo "$name: the demo back end did not start" >&2; cat "$DEMO_LOG" >&2; exit 1; }
  export VELMORA_SERVER_URL="http://127.0.0.1:$port/api/v1"
  export VELMORA_UPDATE_MANIFEST_URL="$VELMORA_SERVER_URL/updates/velmora-pos-version.json"
  export VELMORA_DEMO_BRAND=velmora-demo
  export VELMORA_KEYRING_PASSWORD=velmora
  export WORK
}

_real_program_cleanup() {
  [[ -n "$_REAL_DEMO_PID" ]] && kill "$_REAL_DEMO_PID" 2>/dev/null
  [[ -n "$_REAL_XVFB_PID" ]] && kill "$_REAL_XVFB_PID" 2>/dev/null
  rm -rf "$WORK"
}

source "$(dirname "${BASH_SOURCE[0]}")/keyring.sh"

# Inside the private D-Bus session: an unlocked keyring for the programs'
# secrets, as scripts/run gives them.
real_program_keyring() { start_unlocked_keyring "${REAL_PROGRAM_NAME:-real-program}"; }

# ---- driving the terminal through its screens (inside the D-Bus session) --
# The coordinates are those of the terminal's window on a 1920 x 1080 screen.
# REAL_PROGRAM_NAME names the script in the messages.

# The demo log's length now; `real_program_wait_for_log` looks only at what follows.
real_program_mark() { wc -l <"$DEMO_LOG"; }
real_program_wait_for_log() { # mark pattern seconds
  local deadline=$((SECONDS + $3))
  while ((SECONDS < deadline)); do
    tail -n +"$(($1 + 1))" "$DEMO_LOG" | grep -q -- "$2" && return 0
    sleep 0.2
  done
  echo "$REAL_PROGRAM_NAME: \"$2\" never reached the demo back end" >&2
  return 1
}
real_program_wait_for_window() { # name
  local deadline=$((SECONDS + 30))
  until xdotool search --name "$1" >/dev/null 2>&1; do
    ((SECONDS < deadline)) || { echo "$REAL_PROGRAM_NAME: no window \"$1\"" >&2; return 1; }
    sleep 0.2
  done
  sleep 2 # its first pictures
}
real_program_click() { xdotool mousemove "$1" "$2" click 1; sleep 0.3; }
real_program_resident() { awk '/^VmRSS:/ { printf "%.1f MB", $2 / 1024 }' "/proc/$1/status"; }

# Starts the terminal on a fresh device (its pid in APP_PID, its output in
# $WORK/velmora_pos.log), sets it up for the demo restaurant through the
# brand and e-mail steps and waits on its PIN pad; `pin_pad` (a command) runs
# there, before anyone signs in. Then signs in with the owner's PIN and
# returns once the selling screen has asked for its data.
real_program_terminal_signed_in() { # [pin_pad command]
  local at
  "$BUILD_DIR/apps/pos/velmora_pos" >>"$WORK/velmora_pos.log" 2>&1 &
  APP_PID=$!
  real_program_wait_for_window "Velmora Terminal"
  at=$(real_program_mark)
  real_program_click 1680 596 # the brand field
  xdotool type --delay 30 velmora-demo
  real_program_wait_for_log "$at" "brands/check" 15
  sleep 1
  xdotool key Return
  sleep 2 # the e-mail step, its field focused
  xdotool type --delay 20 owner@velmora-demo.test
  xdotool key Tab
  xdotool type --delay 20 demo1234
  at=$(real_program_mark)
  xdotool key Return
  real_program_wait_for_log "$at" "sync/staff-credentials" 20
  sleep 5 # the PIN pad, settled
  if (($#)); then "$@"; fi
  at=$(real_program_mark)
  for _ in 1 2 3 4; do real_program_click 1567 517; done # PIN 1111
  real_program_wait_for_log "$at" "menu/sales-channels" 20
}

# The open-tables board, from the selling screen's top bar.
real_program_open_tables() { real_program_click 1431 32; }

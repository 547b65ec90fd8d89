# Sourced by the scripts that drive the real programs as `scripts/run` starts
# them (scripts/idle-cpu, scripts/start-time): a fresh device of their own (a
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

# Inside the private D-Bus session: an unlocked keyring for the programs'
# secrets, as scripts/run gives them.
real_program_keyring() {
  printf "%s" "$VELMORA_KEYRING_PASSWORD" \
    | gnome-keyring-daemon --unlock --components=secrets --daemonize >/dev/null
  unset VELMORA_KEYRING_PASSWORD
}

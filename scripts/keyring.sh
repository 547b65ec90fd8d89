# Sourced by scripts/run and scripts/real-program.sh inside a private D-Bus
# session, to give the programs an unlocked keyring for their secrets.

# Starts gnome-keyring unlocked with VELMORA_KEYRING_PASSWORD (forgotten
# afterwards) and returns once it owns the Secret Service name: the daemon can
# return before then, and a program asking earlier has the bus start a second
# keyring, a locked one. On failure says why, naming `who`, and returns 1.
start_unlocked_keyring() { # who
  printf "%s" "$VELMORA_KEYRING_PASSWORD" \
    | gnome-keyring-daemon --unlock --components=secrets --daemonize >/dev/null \
    || { echo "$1: gnome-keyring could not start" >&2; return 1; }
  unset VELMORA_KEYRING_PASSWORD
  local tries
  for ((tries = 0; tries < 300; tries++)); do
    [[ $(gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.NameHasOwner org.freedesktop.secrets 2>/dev/null) == *true* ]] \
      && return 0
    sleep 0.1
  done
  echo "$1: gnome-keyring did not take the Secret Service name in 30 s" >&2
  return 1
}

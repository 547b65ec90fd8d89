# Sourced by the scripts: `phase NAME COMMAND...` runs COMMAND, then prints its
# wall and CPU time (its own and its children's). With VELMORA_PHASE_LOG set,
# each phase also appends a line "NAME<TAB>wall<TAB>cpu" there (scripts/ci-time).
phase() {
  local name=$1
  shift
  echo "== $name" >&2
  local start=$SECONDS status=0 ticks cpu_file
  cpu_file=$(mktemp)
  # The command runs in a subshell whose finished children are its own alone.
  # The calling shell's count would also take in a background job that ends
  # meanwhile (CI's sanitizer build, finishing during a check).
  (
    command_status=0
    "$@" || command_status=$?
    awk '{print $16 + $17}' "/proc/$BASHPID/stat" >"$cpu_file"
    exit "$command_status"
  ) || status=$?
  ticks=$(cat "$cpu_file")
  rm -f "$cpu_file"
  local wall=$((SECONDS - start))
  local cpu=$((${ticks:-0} / $(getconf CLK_TCK)))
  echo "== $name: ${wall} s wall, ${cpu} s CPU$( ((status)) && echo ", failed ($status)")" >&2
  if [[ -n "${VELMORA_PHASE_LOG:-}" ]]; then
    printf '%s\t%s\t%s\n' "$name" "$wall" "$cpu" >>"$VELMORA_PHASE_LOG"
  fi
  return $status
}

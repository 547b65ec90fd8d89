# Sourced by the scripts: `phase NAME COMMAND...` runs COMMAND, then prints its
# wall and CPU time (its own and its children's). With VELMORA_PHASE_LOG set,
# each phase also appends a line "NAME<TAB>wall<TAB>cpu" there (scripts/ci-time).
phase() {
  local name=$1
  shift
  echo "== $name" >&2
  local start=$SECONDS before after status=0
  before=$(_phase_cpu_ticks)
  "$@" || status=$?
  after=$(_phase_cpu_ticks)
  local wall=$((SECONDS - start))
  local cpu=$(((after - before) / $(getconf CLK_TCK)))
  echo "== $name: ${wall} s wall, ${cpu} s CPU$( ((status)) && echo ", failed ($status)")" >&2
  if [[ -n "${VELMORA_PHASE_LOG:-}" ]]; then
    printf '%s\t%s\t%s\n' "$name" "$wall" "$cpu" >>"$VELMORA_PHASE_LOG"
  fi
  return $status
}

# User + system time of this shell's finished children, in clock ticks.
_phase_cpu_ticks() {
  awk '{print $16 + $17}' "/proc/$$/stat"
}

# Sourced by the scripts that run stages: stage "<title>" <command...> prints a heading, runs the command and
# prints how long it took (wall clock, and the CPU time of everything it ran), and whether it failed.
# The file `times` is read through is made by each stage and removed with it (a script that sources this and runs
# no stage, as .ci/run, leaves none behind).
# With TAVIMO_STAGE_TIMES naming a file (CI's), each stage adds a line to it: title, time, status. A stage's own
# command runs without it, so the stages run within a stage (a test that runs stages of its own) are not listed.
_stage_times=""
_cpu_seconds() {  # the CPU seconds (user + system) of this shell's finished children
  times >"$_stage_times"  # in this shell: a subshell would count its own children
  tail -1 "$_stage_times" | awk '{ n = 0; for (i = 1; i <= 2; ++i) { split($i, t, /[ms]/); n += t[1] * 60 + t[2] } printf "%d", n }'
}
stage() {
  # (Each stage's own file: a stage run by a function of this shell within a stage would otherwise take the outer
  # stage's name for its file, and the outer stage's file would stay behind.)
  local title="$1" start=$SECONDS status=0 cpu0 _stage_times
  shift
  _stage_times="$(mktemp)"
  _cpu_seconds >"$_stage_times.start"
  cpu0="$(cat "$_stage_times.start")"
  echo "=== $title"
  TAVIMO_STAGE_TIMES= "$@" || status=$?
  _cpu_seconds >"$_stage_times.end"
  local took=$((SECONDS - start)) cpu=$(($(cat "$_stage_times.end") - cpu0))
  rm -f "$_stage_times" "$_stage_times.start" "$_stage_times.end"
  local line
  line="$(printf '%d min %02d s (CPU %d min %02d s)' $((took / 60)) $((took % 60)) $((cpu / 60)) $((cpu % 60)))"
  if [ "$status" -eq 0 ]; then
    echo "=== $title: $line"
  else
    echo "=== $title: FAILED (exit status $status) after $line"
  fi
  [ -z "${TAVIMO_STAGE_TIMES:-}" ] || printf '%s\t%s\t%d\n' "$title" "$line" "$status" >>"$TAVIMO_STAGE_TIMES"
  return "$status"
}

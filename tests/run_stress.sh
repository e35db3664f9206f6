#!/usr/bin/env bash
# The pseudo-terminal and fault tests again and again on two busy cores: RUNS runs, pinned to
# CPUS with BUSY busy loops beside them on the same cores; then how often each test failed.
#
#   tests/run_stress.sh PRESET [RUNS] [TESTS]
#
# The environment may set STRESS_CPUS (default: the first two this shell may use) and
# STRESS_BUSY (default 8). The build of PRESET must exist; a failed run's log stays in its stress/.
set -euo pipefail
cd "$(dirname "$0")/.."

preset=${1:-default}
runs=${2:-30}
tests=${3:-'^(faults\.|keyboard\.|platform_keyboard_(strace_)?test$)'}
busy=${STRESS_BUSY:-8}
cpus=${STRESS_CPUS:-$(python3 -c 'import os; print(*sorted(os.sched_getaffinity(0))[:2], sep=",")')}
build=build
[[ $preset == default ]] || build=build/$preset
logs=$build/stress

loops=()
stop_loops() {
  for pid in "${loops[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${loops[@]}"; do wait "$pid" 2>/dev/null || true; done
  loops=()
}
trap stop_loops EXIT
trap 'exit 130' INT TERM HUP
for ((i = 0; i < busy; i++)); do
  taskset -c "$cpus" bash -c 'while :; do :; done' &
  loops+=($!)
done

rm -rf "$logs"
mkdir -p "$logs"
declare -A failed=()
bad_runs=0
echo "stress: $runs runs of $tests ($preset) on CPUs $cpus with $busy busy loops"
for ((run = 1; run <= runs; run++)); do
  log=$logs/run-$run.log
  if taskset -c "$cpus" ctest --preset "$preset" -R "$tests" -j 2 >"$log" 2>&1; then
    echo "run $run: passed"
    rm "$log"
    continue
  fi
  bad_runs=$((bad_runs + 1))
  names=$(sed -n '/The following tests FAILED:/,$p' "$log" | sed -n 's/^[[:space:]]*[0-9]* - \([^ ]*\).*/\1/p')
  [[ -n $names ]] || names="(ctest-itself)"
  echo "run $run: failed:" $names
  for name in $names; do failed[$name]=$((${failed[$name]:-0} + 1)); done
done

echo "stress: $((runs - bad_runs))/$runs runs passed; the logs of failed runs are in $logs"
for name in "${!failed[@]}"; do echo "  $name failed ${failed[$name]}/$runs"; done
((bad_runs == 0))

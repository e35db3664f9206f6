#!/usr/bin/env bash
# Builds the fuzz preset and runs each libFuzzer target for a bounded time, starting from the
# fixed corpus in tests/fuzz/corpus/<target>/ and from what earlier runs added to
# build/fuzz/corpus/<target>/ (the fixed corpus is never written).
#
#   tests/fuzz/run_fuzzers.sh [SECONDS]     # seconds per target, 60 by default
#
# FUZZ_BUILD_DIR names another build folder than build/fuzz.
# A finding (crash, sanitizer report, wrong result, an input running over 20 s) is saved as
# build/fuzz/findings/<target>-<kind>-<hash>; replay it with build/fuzz/tests/bin/fuzz_<target> FILE.
set -euo pipefail
cd "$(dirname "$0")/../.."

seconds=${1:-60}
build=${FUZZ_BUILD_DIR:-build/fuzz}
test -f "$build/CMakeCache.txt" || cmake --preset fuzz -B "$build"
cmake --build "$build" --target fuzz_targets -j8

# libFuzzer starts its length limit at the corpus's longest input and raises it only slowly,
# which a short run never sees: unit_ops goes up to max_len at once (-len_control=0), so that
# its longer scripts are tried from the start; line_input's seeds already reach 6 KB, and its
# coverage is the same either way, at more executions with the default.
declare -A max_len=([line_input]=16384 [unit_ops]=4096 [integer_ops]=4096)
declare -A len_control=([line_input]=100 [unit_ops]=0 [integer_ops]=100)
status=0
for target in line_input unit_ops integer_ops; do
  grown=$build/corpus/$target
  findings=$build/findings
  log=$build/$target.log
  mkdir -p "$grown" "$findings"
  if "$build/tests/bin/fuzz_$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
      -max_len="${max_len[$target]}" -len_control="${len_control[$target]}" -print_final_stats=1 \
      -artifact_prefix="$findings/$target-" \
      "$grown" "tests/fuzz/corpus/$target" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    coverage=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$log" | tail -1)
    echo "fuzz_$target: ${runs:-?} executions in ${seconds} s without a finding (${coverage:-?})"
  else
    echo "fuzz_$target: FINDING (log: $log)"
    grep -v '^#[0-9]\|^INFO\|NEW_FUNC' "$log" | tail -80
    status=1
  fi
done
exit $status

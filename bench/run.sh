#!/usr/bin/env bash
# make bench: installs what the benchmarks need when it is missing, builds the bench preset,
# runs the unit's operations against GMP, libtommath, Boost cpp_int and Python's int, times the
# whole programs against their GMP counterparts, and joins it all into one table and a picture.
# Kept in build/bench/: results.md (the table), results.json, ratios.png and log.txt (all the
# output); results.md and ratios.png are also copied to bench/ for the README.
#   BENCH_MIN_TIME     seconds per repetition of a benchmark (default 0.1)
#   BENCH_REPETITIONS  repetitions of each benchmark, the fastest counts (default 5)
#   BENCH_FILTER       regex of the cases to run (default all)
set -euo pipefail
cd "$(dirname "$0")/.."

source tools/need.sh
need_command cmake cmake
need_command g++ g++
need_command pkg-config pkg-config
need_command python3 python3
need_package python3
need_package libgmp-dev
need_package libbenchmark-dev
need_package libtommath-dev
need_package libboost-dev
need_package python3-matplotlib
install_missing
# The system's Python, which has the packages above (and is the Python int measured).
python=/usr/bin/python3
[[ -x $python ]] || python=python3

cmake --preset bench >/dev/null  # again each time: it picks up programs added since
cmake --build --preset bench -j "${BENCH_JOBS:-6}"

out=build/bench
filter="${BENCH_FILTER:-.}"
# The processor goes into the title: GMP's speed against the unit's differs from one to another.
# The first value of a /proc/cpuinfo field, or nothing where there is none.
cpuinfo() { awk -F'[[:space:]]*: ' -v field="$1" '$1 == field { print $2; exit }' /proc/cpuinfo 2>/dev/null || true; }
cpu=$(cpuinfo "model name")
family=$(cpuinfo "cpu family")
model=$(cpuinfo model)
machine="${cpu:-unknown processor}${family:+ (family $family, model $model)}, $(nproc) CPUs"
title="# Benchmarks of $(date -u '+%Y-%m-%d %H:%M UTC'), commit $(git rev-parse --short HEAD 2>/dev/null || echo '?'), on $machine"
{
  echo "$title"
  echo
  # Repetitions interleaved at random, so that a burst of the machine's other work slows one
  # repetition of several cases instead of every repetition of one.
  "$out/bin/vln_bench" --benchmark_min_time="${BENCH_MIN_TIME:-0.1}" \
    --benchmark_repetitions="${BENCH_REPETITIONS:-5}" --benchmark_enable_random_interleaving=true \
    --benchmark_filter="$filter" --csv="$out/unit.csv" --operands="$out/operands.json" |
    sed '/^Unit Init Now!$/d'
  echo
  "$python" bench/python_bench.py "$out/operands.json" --csv "$out/python.csv" --filter "$filter"
  echo
  "$python" bench/programs.py --bin "$out/bin" --csv "$out/programs.csv"
  echo
  "$python" bench/report.py --unit "$out/unit.csv" --python "$out/python.csv" \
    --programs "$out/programs.csv" --title "$title" --markdown "$out/results.md" \
    --json "$out/results.json" --picture "$out/ratios.png"
} 2>&1 | tee "$out/log.txt"

# The dated copy that the README shows; only a run of every case replaces it.
if [[ $filter == . ]]; then
  cp "$out/results.md" bench/results.md
  [[ -f $out/ratios.png ]] && cp "$out/ratios.png" bench/ratios.png
fi

#!/usr/bin/env bash
# make bench: installs what the benchmarks need when it is missing, builds the bench preset,
# runs the unit's operations against GMP and times the whole programs against their GMP
# counterparts. Everything printed is also kept in build/bench/results.md.
#   BENCH_MIN_TIME  seconds per benchmark (default 0.2)
#   BENCH_FILTER    regex of the cases to run (default all)
set -euo pipefail
cd "$(dirname "$0")/.."

source tools/need.sh
need_command cmake cmake
need_command g++ g++
need_command pkg-config pkg-config
need_command python3 python3
need_package libgmp-dev
need_package libbenchmark-dev
install_missing

cmake --preset bench >/dev/null  # again each time: it picks up programs added since
cmake --build --preset bench

results=build/bench/results.md
{
  echo "# Benchmarks of $(date -u '+%Y-%m-%d %H:%M UTC'), $(git rev-parse --short HEAD 2>/dev/null || echo '?')"
  echo
  build/bench/bin/vln_bench --benchmark_min_time="${BENCH_MIN_TIME:-0.2}" \
    --benchmark_filter="${BENCH_FILTER:-.}" | sed '/^Unit Init Now!$/d'
  echo
  python3 bench/programs.py --bin build/bench/bin
} 2>&1 | tee "$results"

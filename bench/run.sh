#!/usr/bin/env bash
# make bench: builds the bench preset, runs the unit's operations against GMP, libtommath, Boost
# cpp_int and Python's int, times the whole programs against their GMP counterparts, and joins
# it all into one table and a picture. GMP is there twice where this processor has a build of
# its own: Debian's GMP, and one that tools/tuned_gmp.sh builds once from Debian's source for
# this processor and caches outside the tree; the bench and the GMP programs are built against
# each. The console gets a line per group of cases, the table and where the results are;
# everything else (the builds, Google Benchmark's lines) goes to build/bench/log.txt. Kept in
# build/bench/ only: results.md (the table), results.json, ratios.png. With BENCH_RECORD=1
# (make bench-record), a run of every case, they also replace the committed bench/results.md
# and bench/ratios.png.
#   BENCH_MIN_TIME     seconds per repetition of a benchmark (default 0.1)
#   BENCH_REPETITIONS  repetitions of each benchmark, the fastest counts (default 5)
#   BENCH_FILTER       regex of the cases to run (default all)
# What the benchmarks need and this machine lacks is named first; as root it is then installed
# with apt-get, otherwise nothing is installed and the run stops.
set -euo pipefail
cd "$(dirname "$0")/.."

out=build/bench
log=$out/log.txt
filter="${BENCH_FILTER:-.}"
record="${BENCH_RECORD:-}"
if [[ -n $record && $filter != . ]]; then
  echo "bench: make bench-record runs every case; BENCH_FILTER is for make bench" >&2
  exit 1
fi
mkdir -p "$out"
: >"$log"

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
NEED_LOG=$log install_missing
# The system's Python, which has the packages above (and is the Python int measured).
python=/usr/bin/python3
[[ -x $python ]] || python=python3

# Runs a command with its output into the log; on a failure shows the log's end.
quietly() {
  echo "\$ $*" >>"$log"
  if ! "$@" >>"$log" 2>&1; then
    tail -n 30 "$log" >&2
    echo "bench: '$*' failed; the whole output is in $log" >&2
    exit 1
  fi
}
now() { date +%s.%N; }
# The progress line of a group: its name, what it ran and the seconds since start.
line() { awk -v what="$1" -v count="$2" -v start="$3" -v end="$(now)" \
  'BEGIN { printf "  %-15s %-12s %6.1f s\n", what, count, end - start }'; }

# The GMP built for this processor, or "" (with a line saying why).
tuned_gmp=$(bash tools/tuned_gmp.sh "$log") || tuned_gmp=""

echo "bench: building the bench preset in $out"
# Configured again each time: it picks up programs added since, and the tuned GMP or its lack.
quietly cmake --preset bench "-DVLN_BENCH_TUNED_GMP=$tuned_gmp"
quietly cmake --build --preset bench -j "${BENCH_JOBS:-6}"

# Which GMP is which, and the size of the unit's code beside its speed.
debian_gmp="GMP $(pkg-config --modversion gmp) as Debian builds it"
if command -v dpkg-query >/dev/null 2>&1; then
  debian_gmp+=" (libgmp-dev $(dpkg-query -W -f='${Version}' libgmp-dev)"
  [[ $(dpkg --print-architecture) == amd64 ]] &&
    debian_gmp+=", generic x86-64 code for x86_64-pc-linux-gnu"
  debian_gmp+=", its make check part of Debian's package build)"
fi
debian_gmp+=", linked statically"
if [[ -n $tuned_gmp ]]; then
  tuned_about="$(cat "$tuned_gmp/about.txt"), linked statically; the targets are for vln / tuned GMP"
else
  tuned_about="none for this machine; the targets are for vln / Debian GMP"
fi
library=$(find "$out" -name libvln.a -print -quit)
code_size="libvln.a: $(size -t "$library" | awk 'END { print $1 }') bytes of code (the text of"
code_size+=" its $(($(size "$library" | wc -l) - 1)) objects, summed by size(1))"
# The processor goes into the title: GMP's speed against the unit's differs from one to another.
# The first value of a /proc/cpuinfo field, or nothing where there is none.
cpuinfo() { awk -F'[[:space:]]*: ' -v field="$1" '$1 == field { print $2; exit }' /proc/cpuinfo 2>/dev/null || true; }
cpu=$(cpuinfo "model name")
family=$(cpuinfo "cpu family")
model=$(cpuinfo model)
cpus=$(nproc)
all_cpus=$(nproc --all)
machine="${cpu:-unknown processor}${family:+ (family $family, model $model)}, $cpus"
[[ $cpus == "$all_cpus" ]] || machine+=" of $all_cpus"
machine+=" CPUs"
commit=$(git rev-parse --short HEAD 2>/dev/null || echo '?')
git diff --quiet HEAD -- 2>/dev/null || commit+=" with changes"
stamp="$(date -u '+%Y-%m-%d %H:%M UTC'), commit $commit, on $machine"

echo "bench: the unit, GMP, libtommath and Boost cpp_int (Google Benchmark), one group at a time"
tuned_unit=()
[[ -n $tuned_gmp ]] && tuned_unit=(--tuned-bench "$out/bin/vln_bench_tuned" --tuned-csv "$out/tuned.csv")
rm -f "$out/tuned.csv"
"$python" bench/run_unit.py --bench "$out/bin/vln_bench" --filter "$filter" \
  --min-time "${BENCH_MIN_TIME:-0.1}" --repetitions "${BENCH_REPETITIONS:-5}" \
  --csv "$out/unit.csv" --operands "$out/operands.json" --log "$log" "${tuned_unit[@]}"

start=$(now)
quietly "$python" bench/python_bench.py "$out/operands.json" --csv "$out/python.csv" \
  --filter "$filter"
line "Python int" "$(($(wc -l <"$out/python.csv") - 1)) cases" "$start"

start=$(now)
quietly "$python" bench/programs.py --bin "$out/bin" --csv "$out/programs.csv" \
  ${tuned_gmp:+--tuned}
line programs "$(($(wc -l <"$out/programs.csv") - 1)) dialogues" "$start"

echo
"$python" bench/report.py --unit "$out/unit.csv" --tuned "$out/tuned.csv" \
  --python "$out/python.csv" --programs "$out/programs.csv" --stamp "$stamp" \
  --about "Debian GMP: $debian_gmp" --about "tuned GMP: $tuned_about" --about "$code_size" \
  --markdown "$out/results.md" --json "$out/results.json" --picture "$out/ratios.png" |
  tee -a "$log"

echo
echo "results: $out/results.md (and results.json)"
[[ -f $out/ratios.png ]] && echo "picture: $out/ratios.png"
echo "log:     $log"
# make bench-record: the dated copy that the README shows.
if [[ -n $record ]]; then
  cp "$out/results.md" bench/results.md
  cp "$out/ratios.png" bench/ratios.png
  echo "recorded: bench/results.md and bench/ratios.png"
fi

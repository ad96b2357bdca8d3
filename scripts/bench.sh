#!/usr/bin/env bash
# Builds the benchmarks (the bench preset: Release) and runs them: the key hash operations on a
# 2048-bit key against the floor that OpenSSL sets, measured in the same run,
# and the thread scaling of the buffer path against OpenSSL's bare reader.
# Counts the instructions of single calls with valgrind, when it is there, and
# runs the stress test at full speed. Prints the tables of ratios.
#
#   scripts/bench.sh [REPETITIONS]
#
# REPETITIONS (default 5, or VARNEL_BENCH_REPETITIONS) runs of each benchmark,
# interleaved at random; the tables use the medians. VARNEL_STRESS_CALLS sets
# the calls of each stress thread (default 20000). The raw results stay in
# build-test/bench/*.json.
set -euo pipefail
cd "$(dirname "$0")/.."
repetitions=${1:-${VARNEL_BENCH_REPETITIONS:-5}}
build=build-test/bench
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

scripts/install-deps.sh build tests benchmarks
cmake --workflow --preset bench

run() {
    local filter=$1 out=$2
    shift 2
    "$@" "$build/benchmarks/varnel_benchmarks" --benchmark_filter="$filter" \
        --benchmark_repetitions="$repetitions" --benchmark_enable_random_interleaving=true \
        --benchmark_min_time=0.3 --benchmark_report_aggregates_only=true \
        --benchmark_out="$build/$out" --benchmark_out_format=json >"$build/${out%.json}.log" 2>&1
}
# One thread runs on one core, the last that this shell may use, so that moves
# between cores do not blur the comparison with the floor.
core=$(taskset -pc $$ | sed 's/.*: //' | tr ',' '\n' | tail -n 1 | sed 's/.*-//')
echo "--- one thread, on core $core"
run '^(Floor|Library|Part)/' single.json taskset -c "$core"
echo "--- thread scaling"
run '^Scaling/' scaling.json

# Instructions per call, from valgrind's callgrind: the same count on every
# run, whatever else the machine does. The difference of two runs of 300 and
# 600 calls leaves out the start of the program.
echo "--- instructions per call"
instructions=$build/instructions.txt
: >"$instructions"
if command -v valgrind >/dev/null; then
    count() {
        valgrind --tool=callgrind --callgrind-out-file=/dev/null \
            "$build/benchmarks/varnel_benchmarks" --calls "$1" "$2" 2>&1 |
            sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
    }
    for step in Floor/BareRead Floor/Mandatory Library/FromBuffer Floor/FileMandatory Library/FromFile \
                Library/Generate Part/MandatoryHash Part/KeyHashText; do
        few=$(count "$step" 300)
        many=$(count "$step" 600)
        echo "$step $(((many - few) / 300))" >>"$instructions"
    done
else
    echo "valgrind is not installed: no instruction counts"
fi

echo "--- stress at full speed"
start=$(date +%s%N)
VARNEL_STRESS_CALLS=${VARNEL_STRESS_CALLS:-20000} "$build/tests/varnel_stress_tests" | grep -E 'threads|PASSED|FAILED'
elapsed_ms=$((($(date +%s%N) - start) / 1000000))
echo "stress run: $((elapsed_ms / 1000)).$(printf '%03d' $((elapsed_ms % 1000))) s"

echo
echo "Machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), $(nproc) cores," \
     "$(awk '/MemTotal/ {printf "%.0f GiB", $2 / 1048576}' /proc/meminfo);" \
     "OpenSSL $(openssl version | cut -d' ' -f2), load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo
python3 benchmarks/ratios.py --instructions "$instructions" "$build/single.json" "$build/scaling.json"

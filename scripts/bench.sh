#!/usr/bin/env bash
# Builds the benchmarks (Release) and runs them: the key hash operations on a
# 2048-bit key against the floor that OpenSSL sets, measured in the same run,
# and the thread scaling of the buffer path against OpenSSL's bare reader.
# Counts the instructions of single calls with valgrind, when it is there, and
# runs the stress test at full speed. Prints the tables of ratios.
#
#   scripts/bench.sh [REPETITIONS]
#
# Then the tool: its reader and hasher over many key files of each form
# against getKeyHash on the same keys, next to a Python script with the
# cryptography package on the same files, and whole runs of both programs
# over all files of a form.
#
# REPETITIONS (default 5, or VARNEL_BENCH_REPETITIONS) runs of each benchmark,
# interleaved at random; the tables use the medians. VARNEL_STRESS_CALLS sets
# the calls of each stress thread (default 20000). VARNEL_TOOL_FILES sets the
# key files of each form (default 2000). VARNEL_BENCH_PARTS=library or =tool
# runs one half only; VARNEL_BUILD_JOBS the jobs of the build. The raw
# results stay in build-test/bench/*.json.
set -euo pipefail
cd "$(dirname "$0")/.."
repetitions=${1:-${VARNEL_BENCH_REPETITIONS:-5}}
build=build-test/bench
jobs=${VARNEL_BUILD_JOBS:-$(nproc)}

scripts/install-deps.sh build tests benchmarks

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVARNEL_BUILD_BENCHMARKS=ON -DVARNEL_BUILD_TESTS=ON
cmake --build "$build" -j"$jobs" --target varnel_benchmarks varnel_stress_tests varnel_tool_benchmarks varnel-keyhash
parts=${VARNEL_BENCH_PARTS:-library tool}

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

if [[ $parts == *library* ]]; then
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
fi

if [[ $parts == *tool* ]]; then
    inputs=$build/tool-inputs
    files=${VARNEL_TOOL_FILES:-2000}
    if [[ ! -e $inputs/.made-$files ]]; then
        echo "--- making $files key files of each form"
        rm -rf "$inputs"
        /usr/bin/python3 benchmarks/make_tool_inputs.py "$inputs" "$files"
        touch "$inputs/.made-$files"
    fi
    tool=$build/tools/varnel-keyhash/varnel-keyhash
    # Every form of one key gives one hash, the Python script's too.
    hashes=$( { "$tool" "$inputs"/*/00000.*; /usr/bin/python3 benchmarks/python_keyhash.py --print "$inputs"/*/00000.*; } |
        cut -c1-32 | sort -u)
    if [[ $(wc -l <<<"$hashes") -ne 1 ]]; then
        echo "the forms of one key give different hashes:" >&2
        echo "$hashes" >&2
        exit 1
    fi

    echo "--- the tool over many key files, on core $core"
    taskset -c "$core" "$build/benchmarks/varnel_tool_benchmarks" --inputs="$inputs" \
        --benchmark_repetitions="$repetitions" --benchmark_enable_random_interleaving=true \
        --benchmark_min_time=0.3 --benchmark_report_aggregates_only=true \
        --benchmark_out="$build/tool.json" --benchmark_out_format=json >"$build/tool.log" 2>&1

    echo "--- the Python script on the same files"
    python_times=$build/tool-python.txt
    : >"$python_times"
    for dir in "$inputs"/*/; do
        form=$(basename "$dir")
        list=("$dir"*)
        # The cryptography package checks every private key it loads, which
        # takes milliseconds: a hundred of them tell the cost per key.
        if [[ $form == private-* ]]; then
            list=("${list[@]:0:100}")
        fi
        echo "$form $(taskset -c "$core" /usr/bin/python3 benchmarks/python_keyhash.py "${list[@]}")" >>"$python_times"
    done

    echo "--- whole runs over all files of a form"
    process_times=$build/tool-process.txt
    : >"$process_times"
    for form in public-pem public-der certificate-der private-pkcs8-pem; do
        list=("$inputs/$form"/*)
        runs=("tool" "$tool")
        if [[ $form != private-* ]]; then
            runs+=("python" "/usr/bin/python3 benchmarks/python_keyhash.py")
        fi
        for ((r = 0; r < ${#runs[@]}; r += 2)); do
            name=${runs[r]}
            command=${runs[r + 1]}
            if command -v hyperfine >/dev/null; then
                taskset -c "$core" hyperfine -N --warmup 1 --runs "$repetitions" \
                    --export-json "$build/process-$name-$form.json" "$command ${list[*]}" >/dev/null
                seconds=$(/usr/bin/python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["results"][0]["median"])' \
                    "$build/process-$name-$form.json")
            else
                start=$(date +%s%N)
                taskset -c "$core" $command "${list[@]}" >/dev/null
                seconds=$(( $(date +%s%N) - start ))e-9
            fi
            echo "$name/$form $(/usr/bin/python3 -c "print($seconds * 1e9 / ${#list[@]})")" >>"$process_times"
        done
    done
fi

echo
echo "Machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), $(nproc) cores," \
     "$(awk '/MemTotal/ {printf "%.0f GiB", $2 / 1048576}' /proc/meminfo);" \
     "OpenSSL $(openssl version | cut -d' ' -f2), load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo
if [[ $parts == *library* ]]; then
    python3 benchmarks/ratios.py --instructions "$instructions" "$build/single.json" "$build/scaling.json"
    echo
fi
if [[ $parts == *tool* ]]; then
    echo "The tool over $files key files of each form: medians in µs per key"
    echo
    python3 benchmarks/tool_ratios.py "$build/tool.json" "$python_times" "$process_times"
fi

#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, the library and the tool's key
# reader instrumented for coverage and checked by AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs each target for a bounded time on the
# seed corpus: the repository's test keys, examples/ and fuzz/seeds/. Fails on
# any crash, leak, sanitizer report or broken answer.
#
#   scripts/test-fuzz.sh [SECONDS]
#
# SECONDS is the time of each target: 60 by default, or VARNEL_FUZZ_SECONDS.
# A longer run is the same command with more time, for example
#   scripts/test-fuzz.sh 3600
# The corpus that a run grows stays in build-test/fuzz/corpus/<target> and the
# next run starts from it; a crashing input lands in build-test/fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${1:-${VARNEL_FUZZ_SECONDS:-60}}
build=$root/build-test/fuzz
jobs=$(nproc)

scripts/install-deps.sh build fuzz

# The library is a shared object; the sanitizer runtimes are then shared too,
# and ASan's must be the first library loaded.
runtime_dir=$(clang++ -print-runtime-dir)
asan_runtime=$runtime_dir/libclang_rt.asan-x86_64.so
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -shared-libsan"
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVARNEL_BUILD_TESTS=OFF -DVARNEL_BUILD_FUZZERS=ON \
    -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-shared-libsan -Wl,-rpath,$runtime_dir" \
    -DCMAKE_SHARED_LINKER_FLAGS="-shared-libsan -Wl,-rpath,$runtime_dir"
targets=(varnel_fuzz_key_buffer varnel_fuzz_tool_reader)
cmake --build "$build" -j"$jobs" --target "${targets[@]}"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0"

mkdir -p "$build/artifacts"
for target in "${targets[@]}"; do
    corpus=$build/corpus/$target
    log=$build/$target.log
    mkdir -p "$corpus"
    echo "--- $target: $seconds s"
    if ! LD_PRELOAD=$asan_runtime "$build/fuzz/$target" \
            -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
            -dict=fuzz/pem.dict -artifact_prefix="$build/artifacts/$target-" \
            "$corpus" tests/data/keys examples fuzz/seeds >"$log" 2>&1; then
        tail -n 60 "$log"
        echo "$target failed; its log is $log" >&2
        exit 1
    fi
    # The edges and features of the project's code reached, and the runs made.
    grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -n 1
    grep -E '^stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)' "$log"
done
echo "Fuzzing passed."

#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs the whole test suite; then builds the tests with ThreadSanitizer and
# runs the concurrency and stress tests. Any sanitizer report fails the run.
# Reports from the system's libraries are suppressed in tests/sanitizers/,
# each with its reason.
#
#   scripts/test-sanitizers.sh [asan] [tsan]     (both by default)
#
# VARNEL_STRESS_CALLS sets the calls of each stress thread under
# ThreadSanitizer (default 20000; 16 threads or one per core).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc)
stages=("${@:-asan tsan}")
read -r -a stages <<<"${stages[*]}"

scripts/install-deps.sh build tests

supp=$root/tests/sanitizers

# configure BUILD SANITIZERS: a build folder with the tests, every target
# compiled and linked with -fsanitize=SANITIZERS.
configure() {
    cmake -S . -B "$1" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNEL_BUILD_TESTS=ON \
        -DCMAKE_CXX_FLAGS="-fsanitize=$2 -fno-omit-frame-pointer -fno-sanitize-recover=all" \
        -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=$2" \
        -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=$2"
}

for stage in "${stages[@]}"; do
    case $stage in
    asan)
        echo "--- AddressSanitizer and UndefinedBehaviorSanitizer: the whole test suite"
        build=build-test/asan
        configure "$build" address,undefined
        cmake --build "$build" -j"$jobs"
        ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1" \
        LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0" \
        UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$supp/ubsan.supp" \
            ctest --test-dir "$build" --output-on-failure -j"$jobs"
        ;;
    tsan)
        echo "--- ThreadSanitizer: the concurrency and stress tests"
        build=build-test/tsan
        configure "$build" thread
        cmake --build "$build" -j"$jobs" --target varnel_library_tests varnel_stress_tests
        VARNEL_STRESS_CALLS=${VARNEL_STRESS_CALLS:-20000} \
        TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$supp/tsan.supp" \
            ctest --test-dir "$build" --output-on-failure -j"$jobs" -R '^(Concurrency|Stress)\.'
        ;;
    *)
        echo "test-sanitizers: unknown stage '$stage' (asan, tsan)" >&2
        exit 2
        ;;
    esac
done
echo "Sanitizer runs passed."

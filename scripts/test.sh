#!/usr/bin/env bash
# Installs what VARDO needs, builds it and runs every test, in three trees:
#  - the shipped build (GCC, Release): VST3, standalone program, benchmarks and tools, with the DSP
#    tests, the VST3 host check, the standalone program end to end and the editor screenshots;
#  - a checked build (clang, AddressSanitizer and UndefinedBehaviorSanitizer): every unit and
#    integration test program, then every fuzz target for a bounded time (VARDO_FUZZ_SECONDS each,
#    35 by default, two at a time);
#  - a ThreadSanitizer build of the threading stress test.
# The processor, editor and standalone tests run in the checked tree only: clang compiles them in
# a third of GCC's time, and there the sanitizers watch them too.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="${VARDO_JOBS:-$(nproc)}"

"$root/scripts/install-deps.sh"

# Tests that open windows get a virtual display; none of them needs a real one.
run_tests() {
    local dir="$1"
    xvfb-run -a -s "-screen 0 1920x1200x24" ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 600
}

echo "=== shipped build and its tests"
"$root/scripts/build.sh" "$root/build" -DCMAKE_BUILD_TYPE=Release -DVARDO_PROCESSOR_TESTS=OFF
# The standalone program's end-to-end test runs in a network namespace of its own. A user without
# unprivileged user namespaces makes it through sudo, whose password is asked for here, once.
if [ "$(id -u)" -ne 0 ] && ! unshare --user --map-root-user --net true 2>/dev/null; then
    sudo -v
fi
run_tests "$root/build"

# Clang, so that the same tree also builds the fuzz targets.
echo "=== checked build (AddressSanitizer, UndefinedBehaviorSanitizer): every test, then fuzzing"
VARDO_TARGETS="vardo_dsp_tests vardo_processor_tests vardo_osc_tests vardo_threading_tests vardo_fuzz_targets" \
    "$root/scripts/build.sh" "$root/build-sanitize" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O1" -DVARDO_SANITIZE=ON -DVARDO_BENCH=OFF -DVARDO_HOST_CHECK=OFF
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1" \
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    run_tests "$root/build-sanitize"
"$root/scripts/fuzz.sh" "$root/build-sanitize" "${VARDO_FUZZ_SECONDS:-35}"

echo "=== ThreadSanitizer build and the threading stress test"
"$root/scripts/tsan.sh" "$root/build-tsan"

echo "=== all tests passed"

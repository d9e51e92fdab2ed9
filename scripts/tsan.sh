#!/usr/bin/env bash
# Builds the threading stress test under ThreadSanitizer and runs it.
# Usage: scripts/tsan.sh <build-dir> [extra cmake options...]
# Only the product library and the one test program are built. Any data race fails the run
# (exit code 66 from the test); tests/threading/tsan.supp names the reports that are known to
# come from JUCE's uninstrumented code.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="$1"
shift

# Clang's ThreadSanitizer; CC and CXX may name another pair (GCC's works as well).
export CC="${CC:-clang}"
export CXX="${CXX:-clang++}"

VARDO_TARGETS="vardo_threading_tests" "$root/scripts/build.sh" "$dir" \
    -DCMAKE_C_COMPILER="$CC" -DCMAKE_CXX_COMPILER="$CXX" \
    -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g" "-DCMAKE_C_FLAGS_DEBUG=-O1 -g" \
    -DVARDO_TSAN=ON -DVARDO_BENCH=OFF -DVARDO_HOST_CHECK=OFF "$@"

# The test registers its TSAN_OPTIONS with ctest.
ctest --test-dir "$dir" --output-on-failure --timeout 900

#!/usr/bin/env bash
# Runs every fuzz target of a clang sanitizer tree (-DVARDO_SANITIZE=ON with clang) for a bounded
# time, two at a time, each on a temporary copy of its corpus in tests/fuzz/corpus (the repository
# is never written). Exits non-zero when any target crashed, leaked, hung or ran out of memory;
# the input that did it is kept in <build-dir>/fuzz-artifacts/<target>/, the log beside it.
#
# Usage: scripts/fuzz.sh <build-dir> <seconds-per-target> [target...]
# Targets: preset_state stage_mode amp_model osc (all when none is named).
# VARDO_FUZZ_PARALLEL sets how many run at once (2).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="$(cd "$1" && pwd)"
seconds="$2"
shift 2
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    targets=(preset_state stage_mode amp_model osc)
fi
parallel="${VARDO_FUZZ_PARALLEL:-2}"

work="$(mktemp -d "${TMPDIR:-/tmp}/vardo-fuzz-run-XXXXXX")"
trap 'rm -rf "$work"' EXIT

for name in "${targets[@]}"; do
    if [ ! -x "$dir/tests/fuzz/vardo_fuzz_$name" ] || [ ! -d "$root/tests/fuzz/corpus/$name" ]; then
        echo "fuzz: no target or corpus for $name in $dir" >&2
        exit 2
    fi
done

run_target() {
    local name="$1"
    local corpus="$work/$name/corpus"
    local artifacts="$dir/fuzz-artifacts/$name"
    local log="$artifacts/fuzz.log"
    local dictionary=()

    mkdir -p "$corpus" "$work/$name/tmp" "$artifacts"
    cp -R "$root/tests/fuzz/corpus/$name/." "$corpus/"
    if [ -f "$root/tests/fuzz/corpus/$name.dict" ]; then
        dictionary=("-dict=$root/tests/fuzz/corpus/$name.dict")
    fi

    # Each target makes its private HOME below TMPDIR; whatever a crash leaves there goes with
    # the work folder. The process's own standard output is closed (-close_fd_mask=1).
    local status=0
    TMPDIR="$work/$name/tmp" \
    ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1" \
    UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
        "$dir/tests/fuzz/vardo_fuzz_$name" "$corpus" "${dictionary[@]}" \
            -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2560 -close_fd_mask=1 \
            -print_final_stats=1 -artifact_prefix="$artifacts/" >"$log" 2>&1 || status=$?
    echo "$status" >"$work/$name.status"
}

running=0
for name in "${targets[@]}"; do
    if [ "$running" -ge "$parallel" ]; then
        wait -n || true
        running=$((running - 1))
    fi
    echo "=== fuzzing $name for ${seconds}s"
    run_target "$name" &
    running=$((running + 1))
done
wait || true

failed=0
for name in "${targets[@]}"; do
    log="$dir/fuzz-artifacts/$name/fuzz.log"
    status="$(cat "$work/$name.status" 2>/dev/null || echo 1)"
    runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)"
    if [ "$status" -eq 0 ]; then
        echo "fuzz $name: ${runs:-?} executions, no fault"
    else
        failed=1
        echo "fuzz $name: FAILED (exit $status) after ${runs:-?} executions; input and log in $dir/fuzz-artifacts/$name/"
        tail -n 60 "$log"
    fi
done
exit "$failed"

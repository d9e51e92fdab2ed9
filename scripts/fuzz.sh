#!/usr/bin/env bash
# Runs every fuzz target of a clang sanitizer tree (-DVARDO_SANITIZE=ON with clang) for a bounded
# time, two at a time, each on a temporary copy of its corpus in tests/fuzz/corpus (the repository
# is never written). Each target first searches (VARDO_FUZZ_SEARCH=1: per input only the checks
# that cost about what reading it does, see tests/fuzz/FuzzSupport.h), then runs every input of
# the grown corpus once more with all of its checks.
#
# Prints how many inputs each target ran, libFuzzer's own count of executions a second (its final
# stats, by the wall clock) and the same count per second of processor time the search used.
# Exits non-zero when any target crashed, leaked, hung, ran out of memory, or searched slower than
# VARDO_FUZZ_MIN_RATE executions per processor second (1000; 0 turns the floor off): judged on
# processor time, so that a machine busy with other work does not fail a target whose readers are
# as fast as ever. The input that did it is kept in <build-dir>/fuzz-artifacts/<target>/, the logs
# beside it.
#
# Usage: scripts/fuzz.sh <build-dir> <seconds-per-target> [target...]
# Targets: preset_state stage_mode amp_model osc midi filter_state settings_file impulse_response
# (all of them when none is named).
# VARDO_FUZZ_PARALLEL sets how many run at once (2).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="$(cd "$1" && pwd)"
seconds="$2"
shift 2
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    targets=(preset_state stage_mode amp_model osc midi filter_state settings_file impulse_response)
fi
parallel="${VARDO_FUZZ_PARALLEL:-2}"
min_rate="${VARDO_FUZZ_MIN_RATE:-1000}"

work="$(mktemp -d "${TMPDIR:-/tmp}/vardo-fuzz-run-XXXXXX")"
trap 'rm -rf "$work"' EXIT

for name in "${targets[@]}"; do
    if [ ! -x "$dir/tests/fuzz/vardo_fuzz_$name" ] || [ ! -d "$root/tests/fuzz/corpus/$name" ]; then
        echo "fuzz: no target or corpus for $name in $dir" >&2
        exit 2
    fi
done

# The longest input each target searches with. Reading costs in proportion to the bytes, and
# nothing these readers decide needs a whole file: a preset block takes a few PARAMs to reach every
# rule (the missing ones are added), StageMode.json needs its 64 scenes (1.3 kB empty), the
# amplifier-model reader runs every weight array through the same checks, which the first arrays
# reach (the shortest whole model takes 4.3 kB), the MIDI target's texts and two blocks of
# messages take a few hundred bytes, and the settings file's rules take a few hundred bytes of XML
# (the processor state is one value among the others). Whole files stay in the corpus; the search
# mutates their beginnings, and the check of the grown corpus runs them whole.
#
# Inputs that would be slow only at a size: reading that grows with the square of the size shows
# at hundreds of kilobytes, where no search keeps a thousand executions a second. The corpus holds
# such inputs (slow-*: the shapes that once took that time, at the sizes the readers still take or
# just beyond), and the check of the corpus reads each one whole within check_timeout seconds. The
# slowest takes 6 s under the sanitizers; while reading was quadratic, the extra attributes, the
# long paths and the 100,000 keys each took more than 8 minutes, the unknown elements 39 s, and
# the long name ran out of memory. The search's own limit catches an input that hangs.
max_len_of() {
    case "$1" in
        preset_state) echo 1024 ;;
        stage_mode) echo 4096 ;;
        amp_model) echo 2048 ;;
        osc) echo 512 ;;
        midi) echo 1024 ;;
        filter_state) echo 4096 ;;
        settings_file) echo 4096 ;;
        # Impulse responses up to the longest, 20 s at the lowest rate (160,044 bytes at 8 bits):
        # the search reaches both sides of that bound, 1024 chunks before the data (9 kB) and
        # metadata chunks of every shape, grown from small seeds.
        impulse_response) echo 163840 ;;
        *) echo 4096 ;;
    esac
}
search_timeout=10
check_timeout=30

# Search flags of one target beside the common ones, one a line.
search_flags_of() {
    case "$1" in
        # Reading and preparing the longest impulse responses takes a thousand times what a short
        # one does: libFuzzer picks an input the less often the slower it runs, so the search still
        # reaches them without spending its time there (900 to 1,800 executions a processor second
        # without this, 7,000 to 8,000 with it).
        impulse_response) echo "-entropic_scale_per_exec_time=1" ;;
    esac
}

# The quarantine that keeps freed memory from being reused (so a use after free is caught) holds
# the last 10 MB freed: with AddressSanitizer's default of 256 MB, every allocation of a reader
# lands on fresh pages, which costs more than the reading. The corpus check and ctest keep the
# default.
search_asan_options="detect_leaks=1:strict_string_checks=1:quarantine_size_mb=10"
asan_options="detect_leaks=1:strict_string_checks=1"
ubsan_options="print_stacktrace=1:halt_on_error=1"

run_target() {
    local name="$1"
    local corpus="$work/$name/corpus"
    local artifacts="$dir/fuzz-artifacts/$name"
    local dictionary=()
    local flags=()
    mapfile -t flags < <(search_flags_of "$name")

    mkdir -p "$corpus" "$work/$name/tmp" "$artifacts"
    rm -f "$artifacts/fuzz.log" "$artifacts/check.log"
    cp -R "$root/tests/fuzz/corpus/$name/." "$corpus/"
    if [ -f "$root/tests/fuzz/corpus/$name.dict" ]; then
        dictionary=("-dict=$root/tests/fuzz/corpus/$name.dict")
    fi

    # Each target makes its private HOME below TMPDIR; whatever a crash leaves there goes with
    # the work folder. The process's own standard output is closed (-close_fd_mask=1).
    # The search's processor time (user and system seconds) lands in <name>.cpu.
    local status=0
    local TIMEFORMAT='%U %S'
    { time VARDO_FUZZ_SEARCH=1 TMPDIR="$work/$name/tmp" ASAN_OPTIONS="$search_asan_options" UBSAN_OPTIONS="$ubsan_options" \
        "$dir/tests/fuzz/vardo_fuzz_$name" "$corpus" "${dictionary[@]}" "${flags[@]}" \
            -max_total_time="$seconds" -max_len="$(max_len_of "$name")" -timeout="$search_timeout" -rss_limit_mb=2560 \
            -close_fd_mask=1 -print_final_stats=1 -artifact_prefix="$artifacts/" >"$artifacts/fuzz.log" 2>&1 || status=$? ; } \
        2>"$work/$name.cpu"

    # Every input the corpus now holds, whole, with every check (-runs=0: no mutation).
    if [ "$status" -eq 0 ]; then
        env -u VARDO_FUZZ_SEARCH TMPDIR="$work/$name/tmp" ASAN_OPTIONS="$asan_options" UBSAN_OPTIONS="$ubsan_options" \
            "$dir/tests/fuzz/vardo_fuzz_$name" "$corpus" -runs=0 -timeout="$check_timeout" -rss_limit_mb=4096 \
                -close_fd_mask=1 -artifact_prefix="$artifacts/" >"$artifacts/check.log" 2>&1 || status=$?
    fi
    echo "$status" >"$work/$name.status"
    find "$corpus" -maxdepth 1 -type f | wc -l >"$work/$name.inputs"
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
    artifacts="$dir/fuzz-artifacts/$name"
    status="$(cat "$work/$name.status" 2>/dev/null || echo 1)"
    inputs="$(cat "$work/$name.inputs" 2>/dev/null || echo '?')"
    runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$artifacts/fuzz.log" | tail -n 1)"
    rate="$(sed -n 's/^stat::average_exec_per_sec: *//p' "$artifacts/fuzz.log" | tail -n 1)"
    cpu_rate="$(awk -v runs="${runs:-0}" '{ t = $1 + $2; if (t > 0) printf "%d", runs / t; else print 0 }' \
                    "$work/$name.cpu" 2>/dev/null || true)"
    if [ "$status" -ne 0 ]; then
        failed=1
        echo "fuzz $name: FAILED (exit $status) after ${runs:-?} executions; input and logs in $artifacts/"
        tail -n 60 "$artifacts/check.log" 2>/dev/null || tail -n 60 "$artifacts/fuzz.log"
    elif [ -z "$cpu_rate" ] || [ "$cpu_rate" -lt "$min_rate" ]; then
        failed=1
        echo "fuzz $name: TOO SLOW: ${runs:-?} executions, ${cpu_rate:-?} per processor second (${rate:-?} a second by the clock), below $min_rate; log in $artifacts/"
    else
        echo "fuzz $name: ${runs} executions, ${rate} a second by the clock, ${cpu_rate} per processor second; ${inputs} corpus inputs checked in full, no fault"
    fi
done
exit "$failed"

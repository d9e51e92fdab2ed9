#!/usr/bin/env bash
# Runs every fuzz target of a clang sanitizer tree (-DVARDO_SANITIZE=ON with clang) for a bounded
# time, two at a time, each on a temporary copy of its corpus in tests/fuzz/corpus (the repository
# is never written). Each target first searches (VARDO_FUZZ_SEARCH=1: per input only the checks
# that cost about what reading it does, see tests/fuzz/FuzzSupport.h), then runs every input of
# the grown corpus once more with all of its checks.
#
# The readers of the player's files also search at their formats' bounds for the last third of
# the time (see settings_of).
#
# Fails a target on a real fault only: a crash, a leak, a check that does not hold, an input that
# runs out of memory or hangs (no answer within hang_timeout seconds), and an input whose processor
# time passes the limit its target sets for an input of its size, fixed + per MB x size
# (tests/fuzz/FuzzCostLimit.h): about ten times what the slowest inputs take on a machine running
# three to four times as much work as it has cores, so a reader whose time grows with its input
# never reaches it, while one whose time grows with the square of its input passes it at the
# formats' bounds (the quadratic readers found here took minutes there). Each input is judged on its
# own size, whichever sizes the search happens to pick, and on processor time, whatever else the
# machine runs. The input that failed is kept in <build-dir>/fuzz-artifacts/<target>/, the logs
# beside it.
#
# Prints, for information, how many inputs each target ran, libFuzzer's own count of executions a
# second (its final stats, by the wall clock) and the same count per second of processor time the
# search used; then, for the search (at the bounds, for the targets that search there) and for the
# check of the corpus, the input that came nearest its limit and the most time per MB an input of
# 256 kB or more took.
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

work="$(mktemp -d "${TMPDIR:-/tmp}/vardo-fuzz-run-XXXXXX")"
trap 'rm -rf "$work"' EXIT

for name in "${targets[@]}"; do
    if [ ! -x "$dir/tests/fuzz/vardo_fuzz_$name" ] || [ ! -d "$root/tests/fuzz/corpus/$name" ]; then
        echo "fuzz: no target or corpus for $name in $dir" >&2
        exit 2
    fi
done

# Each target's search, one line per target: "<max_len> [<bound_len>]".
#
# max_len: the longest input the search mutates, for most of the time. Reading costs in
# proportion to the bytes, and nothing these readers decide needs a whole file: a preset block
# takes a few PARAMs to reach every rule (the missing ones are added), StageMode.json needs its 64
# scenes (1.3 kB empty), the amplifier-model reader runs every weight array through the same
# checks, which the first arrays reach (the shortest whole model takes 4.3 kB), the MIDI target's
# texts and two blocks of messages take a few hundred bytes, and the settings file's rules take a
# few hundred bytes of XML (the processor state is one value among the others).
#
# bound_len: for the readers of the player's files, the search then spends the last third of its
# time on inputs up to their format's bound and a little beyond (a preset block or host state up to
# 1 MiB, StageMode.json up to 2 MiB, the settings file up to 4 MiB, the state it stores as base64 up
# to what 1 MiB takes), from the corpus's inputs of each shape at those sizes (kept for mutation
# even where they add no coverage of their own, -keep_seed): what a reader does at its bound, and
# what the product saves from the largest inputs it takes (read back, within the same bounds). There
# the limit on each input's time for its size is what catches a reader whose time grows faster than
# its input. The inputs it adds are not kept for the check of the grown corpus: checking each whole
# takes seconds; the corpus's own inputs at the bounds are checked whole.
#
# Inputs that would be slow only at a size: the corpus holds such inputs (slow-*: the shapes that
# once took that time, at the sizes the readers still take or just beyond), and the check of the
# corpus reads each one whole, within the limit for its size with every check. The slowest take 12 s
# of processor time there on a busy machine; while reading was quadratic, the extra attributes, the
# long paths and the 100,000 keys each took more than 8 minutes, the unknown elements 39 s, and the
# long name ran out of memory.
settings_of() {
    case "$1" in
        preset_state) echo "1024 1048640" ;;
        stage_mode) echo "4096 2097216" ;;
        amp_model) echo "2048" ;;
        osc) echo "512" ;;
        midi) echo "1024" ;;
        filter_state) echo "4096 1400000" ;;
        settings_file) echo "4096 4194368" ;;
        # Impulse responses up to the longest, 20 s at the lowest rate (160,044 bytes at 8 bits):
        # the search reaches both sides of that bound, 1024 chunks before the data (9 kB) and
        # metadata chunks of every shape, grown from small seeds.
        impulse_response) echo "163840" ;;
        *) echo "4096" ;;
    esac
}

# Flags of a target's own search, one a line.
search_flags_of() {
    case "$1" in
        # Reading and preparing the longest impulse responses takes a thousand times what a short
        # one does: libFuzzer picks an input the less often the slower it runs, so the search still
        # reaches them without spending its time there (900 to 1,800 executions a processor second
        # without this, 7,000 to 8,000 with it).
        impulse_response) echo "-entropic_scale_per_exec_time=1" ;;
    esac
}

# The hang guard, by the wall clock, for an input that does not end: the slowest inputs take 4 s of
# processor time searching and 12 s with every check, on a machine running three to four times as
# much work as it has cores. Slowness short of a hang is judged on processor time, per input (see
# the top); this is long enough, on such a machine, for an input over its limit (which runs twice)
# to be told as such.
hang_timeout=300

# The quarantine that keeps freed memory from being reused (so a use after free is caught) holds
# the last 10 MB freed: with AddressSanitizer's default of 256 MB, every allocation of a reader
# lands on fresh pages, which costs more than the reading. The corpus check and ctest keep the
# default.
search_asan_options="detect_leaks=1:strict_string_checks=1:quarantine_size_mb=10"
asan_options="detect_leaks=1:strict_string_checks=1"
ubsan_options="print_stacktrace=1:halt_on_error=1"

# The executions a search's log counts, per second of the processor time in its .cpu file (shown,
# not judged: it depends on which sizes the search picked).
cpu_rate_of() {
    local runs
    runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$1" 2>/dev/null | tail -n 1)"
    awk -v runs="${runs:-0}" '{ t = $1 + $2; if (t > 0) printf "%d", runs / t; else print 0 }' "$2" 2>/dev/null || true
}

# One search: VARDO_FUZZ_SEARCH=1, the processor time (user and system seconds) into <cpu file>.
# Each target makes its private HOME below TMPDIR; whatever a crash leaves there goes with the
# work folder. The process's own standard output is closed (-close_fd_mask=1).
search() {
    local name="$1" corpus="$2" seconds="$3" max_len="$4" log="$5" cpu="$6"
    shift 6
    local status=0
    local TIMEFORMAT='%U %S'
    { time VARDO_FUZZ_SEARCH=1 TMPDIR="$work/$name/tmp" ASAN_OPTIONS="$search_asan_options" UBSAN_OPTIONS="$ubsan_options" \
        "$dir/tests/fuzz/vardo_fuzz_$name" "$corpus" "$@" \
            -max_total_time="$seconds" -max_len="$max_len" -timeout="$hang_timeout" -rss_limit_mb=2560 \
            -close_fd_mask=1 -print_final_stats=1 -artifact_prefix="$dir/fuzz-artifacts/$name/" >"$log" 2>&1 || status=$? ; } \
        2>"$cpu"
    return "$status"
}

run_target() {
    local name="$1"
    local corpus="$work/$name/corpus"
    local artifacts="$dir/fuzz-artifacts/$name"
    local dictionary=()
    local max_len bound_len
    read -r max_len bound_len <<<"$(settings_of "$name")"
    local flags=()
    mapfile -t flags < <(search_flags_of "$name")

    mkdir -p "$corpus" "$work/$name/tmp" "$artifacts"
    rm -f "$artifacts/fuzz.log" "$artifacts/fuzz-bound.log" "$artifacts/check.log"
    cp -R "$root/tests/fuzz/corpus/$name/." "$corpus/"
    if [ -f "$root/tests/fuzz/corpus/$name.dict" ]; then
        dictionary=("-dict=$root/tests/fuzz/corpus/$name.dict")
    fi

    local search_seconds="$seconds" bound_seconds=0
    if [ -n "$bound_len" ]; then
        bound_seconds=$(((seconds + 2) / 3))
        search_seconds=$((seconds - bound_seconds))
    fi

    local status=0
    search "$name" "$corpus" "$search_seconds" "$max_len" "$artifacts/fuzz.log" "$work/$name.cpu" "${dictionary[@]}" "${flags[@]}" || status=$?
    if [ "$status" -eq 0 ] && [ "$bound_seconds" -gt 0 ]; then
        mkdir -p "$work/$name/bound"
        cp -R "$corpus/." "$work/$name/bound/"
        search "$name" "$work/$name/bound" "$bound_seconds" "$bound_len" "$artifacts/fuzz-bound.log" "$work/$name.bound.cpu" \
            "${dictionary[@]}" "${flags[@]}" -keep_seed=1 || status=$?
    fi

    # Every input the corpus now holds, whole, with every check (-runs=0: no mutation).
    if [ "$status" -eq 0 ]; then
        env -u VARDO_FUZZ_SEARCH TMPDIR="$work/$name/tmp" ASAN_OPTIONS="$asan_options" UBSAN_OPTIONS="$ubsan_options" \
            "$dir/tests/fuzz/vardo_fuzz_$name" "$corpus" -runs=0 -timeout="$hang_timeout" -rss_limit_mb=4096 \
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

# A run's line on the processor time of its inputs (FuzzCostLimit.cpp), without its prefix.
time_line_of() {
    sed -n 's/^vardo fuzz time (\(.*\)): /time, \1: /p' "$1" 2>/dev/null | tail -n 1
}

failed=0
for name in "${targets[@]}"; do
    artifacts="$dir/fuzz-artifacts/$name"
    read -r max_len bound_len <<<"$(settings_of "$name")"
    status="$(cat "$work/$name.status" 2>/dev/null || echo 1)"
    inputs="$(cat "$work/$name.inputs" 2>/dev/null || echo '?')"
    runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$artifacts/fuzz.log" | tail -n 1)"
    rate="$(sed -n 's/^stat::average_exec_per_sec: *//p' "$artifacts/fuzz.log" | tail -n 1)"
    cpu_rate="$(cpu_rate_of "$artifacts/fuzz.log" "$work/$name.cpu")"
    summary="${runs:-?} executions up to $max_len bytes, ${rate:-?} a second by the clock, ${cpu_rate:-?} per processor second"
    search_log="$artifacts/fuzz.log"
    if [ -n "$bound_len" ]; then
        bound_runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$artifacts/fuzz-bound.log" 2>/dev/null | tail -n 1)"
        bound_cpu_rate="$(cpu_rate_of "$artifacts/fuzz-bound.log" "$work/$name.bound.cpu")"
        summary="$summary; ${bound_runs:-?} up to $bound_len bytes, ${bound_cpu_rate:-?} per processor second"
        search_log="$artifacts/fuzz-bound.log"
    fi

    if [ "$status" -ne 0 ]; then
        failed=1
        echo "fuzz $name: FAILED (exit $status) after $summary; input and logs in $artifacts/"
        # What a target's own check said (a property that does not hold, an input over its time)
        # comes first: a stack trace follows it in the log.
        grep -h '^vardo fuzz: ' "$artifacts/fuzz.log" "$artifacts/fuzz-bound.log" "$artifacts/check.log" 2>/dev/null | head -n 5 || true
        tail -n 60 "$artifacts/check.log" 2>/dev/null || tail -n 60 "$artifacts/fuzz-bound.log" 2>/dev/null || tail -n 60 "$artifacts/fuzz.log"
    else
        echo "fuzz $name: $summary; ${inputs} corpus inputs checked in full, no fault"
        echo "    $(time_line_of "$search_log")"
        echo "    $(time_line_of "$artifacts/check.log")"
    fi
done
exit "$failed"

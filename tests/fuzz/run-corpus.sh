#!/usr/bin/env bash
# Runs a fuzz target once over every file of its corpus folder, without fuzzing.
# Usage: tests/fuzz/run-corpus.sh <fuzz target> <corpus folder>
set -euo pipefail
fuzzer="$1"
folder="$2"

shopt -s nullglob
files=("$folder"/*)
if [ ${#files[@]} -eq 0 ]; then
    echo "no corpus in $folder" >&2
    exit 1
fi

# libFuzzer runs each file named on its command line once, here with every check of the target
# (not the search's subset), each judged against the processor time its target allows an input of
# its size (see scripts/fuzz.sh). The process's own output is closed: only libFuzzer's report and
# the sanitizers' go to stderr. The timeout, by the wall clock, only catches an input that does not
# end: the slowest takes 12 s of processor time on a busy machine.
unset VARDO_FUZZ_SEARCH
exec "$fuzzer" -close_fd_mask=1 -timeout=300 -rss_limit_mb=4096 "${files[@]}"

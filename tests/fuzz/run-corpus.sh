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
# (not the search's subset). The process's own output is closed: only libFuzzer's report and the
# sanitizers' go to stderr. The slowest input takes 6 s under the sanitizers on a quiet machine; one
# that takes ten times that has grown slow (see scripts/fuzz.sh).
unset VARDO_FUZZ_SEARCH
exec "$fuzzer" -close_fd_mask=1 -timeout=60 -rss_limit_mb=4096 "${files[@]}"

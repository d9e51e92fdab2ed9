#!/usr/bin/env bash
# Writes the seed corpus of the fuzz targets (tests/fuzz/corpus/<target>/ and the OSC dictionary)
# again from the product: run after a change to the factory content, the stage-mode file, the
# models or the state format. Inputs kept from fixed crashes (regress-*) stay as they are.
# Usage: tests/fuzz/make-corpus.sh <clang sanitizer build dir>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
dir="$1"

cmake --build "$dir" --target vardo_fuzz_seeds
out="$(mktemp -d "${TMPDIR:-/tmp}/vardo-seeds-XXXXXX")"
trap 'rm -rf "$out"' EXIT

TMPDIR="$out" "$dir/tests/fuzz/vardo_fuzz_seeds" "$out/corpus" >/dev/null

for target in "$out"/corpus/*/; do
    name="$(basename "$target")"
    mkdir -p "$here/corpus/$name"
    find "$here/corpus/$name" -maxdepth 1 -type f ! -name 'regress-*' -delete
    cp "$target"* "$here/corpus/$name/"
done
cp "$out/corpus/osc.dict" "$here/corpus/osc.dict"
echo "seeds written to $here/corpus"

#!/usr/bin/env bash
# Builds the screenshot program and writes the editor's screenshots to OUT_DIR (default
# build/editor-screenshots) under a virtual display big enough for the largest editor size.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
out="${1:-$root/build/editor-screenshots}"
VARDO_TARGETS="vardo_editor_screenshots" "$root/scripts/build.sh" "$root/build" -DCMAKE_BUILD_TYPE=Release
xvfb-run -a -s "-screen 0 2000x1500x24" "$root/build/tools/screenshots/vardo_editor_screenshots" "$out"

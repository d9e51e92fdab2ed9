#!/usr/bin/env bash
# Renders the stage-mode panel and its settings overlay to PNG files (two editor sizes each).
# Usage: tools/render_stage_panels.sh [build-dir] [output-dir]
# Needs a built build-dir (scripts/build.sh) and xvfb-run; the default output is <build-dir>/panel-renders.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
out="${2:-$build/panel-renders}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
VARDO_PANEL_RENDER_DIR="$out" xvfb-run -a "$build/tests/vardo_processor_tests" \
    --gtest_filter='StagePanelRender.*'
ls -1 "$out"/*.png

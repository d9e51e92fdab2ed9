#!/usr/bin/env bash
# Installs what VARDO needs, builds it and starts the standalone program.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build" -DCMAKE_BUILD_TYPE=Release -DVARDO_TESTS=OFF -DVARDO_BENCH=OFF

exec "$root/build/VARDO_artefacts/Release/Standalone/VARDO" "$@"

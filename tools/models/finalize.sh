#!/bin/sh
# Exports the selected checkpoints of both channels to resources/models,
# runs the agreement check and the held-out evaluation, and writes
# tools/models/results_ch{1,2}.{json,md}.
#   tools/models/finalize.sh [best|latest]
# Training may keep running meanwhile (it only reads the weight files).
set -eu
cd "$(dirname "$0")"
which=${1:-best}
repo=$(cd ../.. && pwd)
mkdir -p "$repo/resources/models"
/usr/bin/python3 render_teacher.py --sets test >/dev/null
/usr/bin/python3 export_model.py checkpoints/ch1/${which}_weights.txt "$repo/resources/models/VARDO_CH_1.json" --size 42365
/usr/bin/python3 export_model.py checkpoints/ch2/${which}_weights.txt "$repo/resources/models/VARDO_CH_2.json" --size 41980
/usr/bin/python3 check_agreement.py --weights "$which" 2>/dev/null | tee agreement.txt
for ch in 1 2; do
    /usr/bin/python3 eval_models.py --channel $ch --jobs 3 --json results_ch$ch.json 2>/dev/null \
        > results_ch$ch.md || true
    cat results_ch$ch.md
done

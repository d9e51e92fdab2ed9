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
# snapshot of what is exported (training may replace the weight files meanwhile)
for ch in 1 2; do
    cp checkpoints/ch$ch/${which}_weights.txt checkpoints/ch$ch/exported_weights.txt
    /usr/bin/python3 -c "
import struct
raw = open('checkpoints/ch$ch/state.bin', 'rb').read(36)
step, best, best_step = struct.unpack_from('<qdq', raw, 12)
print('channel $ch: exporting ${which} weights; trainer at step', step, '- best validation score', round(best, 5), 'at step', best_step)
" | tee checkpoints/ch$ch/exported.txt
done
/usr/bin/python3 export_model.py checkpoints/ch1/exported_weights.txt "$repo/resources/models/VARDO_CH_1.json" --size 42365
/usr/bin/python3 export_model.py checkpoints/ch2/exported_weights.txt "$repo/resources/models/VARDO_CH_2.json" --size 41980
/usr/bin/python3 check_agreement.py --weights exported 2>/dev/null | tee agreement.txt
for ch in 1 2; do
    /usr/bin/python3 eval_models.py --channel $ch --jobs 3 --json results_ch$ch.json 2>/dev/null \
        > results_ch$ch.md || true
    cat results_ch$ch.md
    # informative: gains between the tenths (the teacher's loudness factor interpolated)
    /usr/bin/python3 eval_models.py --channel $ch --jobs 3 --gains 0.25,0.35,0.65,0.85 \
        --json results_ch${ch}_between.json 2>/dev/null > results_ch${ch}_between.md || true
    cat results_ch${ch}_between.md
done
/usr/bin/python3 check_stability.py 2>/dev/null | tee stability.txt

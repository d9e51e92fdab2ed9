#!/bin/sh
# Exports the selected checkpoints of both channels to resources/models, runs the agreement check,
# the held-out evaluation at every rate through the amp's own model (build/bench/
# vardo_amp_model_runner, from the shipped Release tree) and the stress check, and writes
# tools/models/results_ch{1,2}.{json,md}, agreement.txt and stability.txt.
#   tools/models/finalize.sh [best|latest] [RUN_CH1] [RUN_CH2]
# RUN_CHN: the run folder under checkpoints/chN/ to export from (e.g. bal); "." (the default) is the
# channel's top-level checkpoint.
# Training may keep running meanwhile (it only reads the weight files).
set -eu
cd "$(dirname "$0")"
which=${1:-best}
run1=${2:-.}
run2=${3:-.}
repo=$(cd ../.. && pwd)
[ -x "$repo/build/bench/vardo_amp_model_runner" ] || {
    echo "build the model runner first: VARDO_TARGETS=vardo_amp_model_runner scripts/build.sh build -DCMAKE_BUILD_TYPE=Release"
    exit 1
}
mkdir -p "$repo/resources/models"
# snapshot of what is exported (training may replace the weight files meanwhile)
for ch in 1 2; do
    if [ $ch = 1 ]; then run=$run1; else run=$run2; fi
    cp checkpoints/ch$ch/$run/${which}_weights.txt checkpoints/ch$ch/exported_weights.txt
    /usr/bin/python3 -c "
import struct
raw = open('checkpoints/ch$ch/$run/state.bin', 'rb').read(36)
step, best, best_step = struct.unpack_from('<qdq', raw, 12)
print('channel $ch: exporting ${which} weights of checkpoints/ch$ch/$run; trainer at step', step, '- best validation score', round(best, 5), 'at step', best_step)
" | tee checkpoints/ch$ch/exported.txt
done
/usr/bin/python3 export_model.py checkpoints/ch1/exported_weights.txt "$repo/resources/models/VARDO_CH_1.json" --size 42365
/usr/bin/python3 export_model.py checkpoints/ch2/exported_weights.txt "$repo/resources/models/VARDO_CH_2.json" --size 41980
/usr/bin/python3 check_agreement.py --weights 'checkpoints/ch{ch}/exported_weights.txt' 2>/dev/null | tee agreement.txt
for ch in 1 2; do
    /usr/bin/python3 eval_rates.py --channel $ch --jobs 3 --json results_ch$ch.json --md results_ch$ch.md \
        2>/dev/null >/dev/null || true
    cat results_ch$ch.md
done
/usr/bin/python3 check_stability.py 2>/dev/null | tee stability.txt

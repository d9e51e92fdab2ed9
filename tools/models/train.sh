#!/bin/sh
# Starts (or resumes) training of one channel in the background.
#   tools/models/train.sh CHANNEL [extra lstm_train options]
# Log: tools/models/logs/train_chN.log; checkpoints: tools/models/checkpoints/chN/
# Resuming is automatic: state.bin in the checkpoint folder is picked up.
set -eu
cd "$(dirname "$0")"
ch=$1; shift
make -s
[ -f data/ch$ch/train_targets.f32 ] || { echo "run gen_di.py, render_teacher.py and prepare_data.py first"; exit 1; }
mkdir -p checkpoints/ch$ch logs
nohup bin/lstm_train train --di data/train_di.f32 --targets data/ch$ch/train_targets.f32 \
    --out checkpoints/ch$ch --threads 2 --batch 64 --chunk 1024 --chunks 8 --warmup 1000 \
    --lr 5e-3 --lr-half-life 20000 --lr-min 1e-4 --steps 200000 --val-every 1600 \
    --seed $ch "$@" >> logs/train_ch$ch.log 2>&1 &
echo $! > logs/train_ch$ch.pid
echo "channel $ch training, pid $(cat logs/train_ch$ch.pid), log tools/models/logs/train_ch$ch.log"

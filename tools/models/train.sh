#!/bin/sh
# Starts (or resumes) training of one channel in the background.
#   tools/models/train.sh CHANNEL [extra lstm_train options]
# Log: tools/models/logs/train_chN.log; checkpoints: tools/models/checkpoints/chN/
# Resuming is automatic: state.bin in the checkpoint folder is picked up. A new run starts from
# the weights of the 48 kHz-only phase (checkpoints/chN/phase1-48k/exported_weights.txt).
#
# Material, mixed in every batch: the train set and the touch/hot-input set (dyn), each at
# 48 and 44.1 kHz, and zero-input sequences with gain ramps.
set -eu
cd "$(dirname "$0")"
ch=$1; shift
make -s
for f in data/train_48k_in.f32 data/train_44k1_in.f32 data/dyn_48k_in.f32 data/dyn_44k1_in.f32 \
         data/ch$ch/train_48k_targets.f32 data/ch$ch/train_44k1_targets.f32 \
         data/ch$ch/dyn_48k_targets.f32 data/ch$ch/dyn_44k1_targets.f32; do
    [ -f $f ] || { echo "$f missing: run gen_di.py, render_teacher.py and prepare_data.py first"; exit 1; }
done
mkdir -p checkpoints/ch$ch logs
set_of() { echo "$1=data/$2_in.f32,data/ch$ch/$2_targets.f32,$3"; }
nohup bin/lstm_train train --out checkpoints/ch$ch \
    --set "$(set_of train48 train_48k 0.3)" --set "$(set_of train44 train_44k1 0.3)" \
    --set "$(set_of dyn48 dyn_48k 0.17)" --set "$(set_of dyn44 dyn_44k1 0.17)" --silence 0.06 \
    --seq-norm 0.15 --norm-floor 2e-3 --silence-scale 5 \
    --init checkpoints/ch$ch/phase1-48k/exported_weights.txt \
    --threads 2 --batch 64 --chunk 1024 --chunks 8 --warmup 1000 \
    --lr 1e-3 --lr-half-life 5000 --lr-min 5e-5 --steps 80000 --val-every 1600 \
    --seed $((ch + 10)) "$@" >> logs/train_ch$ch.log 2>&1 &
echo $! > logs/train_ch$ch.pid
echo "channel $ch training, pid $(cat logs/train_ch$ch.pid), log tools/models/logs/train_ch$ch.log"

#!/bin/sh
# Starts (or resumes) one training run of one channel in the background.
#   tools/models/train.sh CHANNEL RUN [extra lstm_train options]
# Checkpoints: tools/models/checkpoints/chN/RUN/ (state.bin, latest_weights.txt, best_weights.txt);
# log: tools/models/logs/train_chN_RUN.log. Resuming is automatic: state.bin in the run's folder
# is picked up. A new run starts from random weights, or from --init WEIGHTS given as an extra
# option (e.g. --init candidates/ch1_weights.txt).
#
# Material, mixed in every batch: the train set and the touch/hot-input set (dyn), each at 48,
# 44.1 and 46 kHz (46 kHz: between the two plain rates, see check_rate_floor.py), and zero-input
# sequences with gain ramps. Every set is normalised by its own teacher energy; the 48 and
# 44.1 kHz versions of a set are balanced against each other (the worse one weighs more). The
# weights are judged on the test set at 48 and 44.1 kHz, which is never trained on.
# Runs named q48...: 48 kHz material only (train, touch/hot and zero input), judged on the 48 kHz
# test set against the weights they start from (--init); see "Quiet at zero input" in README.md.
# Runs named q48d...: the same, but the music's targets are the shipped network's own output
# (distill_targets.py CHANNEL WEIGHTS shipped), so every change is paid for as a departure from it.
# Extra options override these defaults.
set -eu
cd "$(dirname "$0")"
ch=$1; run=$2; shift 2
make -s
set_of() { echo "$1=data/$2_in.f32,data/ch$ch/$2_targets.f32,$3"; }
val_of() { echo "$1=data/$2_in.f32,data/ch$ch/$2_targets.f32"; }
if [ "$ch" = 2 ]; then limits=0.10,0.25; else limits=0.05; fi
# Material: a run whose name starts with p46 learns the 46 kHz teacher alone (the compromise of
# check_rate_floor.py); every other run mixes the two plain rates and 46 kHz, balanced.
case $run in
q48d*) sets="--set train48=data/train_48k_in.f32,data/ch$ch/train_48k_shipped_targets.f32,0.7
             --set dyn48=data/dyn_48k_in.f32,data/ch$ch/dyn_48k_shipped_targets.f32,0.18 --loss-weight dyn48=0.3"
      vals="--val $(val_of test48 test_48k)"
      seed=$((ch + 50)) ;;
q48*) sets="--set $(set_of train48 train_48k 0.7) --set $(set_of dyn48 dyn_48k 0.18) --loss-weight dyn48=0.3"
      vals="--val $(val_of test48 test_48k)"
      seed=$((ch + 40)) ;;
p46*) sets="--set $(set_of train46 train_46k 0.65) --set $(set_of dyn46 dyn_46k 0.3) --loss-weight dyn46=1.0"
      vals="--val $(val_of test48 test_48k) --val $(val_of test44 test_44k1)"
      seed=$((ch + 30)) ;;
*)    sets="--set $(set_of train48 train_48k 0.2) --set $(set_of train44 train_44k1 0.2)
            --set $(set_of train46 train_46k 0.2)
            --set $(set_of dyn48 dyn_48k 0.1) --set $(set_of dyn44 dyn_44k1 0.1)
            --set $(set_of dyn46 dyn_46k 0.1)
            --loss-weight dyn48=0.5 --loss-weight dyn44=0.5 --loss-weight dyn46=0.5
            --group train48,train44 --group dyn48,dyn44 --balance 2"
      vals="--val $(val_of test48 test_48k) --val $(val_of test44 test_44k1)"
      seed=$((ch + 20)) ;;
esac
for f in $(echo "$sets $vals" | grep -o 'data/[^,= ]*\.f32'); do
    [ -f "$f" ] || { echo "$f missing: run gen_di.py, render_teacher.py and prepare_data.py first"; exit 1; }
done
mkdir -p checkpoints/ch$ch/$run logs
# $sets and $vals are split on purpose (none of their words has a space)
# shellcheck disable=SC2086
nohup bin/lstm_train train --out checkpoints/ch$ch/$run $sets --silence 0.05 --set-norm 1 \
    --seq-norm 0.3 --norm-floor 2e-3 --silence-scale 0.5 \
    $vals --val-frac 0 \
    --limits $limits \
    --threads 2 --batch 64 --chunk 1024 --chunks 8 --warmup 1000 \
    --lr 5e-4 --lr-half-life 40000 --lr-min 2e-5 --steps 1000000 --val-every 1600 \
    --seed $seed "$@" >> logs/train_ch${ch}_$run.log 2>&1 &
echo $! > logs/train_ch${ch}_$run.pid
echo "channel $ch run $run training, pid $(cat logs/train_ch${ch}_$run.pid), log tools/models/logs/train_ch${ch}_$run.log"

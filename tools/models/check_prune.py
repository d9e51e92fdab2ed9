#!/usr/bin/python3
"""How much a network misses each of its hidden units: for every unit, the
unit is cut off as `lstm_train --free-unit` cuts it (no sample input, no input
from or to the other units, its dense weight 0) and the weights are judged on
the 48 kHz test set by the trainer (--eval-only): mean and worst ESR over the
gain steps and the zero-input check. The unit missed least is the one to hand
to --free-unit.

Usage: check_prune.py CHANNEL WEIGHTS   (prints one line per unit)
"""
import os
import re
import subprocess
import sys
import tempfile

import numpy as np

H, NI = 20, 23
HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "data")


def cut(p, k):
    p = p.copy()
    W = p[:4 * H * NI].reshape(4 * H, NI)
    for r in range(4 * H):
        if r % H == k:
            W[r, 0] = 0
            W[r, [2 + j for j in range(H) if j != k]] = 0
        else:
            W[r, 2 + k] = 0
    p[4 * H * NI + k] = 0
    return p


def judge(ch, path, tmp):
    test = f"test48={DATA}/test_48k_in.f32,{DATA}/ch{ch}/test_48k_targets.f32"
    out = subprocess.run([os.path.join(HERE, "bin", "lstm_train"), "train", "--out", tmp, "--set", test + ",1",
                          "--val", test, "--val-frac", "0", "--eval-only", "1", "--init", path, "--threads", "2"],
                         capture_output=True, text=True, check=True).stdout
    m = re.search(r"test48 ([0-9.]+)/([0-9.]+) \| silence hp \S+ seq (\S+)", out)
    return m.groups()


def main():
    ch, weights = int(sys.argv[1]), sys.argv[2]
    subprocess.run(["make", "-s", "-C", HERE], check=True)
    p = np.loadtxt(weights)
    with tempfile.TemporaryDirectory() as tmp:
        mean, worst, seq = judge(ch, weights, tmp)
        print(f"none: test ESR mean {mean} worst {worst}, zero-input peak {seq}", flush=True)
        for k in range(H):
            path = os.path.join(tmp, f"cut{k}.txt")
            np.savetxt(path, cut(p, k), fmt="%.9g")
            mean, worst, seq = judge(ch, path, tmp)
            print(f"unit {k}: test ESR mean {mean} worst {worst}, zero-input peak {seq}", flush=True)


if __name__ == "__main__":
    main()

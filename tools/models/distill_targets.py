#!/usr/bin/python3
"""Makes training targets from a trained network instead of the teacher: the
network's own output over a set's input at every gain step, in the layout of
prepare_data.py's targets (11 x N float32, gain-major).

A fine-tune that must keep the sound of the weights it starts from (e.g. to
quieten the network's output while the gain moves with nothing played) can
learn these targets: at the start they are met exactly, so every change the
fine-tune makes is one it has to pay for in the distance from those weights.

Usage: distill_targets.py CHANNEL WEIGHTS NAME [--sets train,dyn] [--rate 48k]
  writes data/ch{CHANNEL}/{set}_{rate}_{NAME}_targets.f32
"""
import argparse
import os
import subprocess
import tempfile
from concurrent.futures import ThreadPoolExecutor

import numpy as np

from teachers import GAINS

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "data")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("channel", type=int)
    ap.add_argument("weights")
    ap.add_argument("name")
    ap.add_argument("--sets", default="train,dyn")
    ap.add_argument("--rate", default="48k")
    ap.add_argument("--jobs", type=int, default=4)
    a = ap.parse_args()
    subprocess.run(["make", "-s", "-C", HERE], check=True)
    trainer = os.path.join(HERE, "bin", "lstm_train")
    for s in a.sets.split(","):
        inp = os.path.join(DATA, f"{s}_{a.rate}_in.f32")
        out = os.path.join(DATA, f"ch{a.channel}", f"{s}_{a.rate}_{a.name}_targets.f32")
        with tempfile.TemporaryDirectory() as tmp:
            def one(g):
                path = os.path.join(tmp, f"g{g:.1f}.f32")
                subprocess.run([trainer, "run", a.weights, inp, path, f"{g:.1f}"], check=True)
                return np.fromfile(path, dtype=np.float32)
            with ThreadPoolExecutor(a.jobs) as ex:
                ys = list(ex.map(one, GAINS))
        np.stack(ys).astype(np.float32).tofile(out + ".tmp")
        os.replace(out + ".tmp", out)
        print(f"ch{a.channel} {s} {a.rate}: {out}", flush=True)


if __name__ == "__main__":
    main()

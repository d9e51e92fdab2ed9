#!/usr/bin/python3
"""Turns the teacher renders into training targets.

For each channel:
  * polarity: the teacher's output is flipped when that brings it closer to
    the input (polarity is inaudible; the residual model then has less to
    learn). One sign per channel, the same at every gain.
  * loudness: every gain step is scaled to one common RMS (measured on the
    train set), the RMS of the train DI, unless that would make some gain
    step peak above 0.98, in which case the common RMS is lowered.
The factors are written to tools/models/levels_ch{N}.json (committed) and
applied to the train and test renders alike. Outputs (not committed):
  data/train_di.f32, data/test_di.f32              DI, float32
  data/ch{N}/train_targets.f32, test_targets.f32   11 x N, gain-major

Usage: prepare_data.py [--channels 1,2] [--refit]
  Without --refit the committed levels_ch{N}.json are reused.
"""
import argparse
import json
import os

import numpy as np
from scipy.io import wavfile

from teachers import GAINS, gain_tag

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "data")


def read(path):
    sr, x = wavfile.read(path)
    assert sr == 48000, path
    x = x.astype(np.float64)
    return x[:, 0] if x.ndim > 1 else x


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--channels", default="1,2")
    ap.add_argument("--refit", action="store_true")
    a = ap.parse_args()
    di = {s: read(os.path.join(DATA, f"{s}_di.wav")) for s in ("train", "test")}
    for s, x in di.items():
        x.astype(np.float32).tofile(os.path.join(DATA, f"{s}_di.f32"))
    for ch in [int(c) for c in a.channels.split(",")]:
        lev_path = os.path.join(HERE, f"levels_ch{ch}.json")
        ys = {s: [read(os.path.join(DATA, f"ch{ch}", f"{s}_{gain_tag(g)}.wav"))[:len(di[s])]
                  for g in GAINS] for s in ("train", "test")}
        if a.refit or not os.path.exists(lev_path):
            x = di["train"]
            corr = sum(float(np.dot(x, y)) for y in ys["train"])
            sign = -1.0 if corr < 0 else 1.0
            rms_x = float(np.sqrt(np.mean(x ** 2)))
            rms = [float(np.sqrt(np.mean(y ** 2))) for y in ys["train"]]
            crest = [float(np.max(np.abs(y))) / r for y, r in zip(ys["train"], rms)]
            common = min(rms_x, 0.98 / max(crest))
            levels = {"channel": ch, "sign": sign, "common_rms": common,
                      "di_rms": rms_x,
                      "factors": {gain_tag(g): sign * common / r for g, r in zip(GAINS, rms)},
                      "teacher_rms": {gain_tag(g): r for g, r in zip(GAINS, rms)}}
            with open(lev_path, "w") as f:
                json.dump(levels, f, indent=1)
        with open(lev_path) as f:
            levels = json.load(f)
        for s in ("train", "test"):
            out = np.stack([ys[s][i] * levels["factors"][gain_tag(g)]
                            for i, g in enumerate(GAINS)]).astype(np.float32)
            out.tofile(os.path.join(DATA, f"ch{ch}", f"{s}_targets.f32"))
            peaks = " ".join(f"{np.max(np.abs(o)):.2f}" for o in out)
            print(f"ch{ch} {s}: sign {levels['sign']:+.0f}, common rms {levels['common_rms']:.4f},"
                  f" peaks per gain {peaks}")


if __name__ == "__main__":
    main()

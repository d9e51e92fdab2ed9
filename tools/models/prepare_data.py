#!/usr/bin/python3
"""Turns the teacher renders into training targets.

For each channel:
  * polarity: the teacher's output is flipped when that brings it closer to
    the input (polarity is inaudible; the residual model then has less to
    learn). One sign per channel, the same at every gain.
  * loudness: every gain step is scaled to one common RMS (measured on the
    48 kHz train set), the RMS of the train DI, unless that would make some
    gain step peak above 0.98, in which case the common RMS is lowered.
The factors are written to tools/models/levels_ch{N}.json (committed) and
applied to every set and rate alike. Outputs (not committed), per set and
rate (see render_teacher.py):
  data/{set}_{rate}_in.f32                    the network's input, float32
  data/ch{N}/{set}_{rate}_targets.f32         11 x N teacher samples, gain-major

The long train set's teacher is rendered at 48 kHz only; at the other rates
its 48 kHz render is resampled (--from-48k; see render_teacher.teacher_from_48k
and check_teacher_rates.py). The other sets are rendered at every rate.

Usage: prepare_data.py [--channels 1,2] [--sets train,dyn] [--rates 48k,44k1] [--refit]
                       [--from-48k train]
  Without --refit the committed levels_ch{N}.json are reused.
"""
import argparse
import json
import os

import numpy as np

from render_teacher import model_input, read_wav, render, teacher_from_48k
from teachers import GAINS, RATES, gain_tag

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "data")


def read(path, rate):
    x, sr = read_wav(path)
    assert sr == RATES[rate], (path, sr)
    return x


def refit(ch):
    x = read(model_input("train", "48k"), "48k")
    ys = [read(render(ch, "train", "48k", g), "48k")[:len(x)] for g in GAINS]
    corr = sum(float(np.dot(x, y)) for y in ys)
    sign = -1.0 if corr < 0 else 1.0
    rms_x = float(np.sqrt(np.mean(x ** 2)))
    rms = [float(np.sqrt(np.mean(y ** 2))) for y in ys]
    crest = [float(np.max(np.abs(y))) / r for y, r in zip(ys, rms)]
    common = min(rms_x, 0.98 / max(crest))
    levels = {"channel": ch, "sign": sign, "common_rms": common, "di_rms": rms_x,
              "factors": {gain_tag(g): sign * common / r for g, r in zip(GAINS, rms)},
              "teacher_rms": {gain_tag(g): r for g, r in zip(GAINS, rms)}}
    with open(os.path.join(HERE, f"levels_ch{ch}.json"), "w") as f:
        json.dump(levels, f, indent=1)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--channels", default="1,2")
    ap.add_argument("--sets", default="train,dyn")
    ap.add_argument("--rates", default="48k,44k1")
    ap.add_argument("--refit", action="store_true")
    ap.add_argument("--from-48k", default="train")
    a = ap.parse_args()
    for s in a.sets.split(","):
        for r in a.rates.split(","):
            x = read(model_input(s, r), r)
            out = os.path.join(DATA, f"{s}_{r}_in.f32")
            if not os.path.exists(out):
                x.astype(np.float32).tofile(out)
            for ch in [int(c) for c in a.channels.split(",")]:
                lev_path = os.path.join(HERE, f"levels_ch{ch}.json")
                if a.refit or not os.path.exists(lev_path):
                    refit(ch)
                with open(lev_path) as f:
                    levels = json.load(f)
                path = os.path.join(DATA, f"ch{ch}", f"{s}_{r}_targets.f32")
                if os.path.exists(path):
                    continue
                teacher = teacher_from_48k if s in a.from_48k.split(",") else render
                ys = np.stack([read(teacher(ch, s, r, g), r)[:len(x)] * levels["factors"][gain_tag(g)]
                               for g in GAINS]).astype(np.float32)
                assert ys.shape == (len(GAINS), len(x)), ys.shape
                ys.tofile(path + ".tmp")
                os.replace(path + ".tmp", path)
                peaks = " ".join(f"{np.max(np.abs(o)):.2f}" for o in ys)
                print(f"ch{ch} {s} {r}: peaks per gain {peaks}", flush=True)


if __name__ == "__main__":
    main()

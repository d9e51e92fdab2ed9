#!/usr/bin/python3
"""How much the teachers change with the sample rate: the held-out set rendered
at 44.1 kHz against its 48 kHz render resampled to 44.1 kHz, ESR per gain step
(after the 30 Hz high-pass, first second skipped). This bounds the error of
training on resampled 48 kHz renders of the long train set at 44.1 kHz.

Usage: check_teacher_rates.py [--channels 1,2] [--set heldout] [--rate 44k1]
"""
import argparse

import numpy as np

from eval_rates import highpass
from render_teacher import read_wav, render, teacher_from_48k
from teachers import GAINS, RATES


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--channels", default="1,2")
    ap.add_argument("--set", default="heldout")
    ap.add_argument("--rate", default="44k1")
    a = ap.parse_args()
    sr = RATES[a.rate]
    for ch in [int(c) for c in a.channels.split(",")]:
        cells = []
        for g in GAINS:
            t, _ = read_wav(render(ch, a.set, a.rate, g))
            r, _ = read_wav(teacher_from_48k(ch, a.set, a.rate, g))
            n = min(len(t), len(r))
            t, r = highpass(t[sr:n], sr), highpass(r[sr:n], sr)
            cells.append(f"{np.sum((t - r) ** 2) / np.sum(t ** 2):.1e}")
        print(f"ch{ch} {a.set} {a.rate} rendered vs 48 kHz render resampled, ESR per gain: "
              + " ".join(cells))


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""How close one set of weights can come to the teacher at 44.1 and 48 kHz at
once: the floor that the rate rule of the amp's model puts under the ESR.

The amp runs the network unchanged at 44.1 and 48 kHz, so the network is one
operator on sample streams, whatever the rate. A network that reproduced the
teacher perfectly as it behaves at rate L (in samples) would, fed the
samples of the held-out DI at rate R, put out exactly what the teacher puts
out when it is run at rate L over those same samples. This script renders
just that (the samples of the DI at R, handed to lv2apply as if their rate
were L) and compares it with the teacher rendered at R, like eval_rates.py
(levels_chN.json, 30 Hz high-pass at R, first second skipped):

  L = 48000, R = 44.1 kHz   what a perfect 48 kHz-only fit scores at 44.1 kHz
  L = 44100, R = 48 kHz     what a perfect 44.1 kHz-only fit scores at 48 kHz
  L = 46000, R = both       a perfect fit of the teacher at 46 kHz (about the
                            geometric mean of the two rates): the compromise
                            that is equally far from both

Renders go to data/chN/floor_{set}_{R}_as{L}_{gain}.wav (kept).

Usage: check_rate_floor.py [--channels 1,2] [--set heldout] [--gains 0,0.5,1]
                           [--cases 44k1:48000,48k:44100,44k1:46000,48k:46000] [--jobs 2]
"""
import argparse
import json
import os
import subprocess
import threading
from concurrent.futures import ThreadPoolExecutor

import numpy as np
from scipy.io import wavfile

from eval_rates import highpass
from render_teacher import model_input, read_wav, render
from teachers import CHANNELS, RATES, gain_tag, level_factor

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "data")


def relabelled_render(ch, set_name, rate, as_rate, g):
    out = os.path.join(DATA, f"ch{ch}", f"floor_{set_name}_{rate}_as{as_rate}_{gain_tag(g)}.wav")
    if os.path.exists(out):
        return out
    x, _ = read_wav(model_input(set_name, rate))
    tag = f"{out}.{os.getpid()}.{threading.get_ident()}"
    src, tmp = tag + ".in.wav", tag + ".out.wav"
    wavfile.write(src, as_rate, x.astype(np.float32))
    cmd = ["lv2apply", "-i", src, "-o", tmp]
    for k, v in CHANNELS[ch]["controls"](g).items():
        cmd += ["-c", k, f"{v:.6f}"]
    cmd.append(CHANNELS[ch]["uri"])
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.remove(src)
    os.replace(tmp, out)
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--channels", default="1,2")
    ap.add_argument("--set", default="heldout")
    ap.add_argument("--gains", default="0,0.5,1")
    ap.add_argument("--cases", default="44k1:48000,48k:44100,44k1:46000,48k:46000")
    ap.add_argument("--jobs", type=int, default=2)
    a = ap.parse_args()
    gains = [float(g) for g in a.gains.split(",")]
    cases = [(c.split(":")[0], int(c.split(":")[1])) for c in a.cases.split(",")]
    chans = [int(c) for c in a.channels.split(",")]

    def one(job):
        ch, (rate, as_rate), g = job
        with open(os.path.join(HERE, f"levels_ch{ch}.json")) as f:
            k = level_factor(json.load(f), g)
        sr = RATES[rate]
        y, _ = read_wav(relabelled_render(ch, a.set, rate, as_rate, g))
        t, _ = read_wav(render(ch, a.set, rate, g))
        n = min(len(y), len(t))
        y, t = highpass(y[:n] * k, sr)[sr:], highpass(t[:n] * k, sr)[sr:]
        return float(np.sum((y - t) ** 2) / np.sum(t ** 2))

    jobs = [(ch, c, g) for ch in chans for c in cases for g in gains]
    with ThreadPoolExecutor(a.jobs) as ex:
        res = dict(zip(jobs, ex.map(one, jobs)))
    print("| channel | rate | teacher as if at | " + " | ".join(f"g = {g:g}" for g in gains) + " |")
    print("|---|---|---|" + "---|" * len(gains))
    for ch in chans:
        for c in cases:
            print(f"| {ch} | {c[0]} | {c[1]} Hz | "
                  + " | ".join(f"{res[(ch, c, g)]:.4f}" for g in gains) + " |")


if __name__ == "__main__":
    main()

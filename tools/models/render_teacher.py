#!/usr/bin/python3
"""Renders the teacher preamps over the DI sets with lv2apply, at every
sample rate the amp runs at.

Masters (48 kHz): data/{set}_di.wav. train and dyn come from gen_di.py; test,
heldout and ladder are decoded from the committed tools/models/testset/*.flac.
"NAME+6" is the master of NAME 6 dB hotter (times 2).

For each rate (44k1, 48k, 88k2, 96k):
  data/{set}_{rate}_di.wav   the master resampled with sox (the DI as it
                             reaches the amp at that rate)
  data/{set}_{rate}_in.wav   the same after the amp's input peak limiter
                             (threshold 1, instant attack, 100 ms release): what
                             the network sees; identical to _di when the DI
                             stays within full scale
  data/ch{N}/{set}_{rate}_gNN.wav   the teacher over _in, one file per gain step
All float32. Existing files are kept (delete them to make them again).

Usage: render_teacher.py [--jobs N] [--sets train,test] [--rates 48k] [--channels 1,2]
                         [--gains 0,0.5,1]
"""
import argparse
import math
import os
import subprocess
import threading
from concurrent.futures import ThreadPoolExecutor

import numpy as np
from scipy.io import wavfile

from teachers import CHANNELS, GAINS, RATES, gain_tag

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "data")
TESTSET = os.path.join(HERE, "testset")


def _write_float(path, sr, x):
    tmp = f"{path}.{os.getpid()}.{threading.get_ident()}.tmp.wav"
    wavfile.write(tmp, sr, np.asarray(x, dtype=np.float32))
    os.replace(tmp, path)


def read_wav(path):
    """Mono float64 samples and the rate of a WAV file (16-bit or float)."""
    sr, x = wavfile.read(path)
    if x.dtype == np.int16:
        x = x.astype(np.float32) / 32768.0
    x = x.astype(np.float64)
    return (x[:, 0] if x.ndim > 1 else x), sr


def master(set_name):
    """48 kHz float master of a set; decoded or derived on first use."""
    os.makedirs(DATA, exist_ok=True)
    path = os.path.join(DATA, f"{set_name}_di.wav")
    if os.path.exists(path):
        return path
    if set_name.endswith("+6"):
        x, sr = read_wav(master(set_name[:-2]))
        _write_float(path, sr, 2.0 * x)
        return path
    flac = os.path.join(TESTSET, f"{set_name}_di.flac")
    if not os.path.exists(flac):
        raise SystemExit(f"no master for set {set_name}: run gen_di.py / gen_heldout.py first")
    tmp = path + ".16.wav"
    subprocess.run(["flac", "-s", "-d", "-f", "-o", tmp, flac], check=True)
    subprocess.run(["sox", tmp, "-e", "floating-point", "-b", "32", path], check=True)
    os.remove(tmp)
    return path


def limit(x, sr):
    """The amp model's input peak limiter (threshold 1.0, instant attack,
    100 ms release); the identity while the input stays within full scale."""
    x = np.asarray(x, dtype=np.float32)
    if np.max(np.abs(x)) <= 1.0:
        return x
    release = float(np.float32(0.01) ** np.float32(1.0 / (np.float32(sr * 0.001) * 100.0)))
    y = x.copy()
    env = 0.0
    data = x.tolist()
    for i, v in enumerate(data):
        m = abs(v)
        env = m if m > env else (env - m) * release + m
        if env > 1.0:
            y[i] = v / env
    return y


def resampled(set_name, rate):
    """The set's DI at `rate` (a key of RATES), not limited."""
    if rate == "48k":
        return master(set_name)
    path = os.path.join(DATA, f"{set_name}_{rate}_di.wav")
    if not os.path.exists(path):
        # sox works in fixed point and clips at full scale: the DI goes through it at a quarter
        # of its level and comes back up exactly
        quarter, tmp = path + ".quarter.wav", path + ".rate.wav"
        x, sr = read_wav(master(set_name))
        _write_float(quarter, sr, 0.25 * x)
        subprocess.run(["sox", "-D", quarter, "-e", "floating-point", "-b", "32", tmp,
                        "rate", "-v", str(RATES[rate])], check=True)
        x, sr = read_wav(tmp)
        _write_float(path, sr, 4.0 * x)
        os.remove(quarter)
        os.remove(tmp)
    return path


def model_input(set_name, rate):
    """The set's DI at `rate` after the amp's input limiter."""
    path = os.path.join(DATA, f"{set_name}_{rate}_in.wav")
    if not os.path.exists(path):
        x, sr = read_wav(resampled(set_name, rate))
        assert sr == RATES[rate], (path, sr)
        _write_float(path, sr, limit(x, sr))
    return path


def teacher_path(ch, set_name, rate, g):
    return os.path.join(DATA, f"ch{ch}", f"{set_name}_{rate}_{gain_tag(g)}.wav")


def render(ch, set_name, rate, g):
    out = teacher_path(ch, set_name, rate, g)
    if os.path.exists(out):
        return out
    os.makedirs(os.path.dirname(out), exist_ok=True)
    # a temporary name of its own: two renderers of the same file must not share one
    tmp = f"{out}.{os.getpid()}.{threading.get_ident()}.tmp.wav"
    cmd = ["lv2apply", "-i", model_input(set_name, rate), "-o", tmp]
    for k, v in CHANNELS[ch]["controls"](g).items():
        cmd += ["-c", k, f"{v:.6f}"]
    cmd.append(CHANNELS[ch]["uri"])
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.replace(tmp, out)
    return out


def teacher_from_48k(ch, set_name, rate, g):
    """The 48 kHz teacher render resampled to `rate`: a stand-in for a render at
    that rate (the teachers differ between 44.1 and 48 kHz by an ESR of a few
    1e-4, checked by check_teacher_rates.py), used for the long train set only."""
    if rate == "48k":
        return render(ch, set_name, rate, g)
    out = os.path.join(DATA, f"ch{ch}", f"{set_name}_{rate}_{gain_tag(g)}_from48k.wav")
    if not os.path.exists(out):
        x, sr = read_wav(render(ch, set_name, "48k", g))
        quarter, tmp = out + ".quarter.wav", out + ".rate.wav"
        _write_float(quarter, sr, 0.25 * x)
        subprocess.run(["sox", "-D", quarter, "-e", "floating-point", "-b", "32", tmp,
                        "rate", "-v", str(RATES[rate])], check=True)
        x, sr = read_wav(tmp)
        _write_float(out, sr, 4.0 * x)
        os.remove(quarter)
        os.remove(tmp)
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--sets", default="train,test")
    ap.add_argument("--rates", default="48k")
    ap.add_argument("--channels", default="1,2")
    ap.add_argument("--gains", help="comma-separated (default 0.0, 0.1, ..., 1.0)")
    a = ap.parse_args()
    sets, rates = a.sets.split(","), a.rates.split(",")
    gains = [float(g) for g in a.gains.split(",")] if a.gains else GAINS
    for s in sets:
        for r in rates:
            model_input(s, r)
    jobs = [(int(c), s, r, g) for s in sets for r in rates for c in a.channels.split(",")
            for g in gains]
    with ThreadPoolExecutor(a.jobs) as ex:
        for out in ex.map(lambda j: render(*j), jobs):
            print(out, flush=True)


if __name__ == "__main__":
    main()

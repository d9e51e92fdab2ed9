#!/usr/bin/python3
"""Renders the teacher preamps over the DI sets with lv2apply.

Writes tools/models/data/ch{1,2}/{train,test}_gNN.wav (float32, 48 kHz),
one file per gain step g = 0.0, 0.1, ..., 1.0. The test DI is decoded from
the committed tools/models/testset/test_di.flac when data/test_di.wav is
missing; the train DI must have been made by gen_di.py. Existing renders
are kept (delete them to render again).

Usage: render_teacher.py [--jobs N] [--sets train,test] [--channels 1,2]
"""
import argparse
import os
import subprocess
from concurrent.futures import ThreadPoolExecutor

from teachers import CHANNELS, GAINS, gain_tag

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "data")


def ensure_test_di():
    path = os.path.join(DATA, "test_di.wav")
    if not os.path.exists(path):
        os.makedirs(DATA, exist_ok=True)
        tmp = path + ".16.wav"
        subprocess.run(["flac", "-s", "-d", "-f", "-o", tmp,
                        os.path.join(HERE, "testset", "test_di.flac")], check=True)
        subprocess.run(["sox", tmp, "-e", "floating-point", "-b", "32", path], check=True)
        os.remove(tmp)
    return path


def render(ch, set_name, g):
    out_dir = os.path.join(DATA, f"ch{ch}")
    os.makedirs(out_dir, exist_ok=True)
    out = os.path.join(out_dir, f"{set_name}_{gain_tag(g)}.wav")
    if os.path.exists(out):
        return out
    cmd = ["lv2apply", "-i", os.path.join(DATA, f"{set_name}_di.wav"), "-o", out + ".tmp.wav"]
    for k, v in CHANNELS[ch]["controls"](g).items():
        cmd += ["-c", k, f"{v:.6f}"]
    cmd.append(CHANNELS[ch]["uri"])
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.replace(out + ".tmp.wav", out)
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--sets", default="train,test")
    ap.add_argument("--channels", default="1,2")
    a = ap.parse_args()
    sets = a.sets.split(",")
    if "test" in sets:
        ensure_test_di()
    jobs = [(int(c), s, g) for c in a.channels.split(",") for s in sets for g in GAINS]
    with ThreadPoolExecutor(a.jobs) as ex:
        for out in ex.map(lambda j: render(*j), jobs):
            print(out, flush=True)


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Measures an amp model against its teacher on the held-out test set.

For every gain step g = 0.0 ... 1.0 the test DI (tools/models/testset/
test_di.flac) is played through the model by a "model runner" command, and
the result is compared with the teacher's output at that g (rendered by
render_teacher.py, scaled by levels_chN.json exactly as in training):

  ESR = sum((y - t)^2) / sum(t^2)   (plain, no pre-emphasis)

over the whole file except the first --skip seconds (default 1 s: covers the
model's start-up silence and fade-in for any block size up to 4096 and the
250 ms gain ramp). The model stage ends with a fixed 30 Hz high-pass, so the
teacher output t is passed through the same high-pass before the comparison
("ESR"); the figure against the unfiltered teacher is listed as well.

The runner is a command template with the fields {model} {input} {output}
{gain}; it must read a 48 kHz WAV (float32) and write a 48 kHz mono WAV of
the same length. The default is the Python reference runner:
  /usr/bin/python3 tools/models/run_model.py {model} {input} {output} {gain}
The product's own model stage can be swapped in with --runner.

Usage: eval_models.py --channel 1|2 [--model JSON] [--runner CMD] [--jobs 4]
                      [--skip 1.0] [--json OUT.json]
"""
import argparse
import json
import os
import shlex
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

import numpy as np
from scipy.io import wavfile

from render_teacher import master, render
from run_model import highpass
from teachers import GAINS, level_factor

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
LIMITS = {1: lambda g: 0.05, 2: lambda g: 0.10 if g <= 0.5 + 1e-9 else 0.25}


def read(path):
    sr, x = wavfile.read(path)
    assert sr == 48000, path
    if x.dtype == np.int16:
        x = x.astype(np.float32) / 32768.0
    x = x.astype(np.float64)
    return x[:, 0] if x.ndim > 1 else x


def esr(y, t):
    return float(np.sum((y - t) ** 2) / np.sum(t ** 2))


def evaluate(channel, model, runner, jobs=4, skip=1.0, gains=GAINS):
    di_path = master("test")
    with open(os.path.join(HERE, f"levels_ch{channel}.json")) as f:
        levels = json.load(f)
    n = len(read(di_path))
    s0 = int(skip * 48000)

    def one(g):
        teacher = read(render(channel, "test", "48k", g))[:n] * level_factor(levels, g)
        with tempfile.TemporaryDirectory() as tmp:
            out = os.path.join(tmp, "out.wav")
            cmd = runner.format(model=shlex.quote(model), input=shlex.quote(di_path),
                                output=shlex.quote(out), gain=f"{g:.6g}")
            subprocess.run(cmd, shell=True, check=True)
            y = read(out)
        assert len(y) == n, f"runner output has {len(y)} samples, expected {n}"
        t_hp = highpass(teacher.astype(np.float32)).astype(np.float64)
        return {"gain": g, "esr": esr(y[s0:], t_hp[s0:]), "esr_unfiltered": esr(y[s0:], teacher[s0:]),
                "limit": LIMITS[channel](g), "peak": float(np.max(np.abs(y[s0:]))),
                "rms_db": float(10 * np.log10(np.mean(y[s0:] ** 2))),
                "teacher_rms_db": float(10 * np.log10(np.mean(t_hp[s0:] ** 2)))}

    with ThreadPoolExecutor(jobs) as ex:
        rows = list(ex.map(one, gains))
    for r in rows:
        r["pass"] = r["esr"] <= r["limit"]
    return rows


def table(channel, rows):
    lines = [f"| g | ESR ch{channel} | limit | pass | ESR vs unfiltered teacher | model RMS dB | teacher RMS dB | model peak |",
             "|---|---|---|---|---|---|---|---|"]
    for r in rows:
        lines.append(f"| {r['gain']:g} | {r['esr']:.4f} | {r['limit']:.2f} | "
                     f"{'yes' if r['pass'] else 'NO'} | {r['esr_unfiltered']:.4f} | "
                     f"{r['rms_db']:.1f} | {r['teacher_rms_db']:.1f} | {r['peak']:.2f} |")
    return "\n".join(lines)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--channel", type=int, required=True)
    ap.add_argument("--model")
    ap.add_argument("--runner", default=f"/usr/bin/python3 {HERE}/run_model.py "
                                        "{model} {input} {output} {gain}")
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--skip", type=float, default=1.0)
    ap.add_argument("--json")
    ap.add_argument("--gains", help="comma-separated gain values (default 0.0, 0.1, ..., 1.0);"
                                    " between the tenths the teacher's loudness factor is"
                                    " interpolated")
    a = ap.parse_args()
    gains = [float(g) for g in a.gains.split(",")] if a.gains else GAINS
    model = a.model or os.path.join(REPO, "resources", "models", f"VARDO_CH_{a.channel}.json")
    rows = evaluate(a.channel, os.path.abspath(model), a.runner, a.jobs, a.skip, gains)
    print(table(a.channel, rows))
    if a.json:
        with open(a.json, "w") as f:
            json.dump({"channel": a.channel, "model": os.path.relpath(model, REPO),
                       "runner": a.runner, "skip_seconds": a.skip, "rows": rows}, f, indent=1)
    sys.exit(0 if all(r["pass"] for r in rows) else 1)


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Judges an amp model against its teacher on the held-out material, at every
sample rate the amp runs at, through a model runner (by default the
product's own ZeAmpModel: build/bench/vardo_amp_model_runner).

For every rate the held-out DI (testset/heldout_di.flac, see gen_heldout.py)
is resampled to that rate, the teacher is rendered over it at that rate, and
the model runner plays it at that rate. All figures skip the first second
(start-up silence and fade-in), and the teacher is passed through the model
stage's 30 Hz high-pass (designed at that rate) and scaled by levels_chN.json.

  table    ESR = sum((y - t)^2) / sum(t^2) per gain step and rate
  hot      the held-out DI 6 dB hotter (peaks 1.8: the model's input limiter
           acts, and the teacher is given the limited DI, which is what the
           network sees), and the old test DI 6 dB hotter (peaks 0.98, the
           limiter idle): ESR, level difference (RMS, dB) and the ratio of the
           output peaks (model / teacher)
  ladder   one chord struck at MIDI velocities 5 ... 127 (testset/ladder.json):
           the level of every stroke (RMS over 1.5 s, dB) through model and
           teacher, and their difference
  silence  zero input while the gain knob moves (0 -> 1 -> 0 -> 0.5 -> 1 -> 0.2,
           each move a 250 ms ramp of the model): the output peak in dB full
           scale after the fade-in

Usage: eval_rates.py --channel 1|2 [--model JSON] [--runner CMD] [--jobs 3]
                     [--rates 44k1,48k,88k2,96k] [--parts table,hot,ladder,silence]
                     [--json OUT.json] [--md OUT.md]
"""
import argparse
import json
import math
import os
import shlex
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

import numpy as np
from scipy.io import wavfile
from scipy.signal import lfilter

from render_teacher import model_input, read_wav, render, resampled
from teachers import GAINS, RATES, level_factor

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
RUNNER = os.path.join(REPO, "build", "bench", "vardo_amp_model_runner") + " {model} {input} {output} {gain}"
LIMITS = {1: lambda g: 0.05, 2: lambda g: 0.10 if g <= 0.5 + 1e-9 else 0.25}
TOUCH_GAINS = [0.0, 0.25, 0.5, 0.75, 1.0]
HOT_GAINS = [0.0, 0.5, 1.0]
SILENCE_MOVES = "0,1.0:1,1.6:0,2.2:0.5,2.8:1,3.4:0.2"
SILENCE_SECONDS = 4.5


def highpass(x, sr, freq=30.0, q=0.707):
    """The model stage's output high-pass (RBJ, no pre-warping) at rate sr."""
    w = freq * 2.0 * math.pi / sr
    alpha = math.sin(w) * 0.5 / q
    k = 1.0 / (1.0 + alpha)
    b0 = (1.0 + math.cos(w)) / 2.0 * k
    return lfilter([b0, -2.0 * b0, b0], [1.0, -2.0 * math.cos(w) * k, (1.0 - alpha) * k], x)


class Judge:
    def __init__(self, channel, model, runner):
        self.channel, self.model, self.runner = channel, model, runner
        with open(os.path.join(HERE, f"levels_ch{channel}.json")) as f:
            self.levels = json.load(f)

    def run(self, di_path, gain):
        with tempfile.TemporaryDirectory() as tmp:
            out = os.path.join(tmp, "out.wav")
            cmd = self.runner.format(model=shlex.quote(self.model), input=shlex.quote(di_path),
                                     output=shlex.quote(out), gain=shlex.quote(str(gain)))
            subprocess.run(cmd, shell=True, check=True)
            return read_wav(out)

    def pair(self, set_name, rate, g):
        """Model output and high-passed, scaled teacher over one set at one rate and gain."""
        di = resampled(set_name, rate)
        y, sr = self.run(di, f"{g:.6g}")
        t, tsr = read_wav(render(self.channel, set_name, rate, g))
        assert sr == tsr == RATES[rate]
        n = min(len(y), len(t))
        t = highpass(t[:n] * level_factor(self.levels, g), sr)
        return y[:n], t, sr


def esr(y, t):
    return float(np.sum((y - t) ** 2) / np.sum(t ** 2))


def db(v):
    return 20.0 * math.log10(max(v, 1e-12))


def part_table(j, rates, pool):
    def one(args):
        rate, g = args
        y, t, sr = j.pair("heldout", rate, g)
        s0 = sr
        return {"rate": rate, "gain": g, "esr": esr(y[s0:], t[s0:]), "limit": LIMITS[j.channel](g),
                "level_db": db(np.sqrt(np.mean(y[s0:] ** 2))) - db(np.sqrt(np.mean(t[s0:] ** 2)))}
    rows = list(pool.map(one, [(r, g) for r in rates for g in GAINS]))
    for r in rows:
        r["pass"] = r["esr"] <= r["limit"]
    return rows


def part_hot(j, rates, pool):
    def one(args):
        set_name, rate, g = args
        y, t, sr = j.pair(set_name, rate, g)
        s0 = sr
        return {"set": set_name, "rate": rate, "gain": g, "esr": esr(y[s0:], t[s0:]),
                "level_db": db(np.sqrt(np.mean(y[s0:] ** 2))) - db(np.sqrt(np.mean(t[s0:] ** 2))),
                "peak_model": float(np.max(np.abs(y[s0:]))), "peak_teacher": float(np.max(np.abs(t[s0:]))),
                "di_peak": float(np.max(np.abs(read_wav(resampled(set_name, rate))[0])))}
    jobs = [(s, r, g) for s in ("heldout+6", "test+6") for r in rates for g in HOT_GAINS]
    rows = list(pool.map(one, jobs))
    for r in rows:
        r["peak_ratio"] = r["peak_model"] / r["peak_teacher"]
    return rows


def part_ladder(j, rates, pool):
    with open(os.path.join(HERE, "testset", "ladder.json")) as f:
        lad = json.load(f)

    def one(args):
        rate, g = args
        y, t, sr = j.pair("ladder", rate, g)
        m = int(lad["measure_seconds"] * sr)
        out = []
        for v, s in zip(lad["velocities"], lad["strike_seconds"]):
            a = int(s * sr)
            ly, lt = db(np.sqrt(np.mean(y[a:a + m] ** 2))), db(np.sqrt(np.mean(t[a:a + m] ** 2)))
            out.append({"velocity": v, "model_db": ly, "teacher_db": lt, "error_db": ly - lt})
        return {"rate": rate, "gain": g, "strokes": out,
                "worst_db": max(abs(o["error_db"]) for o in out),
                "span_model_db": out[-1]["model_db"] - out[0]["model_db"],
                "span_teacher_db": out[-1]["teacher_db"] - out[0]["teacher_db"]}
    return list(pool.map(one, [(r, g) for r in rates for g in TOUCH_GAINS]))


def part_silence(j, rates, pool):
    def one(rate):
        sr = RATES[rate]
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "zero.wav")
            wavfile.write(path, sr, np.zeros(int(SILENCE_SECONDS * sr), dtype=np.float32))
            y, _ = j.run(path, SILENCE_MOVES)
        return {"rate": rate, "moves": SILENCE_MOVES, "peak": float(np.max(np.abs(y[int(0.9 * sr):]))),
                "peak_dbfs": db(float(np.max(np.abs(y[int(0.9 * sr):]))))}
    return list(pool.map(one, rates))


def markdown(ch, res):
    out = []
    if "table" in res:
        rates = sorted({r["rate"] for r in res["table"]}, key=lambda k: RATES[k])
        out.append(f"ESR, channel {ch} (limit {'0.05' if ch == 1 else '0.10 for g <= 0.5, 0.25 above'}):\n")
        out.append("| g | " + " | ".join(f"{RATES[r] / 1000:g} kHz" for r in rates) + " |")
        out.append("|---|" + "---|" * len(rates))
        for g in GAINS:
            cells = []
            for r in rates:
                row = next(x for x in res["table"] if x["rate"] == r and x["gain"] == g)
                mark = "" if row["pass"] or RATES[r] > 48000 else " (over)"
                cells.append(f"{row['esr']:.4f}{mark}")
            out.append(f"| {g:g} | " + " | ".join(cells) + " |")
        out.append("")
    if "hot" in res:
        out.append(f"Hot input, channel {ch}: ESR / level difference dB / output peak model vs teacher:\n")
        out.append("| DI | rate | g | ESR | level dB | peak model | peak teacher | ratio |")
        out.append("|---|---|---|---|---|---|---|---|")
        for r in res["hot"]:
            name = ("held-out +6 dB (peaks %.2f, limited)" if r["set"] == "heldout+6"
                    else "old test DI +6 dB (peaks %.2f)") % r["di_peak"]
            out.append(f"| {name} | {RATES[r['rate']] / 1000:g} | {r['gain']:g} | {r['esr']:.4f} | "
                       f"{r['level_db']:+.2f} | {r['peak_model']:.3f} | {r['peak_teacher']:.3f} | "
                       f"{r['peak_ratio']:.2f} |")
        out.append("")
    if "ladder" in res:
        lad = res["ladder"]
        vels = [s["velocity"] for s in lad[0]["strokes"]]
        out.append(f"Touch, channel {ch}: level error model - teacher (dB) per velocity:\n")
        out.append("| rate | g | " + " | ".join(str(v) for v in vels) + " | worst | span model / teacher |")
        out.append("|---|---|" + "---|" * (len(vels) + 2))
        for r in lad:
            out.append(f"| {RATES[r['rate']] / 1000:g} | {r['gain']:g} | "
                       + " | ".join(f"{s['error_db']:+.2f}" for s in r["strokes"])
                       + f" | {r['worst_db']:.2f} | {r['span_model_db']:.1f} / {r['span_teacher_db']:.1f} |")
        out.append("")
    if "silence" in res:
        out.append(f"Zero input while the gain moves ({SILENCE_MOVES}), channel {ch}: "
                   + ", ".join(f"{RATES[r['rate']] / 1000:g} kHz {r['peak_dbfs']:.1f} dBFS"
                               for r in res["silence"]) + "\n")
    return "\n".join(out)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--channel", type=int, required=True)
    ap.add_argument("--model")
    ap.add_argument("--runner", default=RUNNER)
    ap.add_argument("--jobs", type=int, default=3)
    ap.add_argument("--rates", default="44k1,48k,88k2,96k")
    ap.add_argument("--touch-rates", default="44k1,48k")
    ap.add_argument("--parts", default="table,hot,ladder,silence")
    ap.add_argument("--json")
    ap.add_argument("--md")
    a = ap.parse_args()
    model = os.path.abspath(a.model or os.path.join(REPO, "resources", "models",
                                                    f"VARDO_CH_{a.channel}.json"))
    j = Judge(a.channel, model, a.runner)
    rates, touch = a.rates.split(","), a.touch_rates.split(",")
    res = {"channel": a.channel, "model": os.path.relpath(model, REPO)}
    parts = a.parts.split(",")
    # the inputs first, one at a time (the renders of one set share them)
    for name, part, rr in (("heldout", "table", rates), ("heldout+6", "hot", touch),
                           ("test+6", "hot", touch), ("ladder", "ladder", touch)):
        if part in parts:
            for r in rr:
                model_input(name, r)
    with ThreadPoolExecutor(a.jobs) as pool:
        if "table" in parts:
            res["table"] = part_table(j, rates, pool)
        if "hot" in parts:
            res["hot"] = part_hot(j, touch, pool)
        if "ladder" in parts:
            res["ladder"] = part_ladder(j, touch, pool)
        if "silence" in parts:
            res["silence"] = part_silence(j, rates, pool)
    md = markdown(a.channel, res)
    print(md)
    if a.json:
        with open(a.json, "w") as f:
            json.dump(res, f, indent=1)
    if a.md:
        with open(a.md, "w") as f:
            f.write(md + "\n")
    ok = all(r["pass"] for r in res.get("table", []) if RATES[r["rate"]] <= 48000)
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()

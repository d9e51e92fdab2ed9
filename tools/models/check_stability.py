#!/usr/bin/python3
"""Stress check of the exported models through the reference runner: inputs
outside the training material must give bounded, quiet-when-silent output.

Signals (3 s each, 48 kHz): silence; a full-scale 0.5 Hz..2 kHz sine sweep
at amplitude 1.5 (the input limiter brings it to 1.0); white noise at peak
1.0; a 110 Hz square wave at 0.95; single clicks at 1.0 in silence.
For each channel and g in {0, 0.5, 1}: the output peak (after the start-up
fade) and, for silence and clicks, the RMS of the last second.
Reset click: the amp's model clears the network and the high-pass on every
reset but fades in only once after construction, so whatever the network
puts out while it settles from the cleared state is heard. Measured as the
output peak over the first 50 ms of silence and of the test DI (gain already
at its target, high-pass on, no fade).

Usage: check_stability.py [--channels 1,2]
"""
import argparse
import os

import numpy as np

from run_model import highpass, load_model, network, run

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
SR = 48000


def signals():
    n = 3 * SR
    t = np.arange(n) / SR
    rng = np.random.default_rng(3)
    sweep = 1.5 * np.sin(2 * np.pi * (0.5 * t + (2000 - 0.5) / (2 * 3.0) * t ** 2))
    noise = rng.uniform(-1, 1, n)
    square = 0.95 * np.sign(np.sin(2 * np.pi * 110 * t))
    clicks = np.zeros(n)
    clicks[SR:2 * SR:4800] = 1.0
    return {"silence": np.zeros(n), "sweep 1.5": sweep, "noise 1.0": noise,
            "square 0.95": square, "clicks 1.0": clicks}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--channels", default="1,2")
    a = ap.parse_args()
    ok = True
    for ch in [int(c) for c in a.channels.split(",")]:
        model = os.path.join(REPO, "resources", "models", f"VARDO_CH_{ch}.json")
        for name, x in signals().items():
            cells = []
            for g in (0.0, 0.5, 1.0):
                y = run(model, x.astype(np.float32), g)[int(0.65 * SR):]
                peak = float(np.max(np.abs(y)))
                tail = float(np.sqrt(np.mean(y[-SR:] ** 2)))
                finite = bool(np.all(np.isfinite(y)))
                ok &= finite and peak < 4.0
                cells.append(f"g={g:.1f} peak {peak:.3f} tail rms {tail:.2e}")
            print(f"ch{ch} {name:12s}: " + "; ".join(cells), flush=True)
        weights, dense_w, dense_b = load_model(model)
        from eval_models import read
        from render_teacher import master
        di = read(master("test")).astype(np.float32)[5 * SR:5 * SR + SR // 20]
        for name, x in (("silence", np.zeros(SR // 20, dtype=np.float32)), ("test DI at 5 s", di)):
            cells = []
            for g in (0.0, 0.5, 1.0):
                y = highpass(network(x, np.full(len(x), g, dtype=np.float32), weights, dense_w,
                                     dense_b))
                cells.append(f"g={g:.1f} peak {np.max(np.abs(y)):.3f}")
            print(f"ch{ch} reset click, {name}: " + "; ".join(cells)
                  + f" (input peak {np.max(np.abs(x)):.3f})", flush=True)
    print("stable" if ok else "UNSTABLE")


if __name__ == "__main__":
    main()

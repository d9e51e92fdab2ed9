#!/usr/bin/python3
"""Reference runner: plays a WAV file through an amp model JSON the way the
amp's model stage does it at 48 kHz, written independently of the trainer.

  * the file's row blocks are rearranged into the layer's order forget,
    input, output, candidate (file rows 20-39, 0-19, 60-79, 40-59); the two
    bias arrays are summed;
  * input peak limiter: threshold 1.0, instant attack, 100 ms release;
  * conditioning value ramps from 0 to GAIN over 250 ms (12000 samples);
  * per sample: one LSTM step on (sample, conditioning), dense unit, the
    result added to the (limited) sample;
  * 30 Hz high-pass (RBJ, q 0.707, no pre-warping), direct form I;
  * fade-in: silence for the first 0.3 s counted in blocks of --block
    samples, then a 0.3 s linear rise.
All arithmetic of the network is float32.

Usage: run_model.py MODEL.json IN.wav OUT.wav GAIN [--raw] [--no-fade] [--block N]
  --raw      only the network and the residual add (no limiter, ramp,
             high-pass or fade); used by the agreement check
  --no-fade  skip the fade-in
Output: float32 WAV, same length as the input.
"""
import argparse
import json
import math

import numpy as np
from scipy.io import wavfile
from scipy.signal import lfilter

SR = 48000.0
H = 20


def load_model(path):
    with open(path) as f:
        sd = json.load(f)["state_dict"]
    wih = np.asarray(sd["rec.weight_ih_l0"], dtype=np.float32)      # 80 x 2
    whh = np.asarray(sd["rec.weight_hh_l0"], dtype=np.float32)      # 80 x 20
    bias = (np.asarray(sd["rec.bias_ih_l0"], dtype=np.float32)
            + np.asarray(sd["rec.bias_hh_l0"], dtype=np.float32))
    assert wih.shape == (80, 2) and whh.shape == (80, 20) and bias.shape == (80,)
    order = list(range(20, 40)) + list(range(0, 20)) + list(range(60, 80)) + list(range(40, 60))
    weights = np.zeros((80, 23), dtype=np.float32)   # columns: x, g, hidden, 1
    weights[:, 0:2] = wih[order]
    weights[:, 2:22] = whh[order]
    weights[:, 22] = bias[order]
    dense_w = np.asarray(sd["lin.weight"], dtype=np.float32)[0]
    dense_b = np.float32(sd["lin.bias"][0])
    return weights, dense_w, dense_b


def limiter(x):
    samples_per_ms = np.float32(SR * 0.001)
    release = np.float32(0.01 ** (1.0 / (float(samples_per_ms) * 100.0)))
    threshold = np.float32(1.0)
    env = np.float32(0.0)
    y = x.copy()
    for i, v in enumerate(x):
        m = np.float32(abs(v))
        c = np.float32(0.0) if m > env else release
        env = np.float32((env - m) * c + m)
        if env > threshold:
            y[i] = np.float32(v * threshold / env)
    return y


def highpass(x, freq=30.0, q=0.707):
    w = np.float32(freq * (2.0 * math.pi / SR))
    alpha = np.float32(math.sin(w) * 0.5 / q)
    k = np.float32(1.0 / (1.0 + alpha))
    cw = np.float32(math.cos(w))
    minus_a1 = np.float32(2.0 * cw * k)
    minus_a2 = np.float32(-(1.0 - alpha) * k)
    b0 = np.float32((1.0 + cw) / 2.0 * k)
    b1 = np.float32(-2.0 * b0)
    return lfilter([b0, b1, b0], [1.0, -minus_a1, -minus_a2], x.astype(np.float64)).astype(np.float32)


def network(x, gains, weights, dense_w, dense_b):
    """x: limited input; gains: conditioning value per sample."""
    out = np.empty_like(x)
    inp = np.zeros(23, dtype=np.float32)
    inp[22] = 1.0
    cell = np.zeros(H, dtype=np.float32)
    one = np.float32(1.0)
    for n in range(len(x)):
        inp[0] = x[n]
        inp[1] = gains[n]
        gates = weights @ inp
        sig = one / (one + np.exp(-gates[:60]))
        cand = np.tanh(gates[60:])
        cell = sig[:20] * cell + sig[20:40] * cand
        hidden = sig[40:60] * np.tanh(cell)
        inp[2:22] = hidden
        out[n] = x[n] + (dense_b + np.dot(dense_w, hidden))
    return out


def ramp(n, target):
    g = np.empty(n, dtype=np.float32)
    cur = np.float32(0.0)
    remaining = int(np.float32(SR * 0.001) * 250)
    target = np.float32(target)
    for i in range(n):
        if remaining > 0:
            cur = np.float32(cur + (target - cur) / np.float32(remaining))
            remaining -= 1
            g[i] = cur
        else:
            g[i:] = target
            break
    return g


def fade_in(y, block):
    y = y.copy()
    elapsed = np.float32(0.0)
    gain = np.float32(0.0)
    inc = np.float32(1.0 / (SR * 0.3))
    pos = 0
    while pos < len(y):
        n = min(block, len(y) - pos)
        if elapsed < np.float32(0.3):
            elapsed = np.float32(elapsed + np.float32(n / SR))
            y[pos:pos + n] = 0.0
        else:
            for i in range(pos, pos + n):
                y[i] *= gain
                gain = np.float32(gain + inc)
                if gain >= 1.0:
                    return y
        pos += n
    return y


def run(model, x, gain, raw=False, fade=True, block=512):
    weights, dense_w, dense_b = load_model(model)
    x = x.astype(np.float32)
    if raw:
        return network(x, np.full(len(x), gain, dtype=np.float32), weights, dense_w, dense_b)
    y = network(limiter(x), ramp(len(x), gain), weights, dense_w, dense_b)
    y = highpass(y)
    return fade_in(y, block) if fade else y


def main():
    ap = argparse.ArgumentParser(description="amp model reference runner")
    ap.add_argument("model")
    ap.add_argument("input")
    ap.add_argument("output")
    ap.add_argument("gain", type=float)
    ap.add_argument("--raw", action="store_true")
    ap.add_argument("--no-fade", action="store_true")
    ap.add_argument("--block", type=int, default=512)
    a = ap.parse_args()
    sr, x = wavfile.read(a.input)
    assert sr == 48000, "the model runs at 48 kHz"
    if x.dtype == np.int16:
        x = x.astype(np.float32) / 32768.0
    if x.ndim > 1:
        x = x[:, 0]
    y = run(a.model, x, a.gain, raw=a.raw, fade=not a.no_fade, block=a.block)
    wavfile.write(a.output, 48000, y.astype(np.float32))


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Writes a trained weight file (lstm_train's text format) as an amp model JSON.

Weight file: 1861 numbers: the 80 x 23 gate matrix row by row (row blocks
input, forget, candidate, output; columns sample, gain, hidden 0..19, bias),
then the 20 dense weights and the dense bias.

The JSON keeps PyTorch's naming and row-block order. The summed bias is
stored as two equal halves in "rec.bias_ih_l0" and "rec.bias_hh_l0"
(halving is exact in float, so the loader's sum restores it bit for bit).

Numbers are written as PyTorch's own export writes them (the float32 value
printed as a double). --size N pads the text with trailing spaces to exactly
N bytes (the amp's resource table tells the two embedded texts apart by their
sizes: 42365 bytes for channel 1, 41980 for channel 2); when the text is
longer than N, numbers are written with fewer digits (never fewer than
needed to read back the same float32).

Usage: export_model.py WEIGHTS.txt OUT.json [--size N]
"""
import json
import sys

import numpy as np

H = 20
NI = H + 3


def load_weights(path):
    p = np.loadtxt(path, dtype=np.float64).astype(np.float32)
    assert p.size == 4 * H * NI + H + 1, p.size
    W = p[:4 * H * NI].reshape(4 * H, NI)
    v = p[4 * H * NI:4 * H * NI + H]
    b = p[-1]
    return W, v, b


def shortest(x):
    # shortest text that reads back as the same float32
    x = np.float32(x)
    for digits in range(6, 10):
        s = f"{float(x):.{digits}g}"
        if np.float32(float(s)) == x:
            return float(s)
    return float(x)


def as_double(x):
    return float(np.float32(x))


def to_json(W, v, b, num=as_double):
    half = (W[:, NI - 1] * np.float32(0.5)).astype(np.float32)
    sd = {
        "rec.weight_ih_l0": [[num(e) for e in row] for row in W[:, 0:2]],
        "rec.weight_hh_l0": [[num(e) for e in row] for row in W[:, 2:2 + H]],
        "rec.bias_ih_l0": [num(e) for e in half],
        "rec.bias_hh_l0": [num(e) for e in half],
        "lin.weight": [[num(e) for e in v]],
        "lin.bias": [num(b)],
    }
    md = {"model": "SimpleRNN", "input_size": 2, "skip": 1, "output_size": 1,
          "unit_type": "LSTM", "num_layers": 1, "hidden_size": H, "bias_fl": True}
    return {"model_data": md, "state_dict": sd}


def export(weights, out, size=None):
    W, v, b = load_weights(weights)
    text = json.dumps(to_json(W, v, b), separators=(", ", ": "))
    digits = 16
    while size is not None and len(text) > size and digits >= 9:
        # fewer digits, still enough for the float32 value to read back exactly
        text = json.dumps(to_json(W, v, b, lambda x, d=digits: float(f"{float(np.float32(x)):.{d}g}")),
                          separators=(", ", ": "))
        digits -= 1
    if size is not None and len(text) > size:
        text = json.dumps(to_json(W, v, b, shortest), separators=(", ", ": "))
    if size is not None:
        if len(text) > size:
            raise SystemExit(f"model text is {len(text)} bytes, more than {size}")
        text += " " * (size - len(text))
    with open(out, "w") as f:
        f.write(text)
    return len(text)


def main():
    args = sys.argv[1:]
    size = None
    if "--size" in args:
        i = args.index("--size")
        size = int(args[i + 1])
        del args[i:i + 2]
    if len(args) != 2:
        sys.exit(__doc__)
    n = export(args[0], args[1], size)
    print(f"wrote {args[1]} ({n} bytes)")


if __name__ == "__main__":
    main()

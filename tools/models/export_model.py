#!/usr/bin/python3
"""Writes a trained weight file (lstm_train's text format) as an amp model JSON.

Weight file: 1861 numbers: the 80 x 23 gate matrix row by row (row blocks
input, forget, candidate, output; columns sample, gain, hidden 0..19, bias),
then the 20 dense weights and the dense bias.

The JSON keeps PyTorch's naming and row-block order. The summed bias is
stored as two equal halves in "rec.bias_ih_l0" and "rec.bias_hh_l0"
(halving is exact in float, so the loader's sum restores it bit for bit).

Usage: export_model.py WEIGHTS.txt OUT.json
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


def num(x):
    # shortest text that reads back as the same float32
    x = np.float32(x)
    for digits in range(6, 10):
        s = f"{float(x):.{digits}g}"
        if np.float32(float(s)) == x:
            return float(s)
    return float(x)


def to_json(W, v, b):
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


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    W, v, b = load_weights(sys.argv[1])
    text = json.dumps(to_json(W, v, b), separators=(", ", ": "))
    with open(sys.argv[2], "w") as f:
        f.write(text)
    print(f"wrote {sys.argv[2]} ({len(text)} bytes)")


if __name__ == "__main__":
    main()

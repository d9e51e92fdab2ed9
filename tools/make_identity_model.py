#!/usr/bin/env python3
"""Writes an amplifier model whose network adds nothing (all weights zero): the channel then
passes its input through the limiter and high-pass only. Used until trained models exist.

usage: make_identity_model.py OUTPUT.json
"""
import json
import sys

HIDDEN = 20


def zeros(*shape):
    if len(shape) == 1:
        return [0.0] * shape[0]
    return [zeros(*shape[1:]) for _ in range(shape[0])]


model = {
    "model_data": {
        "model": "SimpleRNN", "input_size": 2, "skip": 1, "output_size": 1,
        "unit_type": "LSTM", "num_layers": 1, "hidden_size": HIDDEN, "bias_fl": True,
    },
    "state_dict": {
        "rec.weight_ih_l0": zeros(4 * HIDDEN, 2),
        "rec.weight_hh_l0": zeros(4 * HIDDEN, HIDDEN),
        "rec.bias_ih_l0": zeros(4 * HIDDEN),
        "rec.bias_hh_l0": zeros(4 * HIDDEN),
        "lin.weight": zeros(1, HIDDEN),
        "lin.bias": zeros(1),
    },
}

with open(sys.argv[1], "w", encoding="utf-8") as f:
    json.dump(model, f)

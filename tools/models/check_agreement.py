#!/usr/bin/python3
"""Agreement check of the export: the same weights run three ways on a short
clip of the test DI must agree to within 1e-4 (max absolute difference):

  1. the trainer's own forward pass (bin/lstm_train run WEIGHTS ...),
  2. the exported JSON through the reference runner (run_model.py --raw:
     file rows rearranged into the layer's gate order, biases summed),
  3. the exported JSON loaded into torch.nn.LSTM + torch.nn.Linear with
     load_state_dict (PyTorch's own reading of the row blocks).

  4. the exported JSON through the product's own ZeAmpModel
     (build/bench/vardo_amp_model_runner) at 48 and 44.1 kHz, compared with
     the trainer's output passed through the model stage's 30 Hz high-pass,
     after the start-up fade-in (0.65 s on).

1 vs 2 proves the export's gate order matches what the amp's loader
expects; 2 vs 3 proves the file is a valid PyTorch state dict; 1 vs 4 that
the amp plays what was trained, at both rates the layer runs plainly.

Usage: check_agreement.py [--channels 1,2] [--weights best|latest|PATH] [--seconds 2]
  PATH: a weight file; "{ch}" in it stands for the channel number, e.g.
  --weights 'checkpoints/ch{ch}/bal/best_weights.txt' 
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile

import numpy as np

from export_model import load_weights, to_json
from render_teacher import master
from run_model import run
from eval_models import read
from eval_rates import RUNNER, highpass
from scipy.io import wavfile

HERE = os.path.dirname(os.path.abspath(__file__))


def torch_run(json_path, x, g):
    import torch
    torch.set_num_threads(1)
    with open(json_path) as f:
        sd = {k: torch.tensor(v, dtype=torch.float32) for k, v in json.load(f)["state_dict"].items()}
    rec = torch.nn.LSTM(2, 20, batch_first=True)
    lin = torch.nn.Linear(20, 1)
    rec.load_state_dict({k[4:]: v for k, v in sd.items() if k.startswith("rec.")})
    lin.load_state_dict({k[4:]: v for k, v in sd.items() if k.startswith("lin.")})
    with torch.no_grad():
        inp = torch.tensor(np.stack([x, np.full_like(x, g)], axis=-1)[None], dtype=torch.float32)
        h, _ = rec(inp)
        return (inp[0, :, 0] + lin(h)[0, :, 0]).numpy()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--channels", default="1,2")
    ap.add_argument("--weights", default="best")
    ap.add_argument("--seconds", type=float, default=2.0)
    a = ap.parse_args()
    subprocess.run(["make", "-s", "-C", HERE], check=True)
    x = read(master("test")).astype(np.float32)
    x = x[5 * 48000:int((5 + a.seconds) * 48000)]
    worst = 0.0
    with tempfile.TemporaryDirectory() as tmp:
        clip = os.path.join(tmp, "clip.f32")
        x.tofile(clip)
        for ch in [int(c) for c in a.channels.split(",")]:
            if a.weights in ("best", "latest"):
                weights = os.path.join(HERE, "checkpoints", f"ch{ch}", f"{a.weights}_weights.txt")
            else:
                weights = os.path.abspath(a.weights.format(ch=ch))
            js = os.path.join(tmp, f"ch{ch}.json")
            with open(js, "w") as f:
                json.dump(to_json(*load_weights(weights)), f)
            for g in (0.0, 0.5, 1.0):
                out = os.path.join(tmp, "trainer.f32")
                subprocess.run([os.path.join(HERE, "bin", "lstm_train"), "run", weights, clip, out,
                                str(g)], check=True)
                y_tr = np.fromfile(out, dtype=np.float32)
                y_js = run(js, x, g, raw=True)
                y_pt = torch_run(js, x, g)
                d1 = float(np.max(np.abs(y_tr - y_js)))
                d2 = float(np.max(np.abs(y_pt - y_js)))
                cells = []
                for sr in (48000, 44100):
                    wav, cpp = os.path.join(tmp, "clip.wav"), os.path.join(tmp, "cpp.wav")
                    wavfile.write(wav, sr, x)
                    subprocess.run(RUNNER.format(model=js, input=wav, output=cpp, gain=g), shell=True,
                                   check=True)
                    y_cpp = wavfile.read(cpp)[1].astype(np.float64)
                    s0 = int(0.65 * sr)
                    d = float(np.max(np.abs(y_cpp[s0:] - highpass(y_tr.astype(np.float64), sr)[s0:])))
                    worst = max(worst, d)
                    cells.append(f"{sr / 1000:g} kHz {d:.2e}")
                worst = max(worst, d1, d2)
                print(f"ch{ch} g={g:.1f}: trainer vs JSON runner {d1:.2e}, torch vs JSON runner "
                      f"{d2:.2e}, trainer vs ZeAmpModel " + ", ".join(cells)
                      + f" (signal peak {np.max(np.abs(y_js)):.3f})")
    print(f"worst difference {worst:.2e}: {'OK' if worst <= 1e-4 else 'FAILED'}")
    sys.exit(0 if worst <= 1e-4 else 1)


if __name__ == "__main__":
    main()

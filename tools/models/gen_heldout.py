#!/usr/bin/python3
"""Generates the held-out guitar material the amp models are judged on.

Nothing here is shared with the training material (gen_di.py): other
soundfonts, other phrase kinds, another string synthesis, other seeds.

  heldout  ~75 s: MIDI phrases on the TimGM6mb and MuseScore General
           soundfonts (GM programs 24-28, reverb and chorus off): bent and
           vibrato blues licks, legato runs, tremolo picking, double stops,
           funk chord stabs, volume swells, octave melodies; then modal
           (additive) string synthesis: inharmonic partials with their own
           decays, pluck and pickup position. Phrase peaks between -40 and
           -1 dB full scale, file peak 0.9, 16 bits, -80 dB noise floor.
  ladder   an open E major chord (E2 B2 E3 G#3 B3 E4) struck on TimGM6mb's
           steel-string guitar at MIDI velocities 5, 10, 20, ..., 120, 127,
           2 s apart, at the soundfont's own dynamics; the hardest stroke
           peaks at 0.8. Strike times in testset/ladder.json.

Written to tools/models/testset/{heldout,ladder}_di.flac (committed; the
evaluation decodes them) and tools/models/data/{heldout,ladder}_di.wav.

Usage: gen_heldout.py [heldout|ladder|all]
"""
import json
import os
import subprocess
import sys
import tempfile

import numpy as np
from scipy.io import wavfile
from scipy.signal import lfilter

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from midi_writer import MidiTrack  # noqa: E402

SR = 48000
HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "data")
TESTSET = os.path.join(HERE, "testset")
SOUNDFONTS = ["/usr/share/sounds/sf2/TimGM6mb.sf2",
              "/usr/share/sounds/sf3/MuseScore_General_Lite.sf3"]
SEED = 271828
LADDER_VELOCITIES = [5, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 127]
LADDER_CHORD = [40, 47, 52, 56, 59, 64]
PENTATONIC = [0, 3, 5, 7, 10, 12, 15, 17, 19, 22, 24]
MAJOR = [0, 2, 4, 5, 7, 9, 11, 12, 14, 16, 17, 19]


def lick_bends(tr, t, rng):
    root = int(rng.integers(45, 62))
    for _ in range(int(rng.integers(6, 14))):
        key = root + int(rng.choice(PENTATONIC))
        dur = float(rng.choice([0.15, 0.25, 0.4, 0.8]))
        v = int(rng.integers(40, 127))
        tr.note(t, dur, 0, key, v)
        kind = rng.random()
        if kind < 0.35:     # bend up a whole step (bend range 2 semitones), sometimes release
            steps = 12
            for i in range(steps + 1):
                tr.pitch_bend(t + 0.05 + i * dur * 0.4 / steps, 0, int(8191 * i / steps))
            if rng.random() < 0.5:
                for i in range(steps + 1):
                    tr.pitch_bend(t + dur * 0.6 + i * dur * 0.35 / steps, 0,
                                  int(8191 * (1 - i / steps)))
        elif kind < 0.6:    # vibrato
            rate = rng.uniform(4.5, 7.0)
            depth = rng.uniform(600, 1800)
            for i in range(int(dur * 60)):
                tt = i / 60.0
                tr.pitch_bend(t + tt, 0, int(depth * np.sin(2 * np.pi * rate * tt)))
        t += dur
        tr.pitch_bend(t - 0.002, 0, 0)
    return t


def legato_run(tr, t, rng):
    root = int(rng.integers(45, 64))
    step = float(rng.choice([1 / 12, 1 / 16, 1 / 20]))
    scale = PENTATONIC if rng.random() < 0.5 else MAJOR
    idx = int(rng.integers(0, 4))
    for _ in range(int(rng.integers(12, 33))):
        idx = int(np.clip(idx + rng.choice([-1, 1, 1, 2]), 0, len(scale) - 1))
        tr.note(t, step * 1.3, 0, root + scale[idx], int(rng.integers(50, 110)))   # overlapping
        t += step
    return t + 0.3


def tremolo(tr, t, rng):
    key = int(rng.integers(50, 76))
    step = rng.uniform(0.045, 0.07)
    n = int(rng.integers(20, 48))
    for i in range(n):
        if i % 12 == 11 and rng.random() < 0.6:
            key += int(rng.choice([-2, 2, 3, -3]))
        swell = 0.5 + 0.5 * np.sin(np.pi * i / n)
        tr.note(t, step * 0.8, 0, key, int(35 + 85 * swell + rng.integers(-8, 9)))
        t += step
    return t + 0.3


def double_stops(tr, t, rng):
    root = int(rng.integers(48, 66))
    for _ in range(int(rng.integers(5, 11))):
        base = root + int(rng.choice(MAJOR[:8]))
        interval = int(rng.choice([3, 4, 8, 9]))
        dur = float(rng.choice([0.2, 0.35, 0.6]))
        v = int(rng.integers(45, 120))
        tr.note(t, dur, 0, base, v)
        tr.note(t + 0.002, dur, 0, base + interval, v - 6)
        t += dur + 0.05
    return t


def funk_stabs(tr, t, rng):
    root = int(rng.integers(50, 60))
    shape = [0, 4, 10, 14] if rng.random() < 0.5 else [0, 3, 7, 10]
    sixteenth = 60.0 / rng.uniform(95, 115) / 4
    for i in range(int(rng.integers(16, 33))):
        if rng.random() < 0.55:
            v = int(rng.integers(55, 127))
            for j, k in enumerate(shape):
                tr.note(t + j * 0.004, sixteenth * rng.uniform(0.3, 0.6), 0, root + k, v)
        t += sixteenth
    return t + 0.2


def swells(tr, t, rng):
    for _ in range(int(rng.integers(2, 4))):
        root = int(rng.integers(43, 58))
        keys = [root, root + 7, root + 12, root + 16]
        dur = rng.uniform(1.5, 2.5)
        tr.control(t, 0, 11, 0)
        v = int(rng.integers(70, 120))
        for j, k in enumerate(keys):
            tr.note(t + j * 0.01, dur, 0, k, v)
        for i in range(1, 41):
            tr.control(t + i * dur * 0.6 / 40, 0, 11, int(127 * i / 40))
        t += dur + 0.2
    tr.control(t, 0, 11, 127)
    return t


def octaves(tr, t, rng):
    root = int(rng.integers(45, 60))
    for _ in range(int(rng.integers(6, 12))):
        key = root + int(rng.choice(MAJOR[:8]))
        dur = float(rng.choice([0.2, 0.3, 0.5]))
        v = int(rng.integers(50, 115))
        tr.note(t, dur, 0, key, v)
        tr.note(t + 0.003, dur, 0, key + 12, v - 10)
        t += dur
    return t + 0.2


PHRASES = [lick_bends, legato_run, tremolo, double_stops, funk_stabs, swells, octaves]


def render_midi(tr, end, soundfont):
    with tempfile.TemporaryDirectory() as tmp:
        mid, wav = os.path.join(tmp, "x.mid"), os.path.join(tmp, "x.wav")
        tr.write(mid, end_seconds=end)
        subprocess.run(["fluidsynth", "-ni", "-q", "-R", "0", "-C", "0", "-r", str(SR), "-g", "0.6",
                        "-T", "wav", "-O", "float", "-F", wav, soundfont, mid],
                       check=True, stdout=subprocess.DEVNULL)
        sr, x = wavfile.read(wav)
    assert sr == SR
    x = x.astype(np.float64)
    return x.mean(axis=1) if x.ndim == 2 else x


def midi_part(rng, soundfont, seconds):
    tr = MidiTrack()
    tr.control(0.0, 0, 91, 0)
    tr.control(0.0, 0, 93, 0)
    tr.control(0.0, 0, 11, 127)
    t, starts = 0.2, []
    while t < seconds:
        prog = int(rng.integers(24, 29))
        tr.program(t - 0.1, 0, prog)
        starts.append(t - 0.1)
        t = PHRASES[int(rng.integers(len(PHRASES)))](tr, t, rng) + rng.uniform(0.2, 0.9)
    return render_midi(tr, t + 1.5, soundfont), starts


def modal_note(rng, key, dur):
    """Additive plucked string: inharmonic partials, each with its own decay,
    weighted by the pluck and pickup positions."""
    f0 = 440.0 * 2 ** ((key - 69) / 12.0)
    total = int((dur + 0.4) * SR)
    t = np.arange(total) / SR
    inharm = rng.uniform(1e-5, 1.5e-4)
    pluck, pickup = rng.uniform(0.1, 0.35), rng.uniform(0.05, 0.2)
    t60 = rng.uniform(1.0, 4.0)
    y = np.zeros(total)
    for k in range(1, 40):
        f = k * f0 * np.sqrt(1 + inharm * k * k)
        if f > 0.45 * SR:
            break
        amp = np.sin(np.pi * k * pluck) * np.sin(np.pi * k * pickup) / k
        decay = 6.91 / (t60 / (1 + 0.0004 * f))
        y += amp * np.exp(-decay * t) * np.sin(2 * np.pi * f * t + rng.uniform(0, 2 * np.pi))
    y *= np.minimum(1.0, t / 0.0015)          # pick attack
    off = int(dur * SR)
    y[off:] *= np.exp(-np.arange(total - off) / (0.03 * SR))
    return y


def modal_part(rng, seconds):
    out = np.zeros(int((seconds + 4) * SR))
    t, starts = 0.1, []
    while t < seconds:
        starts.append(t)
        if rng.random() < 0.5:      # melody
            root = int(rng.integers(45, 64))
            for _ in range(int(rng.integers(5, 12))):
                dur = float(rng.choice([0.15, 0.3, 0.6, 1.0]))
                y = modal_note(rng, root + int(rng.choice(MAJOR)), dur) * rng.uniform(0.3, 1.0)
                i = int(t * SR)
                out[i:i + len(y)] += y[:len(out) - i]
                t += dur
        else:                       # chords
            for _ in range(int(rng.integers(2, 4))):
                root = int(rng.integers(40, 55))
                dur = rng.uniform(0.8, 1.8)
                for j, k in enumerate([0, 7, 12, 16, 19]):
                    y = modal_note(rng, root + k, dur) * rng.uniform(0.4, 1.0)
                    i = int((t + j * 0.012) * SR)
                    out[i:i + len(y)] += y[:len(out) - i]
                t += dur
        t += rng.uniform(0.2, 0.6)
    return out[:int((t + 1.0) * SR)], starts


def levels(x, starts, rng):
    bounds = [int(s * SR) for s in starts if int(s * SR) < len(x)] + [len(x)]
    bounds[0] = 0
    gains = np.zeros(len(x))
    ramp, prev = int(0.03 * SR), None
    for a, b in zip(bounds[:-1], bounds[1:]):
        g = 10 ** (rng.uniform(-40.0, -1.0) / 20.0) / (np.max(np.abs(x[a:b])) + 1e-9)
        gains[a:b] = g
        if prev is not None and b - a > ramp:
            gains[a:a + ramp] = np.linspace(prev, g, ramp)
        prev = g
    y = x * gains
    return y * min(1.0, 0.9 / np.max(np.abs(y)))


def write(name, x):
    os.makedirs(DATA, exist_ok=True)
    os.makedirs(TESTSET, exist_ok=True)
    x16 = np.round(np.clip(x, -0.9, 0.9) * 32767.0).astype(np.int16)
    wavfile.write(os.path.join(DATA, f"{name}_di.wav"), SR, x16.astype(np.float32) / 32768.0)
    tmp = os.path.join(DATA, f"{name}_16.wav")
    wavfile.write(tmp, SR, x16)
    subprocess.run(["flac", "-s", "-f", "--best", "-o", os.path.join(TESTSET, f"{name}_di.flac"), tmp],
                   check=True)
    os.remove(tmp)
    xf = x16.astype(np.float64) / 32768.0
    print(f"{name}: {len(xf) / SR:.1f} s, peak {np.max(np.abs(xf)):.3f}, rms {np.sqrt(np.mean(xf ** 2)):.4f}")


def make_heldout():
    rng = np.random.default_rng(SEED)
    parts, starts, offset = [], [], 0.0
    for sf in SOUNDFONTS:
        x, st = midi_part(rng, sf, 30.0)
        parts.append(x)
        starts += [offset + s for s in st]
        offset += len(x) / SR
    x, st = modal_part(rng, 15.0)
    parts.append(x)
    starts += [offset + s for s in st]
    x = levels(np.concatenate(parts), starts, rng)
    write("heldout", x + rng.normal(0.0, 1e-4, len(x)))


def make_ladder():
    tr = MidiTrack()
    tr.control(0.0, 0, 91, 0)
    tr.control(0.0, 0, 93, 0)
    tr.program(0.0, 0, 25)
    strikes = []
    t = 0.5
    for v in LADDER_VELOCITIES:
        strikes.append(t)
        for i, k in enumerate(LADDER_CHORD):
            tr.note(t + i * 0.012, 1.6, 0, k, v)
        t += 2.0
    x = render_midi(tr, t + 0.5, SOUNDFONTS[0])
    x *= 0.8 / np.max(np.abs(x))
    write("ladder", x)
    with open(os.path.join(TESTSET, "ladder.json"), "w") as f:
        json.dump({"velocities": LADDER_VELOCITIES, "strike_seconds": strikes,
                   "measure_seconds": 1.5}, f, indent=1)


if __name__ == "__main__":
    which = sys.argv[1] if len(sys.argv) > 1 else "all"
    if which in ("heldout", "all"):
        make_heldout()
    if which in ("ladder", "all"):
        make_ladder()

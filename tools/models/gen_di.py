#!/usr/bin/python3
"""Generates the guitar DI material used to train and test the amp models.

Two sets, each fully determined by its seed:
  train: ~5.5 minutes, written to tools/models/data/train_di.wav (not committed)
  test:  ~40 seconds of different material, written to
         tools/models/testset/test_di.flac (committed, 16-bit) and
         tools/models/data/test_di.wav

Material: generated MIDI (single notes E2-E6, strummed chords, palm mutes,
arpeggios, riffs) rendered with fluidsynth and the FluidR3 GM soundfont on
the guitar programs 24-28 with reverb and chorus off, plus plucked-string
(Karplus-Strong) synthesis. Every phrase gets its own level (peaks between
about -28 dB and -1 dB full scale); the whole file peaks at 0.9 at most and
is quantised to 16 bits, so the amp model's input limiter (threshold 1.0)
never acts on it.

A third set, "dyn" (~2.5 minutes, training only), covers touch and hot
input: the same sources (the velocity ladders below added) with phrase peaks
from about -45 dB full scale (soft playing) up to +5 dB (input gain and the
effects before the amp drive the model's input past full scale, where its
input limiter takes over). It is written as 32-bit float without clipping to
tools/models/data/dyn_di.wav; render_teacher.py applies the amp's limiter at
every sample rate.

Usage: gen_di.py [train|test|dyn|all]
"""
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
SOUNDFONT = "/usr/share/sounds/sf2/FluidR3_GM.sf2"

SETS = {
    # name: (seed, seconds of MIDI material, seconds of plucked-string material)
    "train": (1234, 270.0, 75.0),
    "test": (98765, 30.0, 10.0),
    "dyn": (4321, 120.0, 30.0),
}

CHORD_SHAPES = [
    [0, 7, 12, 16, 19, 24],   # open major
    [0, 7, 12, 15, 19, 24],   # open minor
    [0, 7, 12],               # power chord
    [0, 7, 12, 19],
    [0, 4, 7, 12],
    [0, 3, 7, 10],
    [0, 4, 10, 14],           # dominant ninth
    [0, 5, 10, 15],           # fourths
    [0, 7, 10, 16],
]


def phrase_single(tr, t, rng, prog):
    length = rng.uniform(3.0, 7.0)
    end = t + length
    lo, hi = rng.choice([(40, 64), (52, 76), (64, 88), (40, 88)])
    while t < end:
        dur = float(rng.choice([rng.uniform(0.08, 0.3), rng.uniform(0.3, 1.4)]))
        tr.note(t, dur, 0, int(rng.integers(lo, hi + 1)), int(rng.integers(20, 128)))
        t += dur + rng.uniform(0.0, 0.25)
    return t


def phrase_chords(tr, t, rng, prog):
    n = int(rng.integers(2, 7))
    for _ in range(n):
        root = int(rng.integers(40, 60))
        shape = CHORD_SHAPES[int(rng.integers(len(CHORD_SHAPES)))]
        keys = [root + i for i in shape if root + i <= 88]
        strums = int(rng.choice([1, 1, 2, 4, 8]))
        step = rng.uniform(0.18, 0.5) if strums > 1 else rng.uniform(0.8, 2.5)
        vel_base = int(rng.integers(30, 127))
        for s in range(strums):
            up = (s % 2 == 1) and strums > 1
            order = keys[::-1] if up else keys
            spread = rng.uniform(0.004, 0.035)
            for i, k in enumerate(order):
                v = vel_base + int(rng.integers(-15, 16)) - (12 if up else 0)
                tr.note(t + i * spread, step * rng.uniform(0.7, 1.0), 0, k, v)
            t += step
        t += rng.uniform(0.0, 0.4)
    return t


def phrase_palm(tr, t, rng, prog):
    bpm = rng.uniform(90, 170)
    sixteenth = 60.0 / bpm / 4
    root = int(rng.integers(40, 53))
    power = rng.random() < 0.6
    for i in range(int(rng.integers(16, 49))):
        if rng.random() < 0.15:
            t += sixteenth
            continue
        dur = sixteenth * rng.uniform(0.4, 0.9)
        v = int(rng.integers(60, 128))
        key = root + int(rng.choice([0, 0, 0, 2, 3, 5, 7]))
        tr.note(t, dur, 0, key, v)
        if power:
            tr.note(t + 0.003, dur, 0, key + 7, v - 5)
        t += sixteenth
    return t + 0.2


def phrase_arp(tr, t, rng, prog):
    for _ in range(int(rng.integers(2, 5))):
        root = int(rng.integers(40, 62))
        shape = CHORD_SHAPES[int(rng.integers(len(CHORD_SHAPES)))]
        keys = [root + i for i in shape if root + i <= 88]
        pattern = keys + keys[-2:0:-1] if rng.random() < 0.5 else keys
        step = rng.uniform(0.1, 0.3)
        ring = rng.uniform(0.5, 2.0)
        for k in pattern:
            tr.note(t, ring, 0, k, int(rng.integers(35, 115)))
            t += step
        t += ring * 0.5
    return t


def phrase_riff(tr, t, rng, prog):
    bpm = rng.uniform(80, 150)
    eighth = 60.0 / bpm / 2
    root = int(rng.integers(40, 57))
    scale = [0, 3, 5, 7, 10, 12, 15, 17]
    riff = [root + int(rng.choice(scale)) for _ in range(int(rng.integers(4, 9)))]
    for rep in range(int(rng.integers(2, 4))):
        for k in riff:
            dur = eighth * rng.uniform(0.5, 1.0)
            tr.note(t, dur, 0, k, int(rng.integers(50, 128)))
            if rng.random() < 0.3:
                tr.note(t + 0.004, dur, 0, k + 7, int(rng.integers(50, 120)))
            t += eighth
    return t + 0.2


def phrase_ladder(tr, t, rng, prog):
    """One chord shape or note struck over the whole velocity range, in order or
    shuffled: the teacher's response from the softest touch to the hardest."""
    root = int(rng.integers(40, 60))
    if rng.random() < 0.7:
        shape = CHORD_SHAPES[int(rng.integers(len(CHORD_SHAPES)))]
    else:
        shape = [int(rng.integers(0, 20))]
    keys = [root + i for i in shape if root + i <= 88]
    vels = list(range(int(rng.integers(3, 12)), 128, int(rng.integers(8, 20))))
    order = rng.random()
    if order < 0.35:
        vels = vels[::-1]
    elif order < 0.6:
        rng.shuffle(vels)
    ring = rng.uniform(0.35, 1.2)
    for v in vels:
        spread = rng.uniform(0.004, 0.03)
        for i, k in enumerate(keys):
            tr.note(t + i * spread, ring, 0, k, v + int(rng.integers(-3, 4)))
        t += ring + rng.uniform(0.05, 0.3)
    return t


PHRASES = [phrase_single, phrase_chords, phrase_palm, phrase_arp, phrase_riff]
PHRASES_DYN = PHRASES + [phrase_ladder, phrase_ladder]


def make_midi(path, seed, seconds, phrases=PHRASES):
    rng = np.random.default_rng(seed)
    tr = MidiTrack()
    tr.control(0.0, 0, 91, 0)   # reverb send off
    tr.control(0.0, 0, 93, 0)   # chorus send off
    t = 0.2
    starts = []
    while t < seconds:
        prog = int(rng.integers(24, 29))
        kind = int(rng.integers(len(phrases)))
        if prog == 28 and rng.random() < 0.5:
            kind = 2
        tr.program(t - 0.1, 0, prog)
        starts.append(t - 0.1)
        t = phrases[kind](tr, t, rng, prog) + rng.uniform(0.1, 0.8)
    tr.write(path, end_seconds=t + 1.5)
    return starts, t + 1.5


def render_midi(mid, wav):
    subprocess.run(["fluidsynth", "-ni", "-q", "-R", "0", "-C", "0", "-r", str(SR),
                    "-g", "0.6", "-T", "wav", "-O", "float", "-F", wav, SOUNDFONT, mid],
                   check=True, stdout=subprocess.DEVNULL)
    sr, x = wavfile.read(wav)
    assert sr == SR
    x = x.astype(np.float64)
    return x.mean(axis=1) if x.ndim == 2 else x


def ks_note(rng, key, dur, muted):
    f = 440.0 * 2 ** ((key - 69) / 12.0)
    n = max(2, int(round(SR / f)))
    total = int((dur + (0.05 if muted else 0.6)) * SR)
    exc = rng.uniform(-1, 1, n)
    bright = rng.uniform(0.2, 0.95) * (0.4 if muted else 1.0)
    exc = lfilter([bright], [1, -(1 - bright)], exc)
    pos = int(n * rng.uniform(0.08, 0.3))
    exc = exc - np.concatenate([np.zeros(pos), exc[:-pos]]) if pos > 0 else exc
    rho = rng.uniform(0.990, 0.9995) if not muted else rng.uniform(0.93, 0.97)
    src = np.zeros(total)
    src[:n] = exc
    a = np.zeros(n + 2)
    a[0] = 1.0
    a[n] -= rho * 0.5
    a[n + 1] -= rho * 0.5
    y = lfilter([1.0], a, src)
    off = int(dur * SR)
    if off < total:   # damping at note off
        y[off:] *= np.exp(-np.arange(total - off) / (0.02 * SR))
    return y


def make_ks(seed, seconds):
    rng = np.random.default_rng(seed + 7)
    out = np.zeros(int((seconds + 3) * SR))
    starts = []
    t = 0.1
    while t < seconds:
        starts.append(t)
        kind = int(rng.integers(3))
        if kind == 0:      # single notes
            end = t + rng.uniform(2, 5)
            while t < end:
                dur = rng.uniform(0.1, 1.2)
                y = ks_note(rng, int(rng.integers(40, 89)), dur, False) * rng.uniform(0.2, 1)
                i = int(t * SR)
                out[i:i + len(y)] += y[:len(out) - i]
                t += dur + rng.uniform(0, 0.2)
        elif kind == 1:    # strummed chords
            for _ in range(int(rng.integers(2, 5))):
                root = int(rng.integers(40, 60))
                shape = CHORD_SHAPES[int(rng.integers(len(CHORD_SHAPES)))]
                dur = rng.uniform(0.5, 2.0)
                spread = rng.uniform(0.005, 0.03)
                for j, k in enumerate(shape):
                    y = ks_note(rng, root + k, dur, False) * rng.uniform(0.3, 1)
                    i = int((t + j * spread) * SR)
                    out[i:i + len(y)] += y[:len(out) - i]
                t += dur
        else:              # muted chugs
            step = rng.uniform(0.09, 0.18)
            root = int(rng.integers(40, 52))
            for _ in range(int(rng.integers(8, 25))):
                for k in (root, root + 7):
                    y = ks_note(rng, k, step * 0.7, True) * rng.uniform(0.5, 1)
                    i = int(t * SR)
                    out[i:i + len(y)] += y[:len(out) - i]
                t += step
        t += rng.uniform(0.1, 0.6)
    return out[:int((t + 1.0) * SR)], starts


def level_train(rng):
    return rng.uniform(-28.0, -1.0)


def level_dyn(rng):
    """Phrase peaks for the touch and hot-input set: soft, middle, hot."""
    r = rng.random()
    if r < 0.45:
        return rng.uniform(-45.0, -22.0)
    if r < 0.6:
        return rng.uniform(-22.0, -6.0)
    return rng.uniform(-3.0, 5.1)


def apply_levels(x, starts, rng, level=level_train, peak=0.9):
    """Gives every phrase its own peak level; short ramps between phrases."""
    bounds = [int(s * SR) for s in starts if int(s * SR) < len(x)] + [len(x)]
    bounds[0] = 0
    gains = np.zeros(len(x))
    prev = None
    ramp = int(0.03 * SR)
    for a, b in zip(bounds[:-1], bounds[1:]):
        peak = np.max(np.abs(x[a:b])) + 1e-9
        level_db = level(rng)
        g = 10 ** (level_db / 20.0) / peak
        gains[a:b] = g
        if prev is not None and b - a > ramp:
            gains[a:a + ramp] = np.linspace(prev, g, ramp)
        prev = g
    y = x * gains
    return y * min(1.0, peak / np.max(np.abs(y)))


def make_set(name):
    seed, midi_seconds, ks_seconds = SETS[name]
    os.makedirs(DATA, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        mid = os.path.join(tmp, "di.mid")
        starts, _ = make_midi(mid, seed, midi_seconds, PHRASES_DYN if name == "dyn" else PHRASES)
        fl = render_midi(mid, os.path.join(tmp, "fl.wav"))
    ks, ks_starts = make_ks(seed, ks_seconds)
    x = np.concatenate([fl, ks])
    starts = starts + [len(fl) / SR + s for s in ks_starts]
    rng = np.random.default_rng(seed + 99)
    if name == "dyn":
        x = apply_levels(x, starts, rng, level_dyn, peak=1.8)
        x = (x + rng.normal(0.0, 1e-4, len(x))).astype(np.float32)
        wavfile.write(os.path.join(DATA, "dyn_di.wav"), SR, x)
        print(f"dyn: {len(x) / SR:.1f} s, peak {np.max(np.abs(x)):.3f}")
        return
    x = apply_levels(x, starts, rng)
    x = x + rng.normal(0.0, 1e-4, len(x))          # small noise floor
    x = np.clip(x, -0.9, 0.9)
    x16 = np.round(x * 32767.0).astype(np.int16)
    xf = (x16.astype(np.float32) / 32768.0)
    wavfile.write(os.path.join(DATA, f"{name}_di.wav"), SR, xf)
    if name == "test":
        os.makedirs(TESTSET, exist_ok=True)
        tmpwav = os.path.join(DATA, "test_di_16.wav")
        wavfile.write(tmpwav, SR, x16)
        subprocess.run(["flac", "-s", "-f", "--best", "-o", os.path.join(TESTSET, "test_di.flac"),
                        tmpwav], check=True)
        os.remove(tmpwav)
    print(f"{name}: {len(xf) / SR:.1f} s, peak {np.max(np.abs(xf)):.3f}, "
          f"rms {np.sqrt(np.mean(xf.astype(np.float64) ** 2)):.4f}")


if __name__ == "__main__":
    which = sys.argv[1] if len(sys.argv) > 1 else "all"
    for n in (["train", "test", "dyn"] if which == "all" else [which]):
        make_set(n)

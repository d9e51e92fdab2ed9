#!/usr/bin/python3
"""Synthesises the five factory cabinet impulse responses from a small physical picture of a
guitar speaker in its cabinet, and writes them as mono 24-bit 48 kHz WAV files.

The picture, one stage per physical cause:
  - cone and suspension in the box: a second-order high-pass at the speaker's free-air resonance
    (80-120 Hz), peaked by the box's air spring when the back is closed;
  - open back: the rear wave leaks round the cabinet and arrives later with the opposite sign,
    so the low end cancels (a dipole) and the low mids ripple;
  - cone and panel modes: peaking resonances (low mids for the box, 1.5-4 kHz for cone break-up);
  - cone mass and the voice-coil inductance: a steep low-pass above 4.5-6 kHz;
  - the close microphone: the grille and baffle send a weak second copy a fraction of a
    millisecond later, which combs the top octaves;
  - the floor and the box walls: one late reflection and a short, quiet, damped ring.
Every stage is minimum phase or a weak delayed copy, so the onset sits at the first samples and
the response decays towards the end of the file.

usage: make_cabinet_irs.py [OUTPUT_DIR] [PLOT_DIR]
       (defaults: resources/irs and tools/out, relative to the repository)
"""
import os
import struct
import sys

import numpy as np
from scipy import signal

RATE = 48000
BITS = 24

# Frame counts keep the file sizes of the factory table (header 44 bytes, 3 bytes a frame, the data
# chunk padded to an even length, 36 more bytes for the JUNK chunk).
VOICINGS = {
    # Open-back 2x12 American combo: loose low end, scooped mids, glassy 2.5-4 kHz.
    "TKS_AmericanClassic": dict(
        frames=9602, junk=False, onset=0, seed=11,
        fs=95.0, fs_q=0.9,
        open_back=dict(delay_ms=1.1, gain=0.55, lp_hz=900.0),
        peaks=[(180.0, 1.4, 2.0), (480.0, 1.1, -4.0), (1150.0, 3.0, -1.5),
               (2600.0, 3.5, 5.0), (3700.0, 4.5, 4.0), (4400.0, 6.0, -3.0)],
        lowpass=(5800.0, 4), top_shelf=(7000.0, -6.0),
        mic=dict(delay_ms=0.22, gain=0.22),
        floor=dict(delay_ms=4.6, gain=0.12, lp_hz=3000.0),
        ring=dict(level_db=-38.0, decay_ms=14.0, band=(120.0, 1500.0)),
    ),
    # Closed-back 4x12 for high gain: deep tight thump, scooped low mids, forward upper mids.
    "TKS_AmericanModern": dict(
        frames=9597, junk=True, onset=1, seed=23,
        fs=82.0, fs_q=1.35,
        open_back=None,
        peaks=[(110.0, 1.2, 3.0), (420.0, 1.0, -5.0), (900.0, 2.0, 1.0),
               (2300.0, 3.0, 6.5), (3300.0, 5.0, 3.5), (4100.0, 5.0, 4.0)],
        lowpass=(5400.0, 6), top_shelf=(6500.0, -8.0),
        mic=dict(delay_ms=0.30, gain=0.2),
        floor=dict(delay_ms=5.2, gain=0.08, lp_hz=2500.0),
        ring=dict(level_db=-40.0, decay_ms=18.0, band=(80.0, 700.0)),
    ),
    # Closed-back British 4x12 with low-power speakers: round bass, mid honk, early top roll-off.
    "TKS_BritClassic": dict(
        frames=9600, junk=False, onset=0, seed=37,
        fs=88.0, fs_q=1.2,
        open_back=None,
        peaks=[(120.0, 1.3, 2.5), (380.0, 1.4, -3.0), (1200.0, 1.3, 6.0),
               (2000.0, 3.0, 4.0), (2900.0, 4.0, 5.0), (3800.0, 6.0, -5.0)],
        lowpass=(4700.0, 6), top_shelf=(6000.0, -8.0),
        mic=dict(delay_ms=0.26, gain=0.18),
        floor=dict(delay_ms=5.0, gain=0.09, lp_hz=2500.0),
        ring=dict(level_db=-40.0, decay_ms=16.0, band=(90.0, 900.0)),
    ),
    # Small open-back 1x12 tweed combo: thin low end, warm singing mids, dark top, a boxy ring.
    "TKS_TweedClassic": dict(
        frames=9619, junk=False, onset=0, seed=41,
        fs=115.0, fs_q=0.8,
        open_back=dict(delay_ms=0.8, gain=0.65, lp_hz=1100.0),
        peaks=[(240.0, 2.0, 2.5), (750.0, 1.3, 3.5), (1500.0, 3.0, 3.5),
               (2700.0, 3.5, 3.0), (3500.0, 5.0, -3.5)],
        lowpass=(4500.0, 4), top_shelf=(5500.0, -7.0),
        mic=dict(delay_ms=0.35, gain=0.25),
        floor=dict(delay_ms=3.8, gain=0.15, lp_hz=3500.0),
        ring=dict(level_db=-34.0, decay_ms=22.0, band=(150.0, 1200.0)),
    ),
    # Open-back 2x12 with bright alnico cones: a dip at 1 kHz and chiming peaks up to 4-5 kHz.
    "TKS_VocsClassic": dict(
        frames=9596, junk=False, onset=2, seed=53,
        fs=100.0, fs_q=1.0,
        open_back=dict(delay_ms=1.0, gain=0.5, lp_hz=1000.0),
        peaks=[(200.0, 1.5, 1.5), (1000.0, 1.5, -4.5), (2200.0, 3.0, 5.0),
               (3400.0, 4.0, 6.5), (4600.0, 5.0, 4.0)],
        lowpass=(6200.0, 4), top_shelf=(7500.0, -6.0),
        mic=dict(delay_ms=0.18, gain=0.2),
        floor=dict(delay_ms=4.4, gain=0.11, lp_hz=3500.0),
        ring=dict(level_db=-38.0, decay_ms=15.0, band=(130.0, 1800.0)),
    ),
}


def peaking(f0, q, gain_db):
    """Peaking equaliser biquad (the usual audio-cookbook form); minimum phase."""
    a = 10.0 ** (gain_db / 40.0)
    w0 = 2.0 * np.pi * f0 / RATE
    alpha = np.sin(w0) / (2.0 * q)
    b = [1.0 + alpha * a, -2.0 * np.cos(w0), 1.0 - alpha * a]
    den = [1.0 + alpha / a, -2.0 * np.cos(w0), 1.0 - alpha / a]
    return np.array(b) / den[0], np.array(den) / den[0]


def high_shelf(f0, gain_db):
    a = 10.0 ** (gain_db / 40.0)
    w0 = 2.0 * np.pi * f0 / RATE
    alpha = np.sin(w0) / 2.0 * np.sqrt(2.0)
    cw = np.cos(w0)
    sa = 2.0 * np.sqrt(a) * alpha
    b = [a * ((a + 1) + (a - 1) * cw + sa), -2 * a * ((a - 1) + (a + 1) * cw),
         a * ((a + 1) + (a - 1) * cw - sa)]
    den = [(a + 1) - (a - 1) * cw + sa, 2 * ((a - 1) - (a + 1) * cw), (a + 1) - (a - 1) * cw - sa]
    return np.array(b) / den[0], np.array(den) / den[0]


def resonant_highpass(f0, q):
    w0 = 2.0 * np.pi * f0 / RATE
    alpha = np.sin(w0) / (2.0 * q)
    cw = np.cos(w0)
    b = [(1 + cw) / 2, -(1 + cw), (1 + cw) / 2]
    den = [1 + alpha, -2 * cw, 1 - alpha]
    return np.array(b) / den[0], np.array(den) / den[0]


def delayed(x, delay_samples):
    """x delayed by a fractional number of samples (band-limited, through a padded FFT)."""
    n = len(x)
    size = 1 << int(np.ceil(np.log2(4 * n)))
    spectrum = np.fft.rfft(x, size)
    w = 2.0 * np.pi * np.fft.rfftfreq(size)
    y = np.fft.irfft(spectrum * np.exp(-1j * w * delay_samples), size)[:n]
    return y


def synthesise(v):
    n = v["frames"]
    rng = np.random.default_rng(v["seed"])
    x = np.zeros(n)
    x[0] = 1.0

    # Cone on its suspension in the box; a second, gentle high-pass keeps the sub-bass out.
    x = signal.lfilter(*resonant_highpass(v["fs"], v["fs_q"]), x)
    x = signal.lfilter(*resonant_highpass(0.5 * v["fs"], 0.55), x)

    for f0, q, g in v["peaks"]:
        x = signal.lfilter(*peaking(f0, q, g), x)

    # A paper cone breaks up into many narrow modes; their exact places differ from speaker to
    # speaker, so they are drawn from the voicing's own seed rather than listed.
    for _ in range(v.get("modes", 9)):
        f0 = float(np.exp(rng.uniform(np.log(700.0), np.log(6500.0))))
        x = signal.lfilter(*peaking(f0, rng.uniform(5.0, 12.0), rng.uniform(-4.0, 3.5)), x)

    lp_f, lp_order = v["lowpass"]
    sos = signal.butter(lp_order, lp_f, btype="low", fs=RATE, output="sos")
    x = signal.sosfilt(sos, x)
    x = signal.lfilter(*high_shelf(*v["top_shelf"]), x)

    direct = x.copy()

    ob = v["open_back"]
    if ob is not None:
        sos = signal.butter(2, ob["lp_hz"], btype="low", fs=RATE, output="sos")
        rear = signal.sosfilt(sos, direct)
        x = x - ob["gain"] * delayed(rear, ob["delay_ms"] * 1e-3 * RATE)

    mic = v["mic"]
    x = x + mic["gain"] * delayed(x, mic["delay_ms"] * 1e-3 * RATE)

    fl = v["floor"]
    sos = signal.butter(2, fl["lp_hz"], btype="low", fs=RATE, output="sos")
    x = x + fl["gain"] * delayed(signal.sosfilt(sos, direct), fl["delay_ms"] * 1e-3 * RATE)

    # Box walls and the cabinet's own air: a short noise-like ring that starts after the first
    # millisecond and dies away exponentially.
    ring = v["ring"]
    t = np.arange(n) / RATE
    noise = rng.standard_normal(n)
    sos = signal.butter(2, ring["band"], btype="band", fs=RATE, output="sos")
    noise = signal.sosfilt(sos, noise)
    noise /= np.sqrt(np.mean(noise[: RATE // 100] ** 2))
    attack = 1.0 - np.exp(-np.maximum(t - 0.001, 0.0) / 0.0015)
    envelope = attack * np.exp(-t / (ring["decay_ms"] * 1e-3))
    x = x + np.max(np.abs(direct)) * 10.0 ** (ring["level_db"] / 20.0) * noise * envelope

    # The file ends by fading the (already tiny) tail, so truncation adds no click.
    fade = int(0.02 * RATE)
    x[-fade:] *= 0.5 * (1.0 + np.cos(np.linspace(0.0, np.pi, fade)))

    if v["onset"]:
        x = np.concatenate([np.zeros(v["onset"]), x[: n - v["onset"]]])

    return x / np.max(np.abs(x)) * 10.0 ** (-1.0 / 20.0)


def pcm24(x):
    q = np.clip(np.round(x * (1 << 23)), -(1 << 23), (1 << 23) - 1).astype("<i4")
    return q.view(np.uint8).reshape(-1, 4)[:, :3].tobytes()


def wav_bytes(x, junk):
    data = pcm24(x)
    block_align = BITS // 8
    fmt = struct.pack("<HHIIHH", 1, 1, RATE, RATE * block_align, block_align, BITS)
    chunks = b""
    if junk:
        chunks += b"JUNK" + struct.pack("<I", 28) + bytes(28)
    chunks += b"fmt " + struct.pack("<I", len(fmt)) + fmt
    chunks += b"data" + struct.pack("<I", len(data)) + data
    if len(data) % 2:
        chunks += b"\x00"
    return b"RIFF" + struct.pack("<I", 4 + len(chunks)) + b"WAVE" + chunks


def plot(responses, plot_dir):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    os.makedirs(plot_dir, exist_ok=True)
    size = 1 << 16
    f = np.fft.rfftfreq(size, 1.0 / RATE)
    mask = (f >= 20) & (f <= 20000)

    fig, axes = plt.subplots(len(responses) + 1, 2, figsize=(14, 3.2 * (len(responses) + 1)),
                             gridspec_kw=dict(width_ratios=[2.2, 1]))
    overlay = axes[-1][0]
    for row, (name, x) in enumerate(responses.items()):
        mag = 20 * np.log10(np.abs(np.fft.rfft(x, size)) + 1e-12)
        mag -= np.max(mag[mask])
        # Sixth-octave smoothing, as cabinet responses are usually shown.
        smooth = np.empty_like(mag)
        power = 10 ** (mag / 10)
        cum = np.concatenate([[0.0], np.cumsum(power)])
        df = f[1]
        for i, fc in enumerate(f):
            lo = int(max(fc * 2 ** (-1 / 12) / df, 0))
            hi = int(min(fc * 2 ** (1 / 12) / df, len(f) - 1)) + 1
            hi = max(hi, lo + 1)
            smooth[i] = 10 * np.log10((cum[hi] - cum[lo]) / (hi - lo) + 1e-24)
        ax = axes[row][0]
        ax.semilogx(f[mask], mag[mask], color="0.75", lw=0.6)
        ax.semilogx(f[mask], smooth[mask], color="C0", lw=1.5)
        ax.set_xlim(20, 20000)
        ax.set_ylim(-60, 3)
        ax.grid(True, which="both", alpha=0.3)
        ax.set_title(f"{name}  magnitude (dB, 1/6 oct smoothed)")
        overlay.semilogx(f[mask], smooth[mask], lw=1.2, label=name)

        ax = axes[row][1]
        t_ms = np.arange(len(x)) / RATE * 1000
        env = 20 * np.log10(np.abs(x) + 1e-9)
        ax.plot(t_ms, env, lw=0.4, color="C1")
        ax.set_ylim(-140, 0)
        ax.set_xlim(0, t_ms[-1])
        inset = ax.inset_axes([0.45, 0.45, 0.52, 0.5])
        k = int(0.006 * RATE)
        inset.plot(t_ms[:k], x[:k], lw=0.8)
        inset.set_title("first 6 ms", fontsize=7)
        inset.tick_params(labelsize=6)
        ax.set_title("level |h| (dB) over the file")
        ax.grid(True, alpha=0.3)

    overlay.set_xlim(20, 20000)
    overlay.set_ylim(-60, 3)
    overlay.grid(True, which="both", alpha=0.3)
    overlay.legend(fontsize=8)
    overlay.set_title("all five, smoothed")
    axes[-1][1].axis("off")
    fig.tight_layout()
    out = os.path.join(plot_dir, "cabinet_irs.png")
    fig.savefig(out, dpi=70)
    print("plot:", out)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "resources", "irs")
    plot_dir = sys.argv[2] if len(sys.argv) > 2 else os.path.join(root, "tools", "out")
    os.makedirs(out_dir, exist_ok=True)
    responses = {}
    for name, v in VOICINGS.items():
        x = synthesise(v)
        blob = wav_bytes(x, v["junk"])
        path = os.path.join(out_dir, name + ".wav")
        with open(path, "wb") as f:
            f.write(blob)
        responses[name] = x
        print(f"{path}: {len(x)} frames, {len(blob)} bytes")
    plot(responses, plot_dir)


if __name__ == "__main__":
    main()

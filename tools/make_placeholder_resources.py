#!/usr/bin/python3
"""Writes stand-ins for the embedded data that is still being made: the five factory impulse
responses, the three fonts and the default stage-mode file. Each has its final file name, so the
product's tables are complete; the real files replace these when they exist.

usage: make_placeholder_resources.py [RESOURCES_DIR]   (default: resources/ beside tools/)

Needs Debian's fonts-dejavu-core, fonts-texgyre and python3-fonttools (run with /usr/bin/python3).
"""
import math
import os
import random
import struct
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

SAMPLE_RATE = 48000

# name, frames, one-pole low-pass coefficient (darker cabinets have a larger one), decay in ms,
# and whether a JUNK chunk precedes "fmt " (the WAV reader must skip it).
IMPULSE_RESPONSES = [
    ("TKS_AmericanClassic.wav", 9602, 0.55, 18.0, False),
    ("TKS_AmericanModern.wav", 9600, 0.62, 22.0, True),
    ("TKS_BritClassic.wav", 9600, 0.70, 16.0, False),
    ("TKS_TweedClassic.wav", 9619, 0.66, 26.0, False),
    ("TKS_VocsClassic.wav", 9596, 0.50, 14.0, False),
]

# source file (Debian package), target name, family name given to the copy
FONTS = [
    ("/usr/share/texmf/fonts/opentype/public/tex-gyre/texgyreadventor-regular.otf", "Riviera.otf", "Riviera"),
    ("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "VDS.ttf", "VDS"),
    ("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "fontaudio.ttf", "fontaudio_VARDO"),
]

# Printable ASCII and Latin-1: every text the product shows.
TEXT_CODE_POINTS = list(range(0x20, 0x7F)) + list(range(0xA0, 0x100))


def impulse_response(frames, lowpass, decay_ms, seed):
    """Decaying low-passed noise after a short direct pulse, peak at about -3 dBFS."""
    rng = random.Random(seed)
    decay = math.exp(-1.0 / (decay_ms * SAMPLE_RATE / 1000.0))
    state = 0.0
    envelope = 1.0
    samples = []
    for n in range(frames):
        x = rng.uniform(-1.0, 1.0) * envelope
        if n < 4:
            x += (1.0, 0.6, -0.3, 0.1)[n]
        state = (1.0 - lowpass) * x + lowpass * state
        samples.append(state)
        envelope *= decay
    peak = max(abs(s) for s in samples)
    return [0.7 * s / peak for s in samples]


def wav_24bit_mono(samples, junk):
    data = bytearray()
    for s in samples:
        v = max(-8388608, min(8388607, int(round(s * 8388607.0))))
        data += struct.pack("<i", v)[:3]
    fmt = struct.pack("<HHIIHH", 1, 1, SAMPLE_RATE, SAMPLE_RATE * 3, 3, 24)
    chunks = b""
    if junk:
        chunks += b"JUNK" + struct.pack("<I", 20) + bytes(20)  # 28 bytes with its header
    chunks += b"fmt " + struct.pack("<I", len(fmt)) + fmt
    chunks += b"data" + struct.pack("<I", len(data)) + bytes(data)
    if len(data) % 2:
        chunks += b"\0"
    return b"RIFF" + struct.pack("<I", 4 + len(chunks)) + b"WAVE" + chunks


def rename_family(font, family):
    name = font["name"]
    for record in list(name.names):
        if record.nameID in (1, 4, 16):
            record.string = family
        elif record.nameID == 6:
            record.string = family.replace(" ", "") + "-Regular"
        elif record.nameID in (2, 17):
            record.string = "Regular"
    if "CFF " in font:
        cff = font["CFF "].cff
        cff.fontNames = [family + "-Regular"]
        top = cff.topDictIndex[0]
        top.FamilyName = family
        top.FullName = family
        top.Weight = "Regular"


def make_font(source, target, family):
    options = subset.Options()
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.notdef_outline = True
    options.layout_features = ["kern", "liga"]
    font = TTFont(source, recalcTimestamp=False)
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=TEXT_CODE_POINTS)
    subsetter.subset(font)
    rename_family(font, family)
    font.save(target)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources")
    os.makedirs(os.path.join(root, "irs"), exist_ok=True)
    os.makedirs(os.path.join(root, "fonts"), exist_ok=True)

    for seed, (name, frames, lowpass, decay_ms, junk) in enumerate(IMPULSE_RESPONSES):
        with open(os.path.join(root, "irs", name), "wb") as f:
            f.write(wav_24bit_mono(impulse_response(frames, lowpass, decay_ms, seed + 1), junk))

    for source, target, family in FONTS:
        make_font(source, os.path.join(root, "fonts", target), family)

    with open(os.path.join(root, "StageMode.json"), "w", encoding="utf-8", newline="") as f:
        f.write('{"MIDI": {}, "OSC": {}, "scenes": {}}')


if __name__ == "__main__":
    main()

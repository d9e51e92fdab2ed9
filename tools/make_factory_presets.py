#!/usr/bin/python3
"""Writes the nine factory presets to resources/presets/<name>.xml as preset blocks: the bytes that
JUCE's AudioProcessor::copyXmlToBinary writes ("VC2!", the 32-bit little-endian length of the XML
text, the single-line UTF-8 XML text, a terminating zero that the length leaves out).

Every value is written the way the product itself would save it: snapped to its parameter's 0.01
grid in 32-bit float exactly as JUCE's parameters do, so loading a preset changes no value, and
printed as JUCE prints a double. tools/README.md explains the choices.

With --levels it then plays every written preset through the product (the program
vardo_preset_levels of a built tree) on the committed guitar DI and on the level meter's own
reference playing, and prints how loud each one is, how far it lies from the middle, and the
channel volume that would put it there.

usage: make_factory_presets.py [--levels BUILD_DIR] [PRESETS_DIR]
       (default PRESETS_DIR: resources/presets beside tools/)
"""
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile

VERSION = "1.3.3"

# The 85 parameters in host order: id, minimum, maximum, default (None for a two-state parameter,
# whose default is given as 0 or 1 in the maximum column's place).
SETUP = [
    ("inputGaindB", -20.0, 20.0, 0.0),
    ("outputGaindB", -20.0, 20.0, 0.0),
    ("fxVisible", 0.0, 3.0, 1.0),
    ("isTunerMuted", None, None, 1),
    ("tunerPitch", 432.0, 445.0, 440.0),
]

DYN_MIN = [0, -12, 0, -12, 0, 0, 0, 0, 0, 0]
DYN_MAX = [1, 12, 1, 12, 1, 1, 1, 1, 1, 1]
DYN_RHYTHM = [0.25, -3, 0.25, -3, 0.25, 0.5, 0.2, 0.2, 0.1, 0.1]
DYN_LEAD = [0.75, 1, 0.75, 1, 0.75, 0.8, 0.9, 0.9, 0.5, 0.5]


def preset_layout():
    p = [("isDynControlOn", None, None, 1), ("dynBal", 0.0, 1.0, 0.5), ("dynSmooth", 0.0, 1.0, 0.5)]
    for n in range(10):
        p.append(("isDynOn_%d" % n, None, None, 0))
        p.append(("dynRhytmVal_%d" % n, DYN_MIN[n], DYN_MAX[n], DYN_RHYTHM[n]))
        p.append(("dynLeadVal_%d" % n, DYN_MIN[n], DYN_MAX[n], DYN_LEAD[n]))
    p += [
        ("isLowCutOn", None, None, 0), ("lowCutFreq", 50.0, 150.0, 60.0),
        ("isHighCutOn", None, None, 0), ("highCutFreq", 6000.0, 20000.0, 16000.0),
        ("isGateOn", None, None, 0), ("gateThreshold", -90.0, -40.0, -80.0),
        ("isCompOn", None, None, 0), ("compCompression", 0.0, 1.0, 0.6),
        ("isOverdriveOn", None, None, 0), ("odDrive", 0.0, 1.0, 0.5), ("odTone", 0.0, 1.0, 0.5), ("odLevel", 0.0, 1.0, 0.5),
        ("isAmpOn", None, None, 0), ("ch1orCh2", None, None, 0),
    ]
    for c in ("1", "2"):
        p += [("gain_" + c, 0.0, 1.0, 0.5), ("volume_" + c, -12.0, 12.0, 0.0), ("treble_" + c, -9.0, 9.0, 0.0),
              ("middle_" + c, -9.0, 9.0, 0.0), ("bass_" + c, -9.0, 9.0, 0.0)]
    p += [
        ("isCabOn", None, None, 0),
        ("isChorusOn", None, None, 0), ("isChorusMonoStereo", 0.0, 2.0, 0.0), ("chorusLevel", 0.0, 1.0, 0.8),
        ("chorusRate", 0.0, 1.0, 0.3), ("chorusDepth", 0.0, 1.0, 0.4),
        ("isPhaserOn", None, None, 0), ("isPhaserMonoStereo", 0.0, 2.0, 0.0), ("phaserLevel", 0.0, 1.0, 0.8),
        ("phaserRate", 0.0, 1.0, 0.5), ("phaserDepth", 0.0, 1.0, 0.5),
        ("isDelayOn", None, None, 0), ("isDelaySyncOn", None, None, 1), ("isDelayDigitalAnalog", None, None, 0),
        ("isDelayMonoStereo", None, None, 1), ("isDelaySpillOverOn", None, None, 0),
        ("delayLevel", 0.0, 1.0, 0.2), ("delayFeedback", 0.0, 1.0, 0.25), ("delayTimeDivision", 0.0, 14.0, 8.0),
        ("delayBpm", 40.0, 180.0, 80.0),
        ("isReverbOn", None, None, 0), ("isReverbSpillOverOn", None, None, 0), ("reverbLevel", 0.0, 1.0, 0.25),
    ]
    return p


PRESET_PARAMETERS = preset_layout()
RANGES = {pid: (lo, hi) for pid, lo, hi, _ in SETUP + PRESET_PARAMETERS}
assert len(PRESET_PARAMETERS) == 80 and len(RANGES) == 85

# ---------------------------------------------------------------------------------------------
# JUCE's float arithmetic, step by step in 32 bits (AudioParameterFloat with a 0.01 interval).


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


INTERVAL = f32(0.01)


def snap(v, lo, hi):
    v = f32(lo + f32(INTERVAL * float(math.floor(f32(f32(f32(v - lo) / INTERVAL) + 0.5)))))
    return lo if (v <= lo or hi <= lo) else (hi if v >= hi else v)


def to_normalised(v, lo, hi):
    return min(1.0, max(0.0, f32(f32(v - lo) / f32(hi - lo))))


def from_normalised(p, lo, hi):
    return f32(lo + f32(f32(hi - lo) * min(1.0, max(0.0, p))))


def stored_value(requested, lo, hi):
    """The value a parameter holds after a load of `requested` (what a save writes back)."""
    lo, hi = f32(lo), f32(hi)
    v = f32(requested)
    for _ in range(8):
        again = snap(from_normalised(to_normalised(snap(v, lo, hi), lo, hi), lo, hi), lo, hi)
        if again == v:
            return v
        v = again
    raise ValueError("no stable value for %r" % requested)


def juce_double(x):
    """The text JUCE writes for a double (its serialiseDouble)."""
    def trim(s):
        mantissa, e, exponent = s.partition("e")
        if "." in mantissa:
            mantissa = mantissa.rstrip("0")
            if mantissa.endswith("."):
                mantissa += "0"
        if not e:
            return mantissa
        sign = "-" if exponent.startswith("-") else ""
        digits = exponent.lstrip("+-").lstrip("0")
        return mantissa + ("e" + sign + digits if digits else "")

    a = abs(x)
    if a >= 1.0e6 or a <= 1.0e-5:
        return trim("%.15e" % x)
    if float(int(x)) == x:
        return "%.1f" % x
    if a < 1.0:
        places = 16 if a >= 1e-1 else 17 if a >= 1e-2 else 18 if a >= 1e-3 else 19 if a >= 1e-4 else 20
    elif a < 1.0e3:
        places = 15 if a < 1e1 else 14 if a < 1e2 else 13
    else:
        places = 12 if a < 1e4 else 11 if a < 1e5 else 10
    return trim("%.*f" % (places, x))


def value_text(pid, value):
    lo, hi = RANGES.get(pid, (None, None))
    if lo is None:  # two-state, or a parameter the layout does not know
        return juce_double(f32(float(value)))
    return juce_double(stored_value(value, lo, hi))


# ---------------------------------------------------------------------------------------------
# The presets. NO_VALUE marks a PARAM written without a value attribute (the loader then gives
# the parameter its default).

NO_VALUE = object()

# What every factory preset has unless it says otherwise.
COMMON = {
    "isDynControlOn": NO_VALUE, "dynBal": NO_VALUE, "dynSmooth": NO_VALUE,
    **{"isDynOn_%d" % n: 0 for n in range(10)},
    **{"dynRhytmVal_%d" % n: NO_VALUE for n in range(10)},
    **{"dynLeadVal_%d" % n: NO_VALUE for n in range(10)},
    "isLowCutOn": 1, "lowCutFreq": 60.0, "isHighCutOn": 1, "highCutFreq": 16000.0,
    "isGateOn": 0, "gateThreshold": -80.0,
    "isCompOn": 0, "compCompression": NO_VALUE,
    "isOverdriveOn": 0, "odDrive": 0.5, "odTone": 0.5, "odLevel": 0.5,
    "isAmpOn": 1, "ch1orCh2": 0,
    "gain_1": 0.5, "volume_1": 0.0, "treble_1": 0.0, "middle_1": 0.0, "bass_1": 0.0,
    "gain_2": 0.5, "volume_2": 0.0, "treble_2": 0.0, "middle_2": 0.0, "bass_2": 0.0,
    "isCabOn": 1,
    "isChorusOn": 0, "isChorusMonoStereo": 0.0, "chorusLevel": 0.8, "chorusRate": 0.3, "chorusDepth": 0.4,
    "isPhaserOn": 0, "isPhaserMonoStereo": 0.0, "phaserLevel": 0.8, "phaserRate": 0.5, "phaserDepth": 0.5,
    "isDelayOn": 0, "isDelaySyncOn": 1, "isDelayDigitalAnalog": 0, "isDelayMonoStereo": 1, "isDelaySpillOverOn": 0,
    "delayLevel": 0.2, "delayFeedback": 0.25, "delayTimeDivision": 8.0, "delayBpm": 120.0,
    "isReverbOn": 0, "isReverbSpillOverOn": 0, "reverbLevel": 0.25,
}

# The setup parameters as the factory blocks carry them (a load keeps the current ones). The two
# gains are the -4.47e-7 dB that float rounding left on a 0 dB parameter where the presets were
# saved (-20 + 2000 x 0.01f); they are written as saved, not snapped here.
SETUP_VALUES = {
    "inputGaindB": -4.470348358154297e-07, "outputGaindB": -4.470348358154297e-07,
    "fxVisible": 1.0, "isTunerMuted": 1, "tunerPitch": 440.0,
}

# Two parameters of an earlier room effect that the layout no longer has; loaders ignore them.
ROOM = [("isRoomOn", 0), ("roomLevel", 0.3)]


# The volume of each preset's channel, in dB: its output level, so that the nine play equally loud
# on a guitar (switching slots on stage must not jump in level). The volume comes after the
# amplifier's model and tone stack, so it changes the level and nothing of the sound. Measured with
# --levels; when the amplifier models, the cabinets or a preset's sound change, measure again and
# take the volumes it suggests. In Rhytm_and_Lead the dynamic control moves this volume while it
# plays: both ends of that target move with it (rhythm 2 dB below, lead 1 dB above).
VOLUME = {
    "Default": 7.0,
    "Funky_Clean": 5.0,
    "Jazz_Clean": 7.5,
    "Dynamic_Overdrive": 6.0,
    "Hard_Rock_Rhythm": -2.5,
    "Hard_Rock_Lead": 0.5,
    "Heavy_Crunch": -6.5,
    "Modern_Metal": -7.5,
    "Rhytm_and_Lead": -4.5,
}


def channel(name, ch, gain, bass, middle, treble):
    c = str(ch)
    return {"ch1orCh2": ch - 1, "gain_" + c: gain, "volume_" + c: VOLUME[name],
            "bass_" + c: bass, "middle_" + c: middle, "treble_" + c: treble}


PRESETS = [
    ("Default", "TKS_AmericanClassic.wav", False, {
        **channel("Default", 1, 0.5, 0, 0, 0), "lowCutFreq": 70, "highCutFreq": 10972,
    }),
    ("Funky_Clean", "TKS_TweedClassic.wav", True, {
        **channel("Funky_Clean", 1, 0.3, -0.5, -3, 2), "lowCutFreq": 110, "highCutFreq": 12037,
        "isCompOn": 1,
        "isReverbOn": 1, "reverbLevel": 0.15,
    }),
    ("Jazz_Clean", "TKS_AmericanModern.wav", True, {
        **channel("Jazz_Clean", 1, 0.0, 0, -0.5, -1.5), "lowCutFreq": 120, "highCutFreq": 6000,
        "isReverbOn": 1, "reverbLevel": 0.11,
    }),
    ("Dynamic_Overdrive", "TKS_AmericanClassic.wav", False, {
        **channel("Dynamic_Overdrive", 1, 0.6, -3.5, -2.5, 3), "lowCutFreq": 90, "highCutFreq": 9966,
        "isDelayOn": 1, "delayLevel": 0.36, "delayFeedback": 0.3, "isDelayDigitalAnalog": 1,
        "delayTimeDivision": 7.0, "isDelaySpillOverOn": 1,
        "isReverbOn": 1, "reverbLevel": 0.44, "isReverbSpillOverOn": 1,
    }),
    ("Hard_Rock_Rhythm", "TKS_BritClassic.wav", True, {
        **channel("Hard_Rock_Rhythm", 2, 0.65, -1, 1, 1), "lowCutFreq": 75, "highCutFreq": 8041,
        "isGateOn": 1, "gateThreshold": -80.5,
        "isReverbOn": 1, "reverbLevel": 0.1,
    }),
    ("Hard_Rock_Lead", "TKS_AmericanModern.wav", True, {
        **channel("Hard_Rock_Lead", 2, 0.7, -1.5, 0, -1.5), "lowCutFreq": 84, "highCutFreq": 7968,
        "isGateOn": 1, "gateThreshold": -80.5,
        "isDelayOn": 1, "delayLevel": 0.26, "delayFeedback": 0.25, "delayTimeDivision": 7.0,
        "isDelaySpillOverOn": 1,
        "isReverbOn": 1, "reverbLevel": 0.24, "isReverbSpillOverOn": 1,
    }),
    ("Heavy_Crunch", "TKS_AmericanModern.wav", True, {
        **channel("Heavy_Crunch", 2, 0.75, -1, 1.5, 1.5), "lowCutFreq": 85, "highCutFreq": 8989,
        "isGateOn": 1, "gateThreshold": -85,
        "isOverdriveOn": 1, "odDrive": 0.5, "odTone": 0.7, "odLevel": 1.0,
        "isReverbOn": 1, "reverbLevel": 0.05,
    }),
    ("Modern_Metal", "TKS_AmericanModern.wav", True, {
        **channel("Modern_Metal", 2, 0.85, -1.5, 2, 2.5), "lowCutFreq": 90, "highCutFreq": 9485,
        "isGateOn": 1, "gateThreshold": -85,
        "isOverdriveOn": 1, "odDrive": 0.6, "odTone": 1.0, "odLevel": 1.0,
        "isReverbOn": 1, "reverbLevel": 0.08,
    }),
    ("Rhytm_and_Lead", "TKS_AmericanModern.wav", True, {
        **channel("Rhytm_and_Lead", 2, 0.6, -1.5, 1, 1.5), "lowCutFreq": 84, "highCutFreq": 7968,
        "isGateOn": 1, "gateThreshold": -80,
        "isOverdriveOn": 1, "odDrive": 0.5, "odTone": 0.75, "odLevel": 0.4,
        "isChorusOn": 1, "isChorusMonoStereo": 2.0, "chorusLevel": 0.5, "chorusRate": 0.25, "chorusDepth": 0.35,
        "isDelayOn": 1, "delayLevel": 0.1, "delayFeedback": 0.31, "delayTimeDivision": 7.0,
        "isDelaySpillOverOn": 1,
        "isReverbOn": 1, "reverbLevel": 0.1, "isReverbSpillOverOn": 1,
        "dynBal": 0.3, "dynSmooth": 0.3,
        # Rhythm playing sits lower, drier and without chorus; leads come up with echo and room.
        "isDynOn_2": 1, "dynRhytmVal_2": 0.5, "dynLeadVal_2": 0.7,
        "isDynOn_3": 1, "dynRhytmVal_3": VOLUME["Rhytm_and_Lead"] - 2.0, "dynLeadVal_3": VOLUME["Rhytm_and_Lead"] + 1.0,
        "isDynOn_5": 1, "dynRhytmVal_5": 0.3, "dynLeadVal_5": 0.6,
        "isDynOn_6": 1, "dynRhytmVal_6": 0.0, "dynLeadVal_6": 0.6,
        "isDynOn_8": 1, "dynRhytmVal_8": 0.05, "dynLeadVal_8": 0.35,
        "isDynOn_9": 1, "dynRhytmVal_9": 0.08, "dynLeadVal_9": 0.3,
    }),
]


def preset_xml(ir, room, overrides):
    values = dict(COMMON)
    unknown = set(overrides) - set(values)
    assert not unknown, unknown
    values.update(overrides)

    texts = [(pid, juce_double(f32(SETUP_VALUES[pid]))) for pid, *_ in SETUP]
    texts += [(pid, None if values[pid] is NO_VALUE else value_text(pid, values[pid])) for pid, *_ in PRESET_PARAMETERS]
    if room:
        texts += [(pid, value_text(pid, value)) for pid, value in ROOM]

    parts = ['<?xml version="1.0" encoding="UTF-8"?> <VARDO_STATE cab_IRid="%s" verId="%s">' % (ir, VERSION)]
    for pid, text in texts:
        if text is None:
            parts.append('<PARAM id="%s"/>' % pid)
        else:
            parts.append('<PARAM id="%s" value="%s"/>' % (pid, text))
    parts.append("</VARDO_STATE>")
    return "".join(parts)


def preset_block(xml):
    text = xml.encode("utf-8")
    return b"VC2!" + struct.pack("<I", len(text)) + text + b"\0"


# ---------------------------------------------------------------------------------------------
# Levels: every preset played through the product.

HERE = os.path.dirname(os.path.abspath(__file__))
DI = os.path.join(HERE, "models", "testset", "test_di.flac")
# Volumes are suggested in steps of this many dB.
VOLUME_STEP = 0.5


def measure_levels(build, folder):
    """{preset name: [level per column]} and the column names, from vardo_preset_levels."""
    program = os.path.join(build, "tools", "vardo_preset_levels")
    if not os.access(program, os.X_OK):
        sys.exit("%s is missing: build it (cmake --build %s --target vardo_preset_levels)" % (program, build))
    files = [os.path.join(folder, name + ".xml") for name, *_ in PRESETS]
    with tempfile.TemporaryDirectory() as tmp:
        command = [program]
        if shutil.which("flac"):
            di = os.path.join(tmp, "di.wav")
            subprocess.run(["flac", "--decode", "--silent", "--force", "-o", di, DI], check=True)
            command += ["--input", di]
        else:
            print("flac is missing (tools/install-data-tools.sh): levels on the reference playing only", file=sys.stderr)
        out = subprocess.run(command + files, check=True, stdout=subprocess.PIPE, universal_newlines=True).stdout
    rows = [line.split("\t") for line in out.strip().splitlines()]
    return rows[0][1:], {row[0]: [float(v) for v in row[1:]] for row in rows[1:]}


def print_levels(columns, levels):
    names = [name for name, *_ in PRESETS]
    mean = {n: sum(levels[n]) / len(levels[n]) for n in names}
    middle = (max(mean.values()) + min(mean.values())) / 2

    # The volume each preset needs to sit at a common level, centred so the volumes use the
    # knob's range evenly.
    need = {n: VOLUME[n] - mean[n] for n in names}
    centre = -(max(need.values()) + min(need.values())) / 2
    suggested = {n: VOLUME_STEP * round((need[n] + centre) / VOLUME_STEP) + 0.0 for n in names}

    print("Levels at 48 kHz: RMS of both outputs in dB re full scale (DI: %s)"
          % os.path.relpath(DI, os.path.join(HERE, "..")))
    print()
    print("| Preset | " + " | ".join(columns) + " | mean | from the middle | volume (dB) | suggested volume |")
    print("|---|" + "---:|" * (len(columns) + 4))
    for n in names:
        print("| %s | %s | %.2f | %+.2f | %+.1f | %+.1f |" % (
            n, " | ".join("%.2f" % v for v in levels[n]), mean[n], mean[n] - middle, VOLUME[n], suggested[n]))
    print()
    for i, column in enumerate(columns):
        values = [levels[n][i] for n in names]
        print("spread on the %s: %.2f dB (±%.2f)" % (column, max(values) - min(values), (max(values) - min(values)) / 2))
    low = min(suggested.values()) - (2.0 if "Rhytm_and_Lead" in suggested else 0.0)
    high = max(suggested.values()) + 1.0
    if low < -12.0 or high > 12.0:
        print("the suggested volumes leave the knob's range (-12 to +12 dB)")


def main():
    args = sys.argv[1:]
    build = None
    if args[:1] == ["--levels"]:
        if len(args) < 2:
            sys.exit(__doc__)
        build, args = args[1], args[2:]
    folder = args[0] if args else os.path.join(HERE, "..", "resources", "presets")
    os.makedirs(folder, exist_ok=True)
    for name, ir, room, overrides in PRESETS:
        with open(os.path.join(folder, name + ".xml"), "wb") as f:
            f.write(preset_block(preset_xml(ir, room, overrides)))
    if build is not None:
        print_levels(*measure_levels(build, folder))


if __name__ == "__main__":
    main()

"""The two teacher preamps: guitarix LV2 plug-ins and how the channel gain
knob g (0..1) maps onto their controls."""

SR = 48000
GAINS = [round(0.1 * i, 1) for i in range(11)]
# The rates the amp runs at; the network is stepped once per sample at each
# (above 48 kHz with the delayed-state rule of the amp's LSTM layer).
RATES = {"44k1": 44100, "48k": 48000, "88k2": 88200, "96k": 96000,
         # training only: between the two plain rates (see check_rate_floor.py)
         "46k": 46000}

CHANNELS = {
    1: {
        "uri": "http://guitarix.sourceforge.net/plugins/gx_redeye#chump",
        "controls": lambda g: {"Gain": 0.05 + 0.35 * g, "Tone": 0.5, "Volume": 0.5,
                               "Feedback": 0.0, "Vibe": 0.0, "Intensity": 0.0,
                               "Sinewave": 0.0, "Speed": 5.0},
    },
    2: {
        "uri": "http://guitarix.sourceforge.net/plugins/gxmetal_head#metal_head",
        "controls": lambda g: {"DRIVE": g, "TONE": 0.5, "PREGAIN": 0.0, "GAIN1": 0.0,
                               "HIGHGAIN": 0.0},
    },
}


def gain_tag(g):
    """File tag of a gain value: g00 ... g10 for the tenths, g025 etc. otherwise."""
    if abs(g * 10 - round(g * 10)) < 1e-6:
        return f"g{int(round(g * 10)):02d}"
    return f"g{int(round(g * 100)):03d}"


def level_factor(levels, g):
    """Loudness factor of the teacher at g: the stored factor at a tenth,
    otherwise interpolated between the neighbouring tenths in dB."""
    import math
    f = levels["factors"]
    if gain_tag(g) in f:
        return f[gain_tag(g)]
    lo = math.floor(g * 10) / 10
    hi = lo + 0.1
    a, b = f[gain_tag(lo)], f[gain_tag(round(hi, 1))]
    w = (g - lo) / 0.1
    return math.copysign(math.exp((1 - w) * math.log(abs(a)) + w * math.log(abs(b))), a)

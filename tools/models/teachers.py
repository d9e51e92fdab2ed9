"""The two teacher preamps: guitarix LV2 plug-ins and how the channel gain
knob g (0..1) maps onto their controls."""

SR = 48000
GAINS = [round(0.1 * i, 1) for i in range(11)]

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
    return f"g{int(round(g * 10)):02d}"

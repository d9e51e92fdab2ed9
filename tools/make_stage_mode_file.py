#!/usr/bin/env python3
"""Writes the default stage-mode file that every deliverable carries and installs when the user
has none: the MIDI message and OSC text of each of the 20 stage actions and 64 scenes of six
slots, the first scene filled with six factory presets.

The text is laid out exactly as the processor saves the file (the framework's multi-line JSON:
two spaces per level, '"key": value', CR LF line ends, nothing after the final brace), so an
untouched default file and a saved default file are the same bytes.

usage: make_stage_mode_file.py [OUTPUT]     (default: resources/StageMode.json)
"""
import os
import sys

# Stage actions in their fixed order (index, StageMode.json key).
ACTION_KEYS = [
    "next_scene", "prev_scene", "slot_1", "slot_2", "slot_3", "slot_4", "slot_5", "slot_6",
    "next_slot", "prev_slot", "tuner", "compressor", "overdrive", "amp_ch", "delay", "reverb",
    "chorus", "phaser", "dyn_control", "tap_tempo",
]

# Program changes 1 to 19 in action order; the tap tempo sits on a note, where a foot
# controller's momentary switch usually sends.
DEFAULT_MIDI = ["PC %d" % (i + 1) for i in range(19)] + ["CC ON 64"]

SCENE_COUNT = 64
SLOT_COUNT = 6
FIRST_SCENE_PRESETS = [
    "Funky_Clean", "Dynamic_Overdrive", "Jazz_Clean", "Hard_Rock_Rhythm", "Hard_Rock_Lead",
    "Modern_Metal",
]

EXPECTED_SIZE = 27627
EOL = "\r\n"


def escape(text):
    out = []
    named = {7: "\\a", 8: "\\b", 9: "\\t", 10: "\\n", 12: "\\f", 13: "\\r", 34: '\\"', 92: "\\\\"}
    for ch in text:
        code = ord(ch)
        if code in named:
            out.append(named[code])
        elif 32 <= code < 127:
            out.append(ch)
        else:
            data = ch.encode("utf-16-be")
            for i in range(0, len(data), 2):
                out.append("\\u%04x" % int.from_bytes(data[i:i + 2], "big"))
    return "".join(out)


def write_value(value, indent):
    if isinstance(value, str):
        return '"' + escape(value) + '"'
    # Objects are lists of (key, value) so the member order is explicit.
    lines = ["{"]
    for i, (key, member) in enumerate(value):
        line = " " * (indent + 2) + '"' + escape(key) + '": ' + write_value(member, indent + 2)
        lines.append(line + ("," if i < len(value) - 1 else ""))
    lines.append(" " * indent + "}")
    return EOL.join(lines)


def default_content():
    midi = list(zip(ACTION_KEYS, DEFAULT_MIDI))
    osc = [(key, "/" + key) for key in ACTION_KEYS]
    scenes = []
    for n in range(1, SCENE_COUNT + 1):
        scene = [("name", "SCENE %d" % n)]
        for m in range(1, SLOT_COUNT + 1):
            preset = FIRST_SCENE_PRESETS[m - 1] if n == 1 else ""
            scene.append(("slot_%d_name" % m, "SLOT %d" % m))
            scene.append(("slot_%d_preset" % m, preset))
        scenes.append(("scene_%d" % n, scene))
    return [("MIDI", midi), ("OSC", osc), ("scenes", scenes)]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "resources", "StageMode.json")
    data = write_value(default_content(), 0).encode("ascii")
    if len(data) != EXPECTED_SIZE:
        sys.exit("stage-mode file would be %d bytes, expected %d" % (len(data), EXPECTED_SIZE))
    with open(target, "wb") as f:
        f.write(data)
    print("wrote %s (%d bytes)" % (os.path.normpath(target), len(data)))


if __name__ == "__main__":
    main()

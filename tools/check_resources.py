#!/usr/bin/python3
"""Checks the committed impulse responses and fonts in resources/ against what the product
expects of them (formats, sizes, names, code points). Exits non-zero when anything is off.

Needs Debian's python3-numpy and python3-fonttools (tools/install-font-ir-tools.sh).

usage: check_resources.py [RESOURCES_DIR]     (default: resources)
"""
import os
import struct
import sys
import wave

import numpy as np
from fontTools.ttLib import TTFont

# File name -> byte size, as listed in the factory impulse-response table.
IR_SIZES = {
    "TKS_AmericanClassic.wav": 28850,
    "TKS_AmericanModern.wav": 28872,
    "TKS_BritClassic.wav": 28844,
    "TKS_TweedClassic.wav": 28902,
    "TKS_VocsClassic.wav": 28832,
}
IR_WITH_JUNK = "TKS_AmericanModern.wav"
IR_FRAMES = (9596, 9619)

ICON_FAMILY = "fontaudio_VARDO"
ICON_FIRST = 0xF101
# Short names in code-point order from U+F101; None is the code point that must stay empty.
ICON_NAMES = [
    "comp", "sync", "power", "delay_stereo", "rate", "digital_delay", "prev", "save",
    "delete", "check", "tone", "low_pass", "room_reverb", "delay_mono", "time_fx", "mute",
    "feedback", "dynamic_control", "ir_menu", "treble", "mod_pre", "next", "mod_post", "depth",
    "audio_settings", "volume_alt", "search", "time_division", "open_folder", "bpm", "save_as",
    "export",
    "cab", "copy_to_clipboard", "high_pass", "modulations", "volume", "gain", "threshold",
    "analog_delay",
    "home", "tuner", "manual_book", "ch_2", "od_switch", "ch_1", None, "spillover",
]

# Names that a renamed font must no longer carry (licence terms of the originals).
RESERVED_WORDS = ("Bitstream", "Vera", "Arev", "Tavmjong", "DejaVu", "TeX Gyre", "Adventor")

passed = 0
failed = 0


def check(ok, what):
    global passed, failed
    if ok:
        passed += 1
    else:
        failed += 1
        print("FAIL:", what)


# ------------------------------------------------------------------ impulse responses

def read_chunks(blob):
    """(id, offset of body, declared size) for each chunk after the RIFF/WAVE header."""
    chunks = []
    pos = 12
    while pos + 8 <= len(blob):
        cid, size = struct.unpack_from("<4sI", blob, pos)
        chunks.append((cid.decode("latin-1"), pos + 8, size))
        pos += 8 + size + (size & 1)
    return chunks, pos


def check_ir(path, name):
    blob = open(path, "rb").read()
    check(len(blob) == IR_SIZES[name], "%s: %d bytes, table says %d" % (name, len(blob),
                                                                         IR_SIZES[name]))
    check(blob[:4] == b"RIFF" and blob[8:12] == b"WAVE", name + ": not RIFF/WAVE")
    check(struct.unpack_from("<I", blob, 4)[0] == len(blob) - 8, name + ": RIFF size field")
    chunks, end = read_chunks(blob)
    check(end == len(blob), name + ": chunks do not end at the end of the file")
    ids = [c[0] for c in chunks]
    if name == IR_WITH_JUNK:
        check(ids[:2] == ["JUNK", "fmt "], name + ": expected JUNK then fmt, got %s" % ids)
        check(chunks[0][2] == 28, name + ": JUNK chunk is %d bytes, not 28" % chunks[0][2])
    else:
        check(ids[:1] == ["fmt "], name + ": expected fmt first, got %s" % ids)
    check(ids.count("fmt ") == 1 and ids.count("data") == 1, name + ": chunks %s" % ids)
    fmt = next(c for c in chunks if c[0] == "fmt ")
    tag, channels, rate, byte_rate, align, bits = struct.unpack_from("<HHIIHH", blob, fmt[1])
    check((tag, channels, rate, bits) == (1, 1, 48000, 24),
          name + ": format %s" % ((tag, channels, rate, bits),))
    check(align == 3 and byte_rate == 144000, name + ": block align / byte rate")
    data = next(c for c in chunks if c[0] == "data")
    check(data[2] % 3 == 0, name + ": data size not whole frames")
    frames = data[2] // 3
    check(IR_FRAMES[0] <= frames <= IR_FRAMES[1], name + ": %d frames" % frames)

    raw = np.frombuffer(blob[data[1]:data[1] + data[2]], dtype=np.uint8).reshape(-1, 3)
    ints = (raw[:, 0].astype(np.int32) | (raw[:, 1].astype(np.int32) << 8)
            | (raw[:, 2].astype(np.int32) << 16))
    ints = np.where(ints >= 1 << 23, ints - (1 << 24), ints)
    x = ints / float(1 << 23)

    # A second, independent reader must agree (it skips the JUNK chunk by itself).
    with wave.open(path, "rb") as w:
        check(w.getnchannels() == 1 and w.getframerate() == 48000 and w.getsampwidth() == 3
              and w.getnframes() == frames, name + ": the wave module reads it differently")
        check(w.readframes(frames) == blob[data[1]:data[1] + data[2]],
              name + ": the wave module reads other samples")

    peak = np.max(np.abs(x))
    check(0.5 < peak < 1.0, name + ": peak %.3f (expected a healthy level without clipping)" % peak)
    onset = int(np.argmax(np.abs(x) > 0.05 * peak))
    check(onset <= 4, name + ": onset at sample %d" % onset)
    check(int(np.argmax(np.abs(x))) < 48, name + ": peak later than 1 ms")
    tail = x[-int(0.02 * 48000):]
    tail_db = 10 * np.log10(np.sum(tail ** 2) / np.sum(x ** 2) + 1e-30)
    check(tail_db < -80, name + ": last 20 ms hold %.1f dB of the energy" % tail_db)
    check(abs(x[-1]) < 1e-5, name + ": does not end near zero")

    # A cabinet passes the guitar's mids and rejects deep bass and the top octaves.
    spectrum = np.abs(np.fft.rfft(x, 1 << 15))
    f = np.fft.rfftfreq(1 << 15, 1.0 / 48000)

    def band_db(lo, hi):
        sel = (f >= lo) & (f < hi)
        return 10 * np.log10(np.mean(spectrum[sel] ** 2))

    mids = band_db(200, 4000)
    check(mids - band_db(20, 40) > 20, name + ": not enough low cut below 40 Hz")
    check(mids - band_db(10000, 20000) > 25, name + ": not enough roll-off above 10 kHz")
    return x


def check_irs(root):
    folder = os.path.join(root, "irs")
    present = sorted(n for n in os.listdir(folder) if n.lower().endswith(".wav"))
    check(present == sorted(IR_SIZES), "irs/: files %s" % present)
    responses = {}
    for name in sorted(IR_SIZES):
        path = os.path.join(folder, name)
        if os.path.exists(path):
            responses[name] = check_ir(path, name)
    # Five voicings, five different sounds: no two magnitude responses may be near copies.
    mags = {}
    for name, x in responses.items():
        m = 20 * np.log10(np.abs(np.fft.rfft(x, 1 << 13))[20:1700] + 1e-9)
        mags[name] = m - np.mean(m)
    names = sorted(mags)
    for a in range(len(names)):
        for b in range(a + 1, len(names)):
            rms = np.sqrt(np.mean((mags[names[a]] - mags[names[b]]) ** 2))
            check(rms > 2.0, "%s and %s differ by only %.1f dB rms" % (names[a], names[b], rms))


# ------------------------------------------------------------------ fonts

def name_of(font, name_id):
    rec = font["name"].getName(name_id, 3, 1, 0x409)
    return rec.toUnicode() if rec else None


def check_names(font, label, family):
    check(name_of(font, 1) == family, "%s: family %r" % (label, name_of(font, 1)))
    check(name_of(font, 2) == "Regular", "%s: style %r" % (label, name_of(font, 2)))
    for nid in (16, 17):
        value = name_of(font, nid)
        if value is not None:
            check(value == (family if nid == 16 else "Regular"), "%s: name %d %r" % (label, nid,
                                                                                      value))
    for nid in (1, 3, 4, 6, 16, 18, 21):
        value = name_of(font, nid) or ""
        for word in RESERVED_WORDS:
            check(word.lower() not in value.lower(), "%s: name %d still says %r" % (label, nid,
                                                                                     value))


def check_text_font(path, label, family, cff):
    font = TTFont(path)
    check(("CFF " in font) == cff and ("glyf" in font) != cff,
          "%s: outline format (CFF expected: %s)" % (label, cff))
    check(font.sfntVersion == ("OTTO" if cff else "\x00\x01\x00\x00"), label + ": sfnt version")
    check_names(font, label, family)
    if cff:
        top = font["CFF "].cff.topDictIndex[0]
        check(getattr(top, "FamilyName", None) == family, label + ": CFF family name")
    cmap = font.getBestCmap()
    needed = [c for c in range(0x20, 0x7F)] + [c for c in range(0xC0, 0x100) if c not in (0xD7, 0xF7)]
    missing = [hex(c) for c in needed if c not in cmap]
    check(not missing, "%s: missing %s" % (label, missing[:10]))
    glyphs = font.getGlyphSet()
    from fontTools.pens.boundsPen import BoundsPen
    for ch in "AVRDOavrdo0123456789":
        pen = BoundsPen(glyphs)
        glyphs[cmap[ord(ch)]].draw(pen)
        check(pen.bounds is not None, "%s: %r has no outline" % (label, ch))


def check_icon_font(path):
    from fontTools.pens.areaPen import AreaPen
    from fontTools.pens.boundsPen import BoundsPen

    label = "fontaudio.ttf"
    font = TTFont(path)
    check("glyf" in font and "CFF " not in font, label + ": not a TrueType font")
    check_names(font, label, ICON_FAMILY)
    cmap = font.getBestCmap()
    glyphs = font.getGlyphSet()
    upem = font["head"].unitsPerEm
    expected = {}
    for k, short in enumerate(ICON_NAMES):
        code = ICON_FIRST + k
        if short is None:
            check(code not in cmap, "%s: U+%04X must stay empty" % (label, code))
            continue
        expected[code] = "zelk-%d_%s" % (1000 + k, short)
    check(len(expected) == 47, "icon table has %d entries" % len(expected))
    pua = {c: g for c, g in cmap.items() if 0xE000 <= c <= 0xF8FF}
    check(sorted(pua) == sorted(expected), "%s: private-use code points %s" % (
        label, sorted(set(pua) ^ set(expected))))
    for code, want in sorted(expected.items()):
        got = cmap.get(code)
        check(got == want, "%s: U+%04X is %r, expected %r" % (label, code, got, want))
        if got is None:
            continue
        bounds, area = BoundsPen(glyphs), AreaPen(glyphs)
        glyphs[got].draw(bounds)
        glyphs[got].draw(area)
        check(bounds.bounds is not None and abs(area.value) > 0.01 * upem * upem,
              "%s: %s has no (or almost no) outline" % (label, want))
        if bounds.bounds is not None:
            x0, y0, x1, y1 = bounds.bounds
            check(0 <= x0 and x1 <= glyphs[got].width and y0 >= font["hhea"].descent
                  and y1 <= font["hhea"].ascent, "%s: %s leaves its box %s" % (label, want,
                                                                               bounds.bounds))
    # The post table carries the glyph names the editor's table refers to.
    names = set(font.getGlyphOrder())
    check(all(n in names for n in expected.values()), label + ": glyph names missing")


def main():
    here = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "resources")
    check_irs(root)
    fonts = os.path.join(root, "fonts")
    check_text_font(os.path.join(fonts, "Riviera.otf"), "Riviera.otf", "Riviera", cff=True)
    check_text_font(os.path.join(fonts, "VDS.ttf"), "VDS.ttf", "VDS", cff=False)
    check_icon_font(os.path.join(fonts, "fontaudio.ttf"))
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""Builds the editor's icon font, resources/fonts/fontaudio.ttf (family "fontaudio_VARDO"), from
outlines drawn here in code, and renders every glyph to a labelled sheet for review.

Each icon is drawn on a 100 x 100 design grid (y up) out of stroked centre lines and filled
shapes; fontforge expands the strokes, unites everything and writes a TrueType font. The glyph at
U+F101 + k is named "zelk-" + (1000 + k) + "_" + short name; U+F12F is left empty on purpose
(the editor's glyph table skips it), so spillover sits at U+F130.

usage: make_icon_font.py [OUTPUT.ttf] [SHEET.png]
       (defaults: resources/fonts/fontaudio.ttf and tools/out/icon_sheet.png)
"""
import math
import os
import sys

os.environ.setdefault("SOURCE_DATE_EPOCH", "1718496000")  # reproducible head-table dates

import fontforge  # noqa: E402  (Debian's python3-fontforge)

FAMILY = "fontaudio_VARDO"
FIRST_CODE = 0xF101
EM, ASCENT, DESCENT = 1000, 800, 200
W = 10.0  # default stroke width on the design grid

# Short names in code-point order; None marks the code point that stays empty.
GLYPHS = [
    "comp", "sync", "power", "delay_stereo", "rate", "digital_delay", "prev", "save",
    "delete", "check", "tone", "low_pass", "room_reverb", "delay_mono", "time_fx", "mute",
    "feedback", "dynamic_control", "ir_menu", "treble", "mod_pre", "next", "mod_post", "depth",
    "audio_settings", "volume_alt", "search", "time_division", "open_folder", "bpm", "save_as",
    "export",
    "cab", "copy_to_clipboard", "high_pass", "modulations", "volume", "gain", "threshold",
    "analog_delay",
    "home", "tuner", "manual_book", "ch_2", "od_switch", "ch_1", None, "spillover",
]


def to_font(p):
    """Design grid (0..100 both ways) to font units: 800 units square, centred on the middle of
    ascent + descent so the icon sits in the middle of a text line."""
    return (100.0 + 8.0 * p[0], -100.0 + 8.0 * p[1])


# ---------------------------------------------------------------- paths on the design grid

class Path:
    def __init__(self, start):
        self.ops = [("M", start)]
        self.closed = False
        self.pos = start

    def line(self, p):
        self.ops.append(("L", p))
        self.pos = p
        return self

    def curve(self, c1, c2, p):
        self.ops.append(("C", c1, c2, p))
        self.pos = p
        return self

    def close(self):
        self.closed = True
        return self

    def contour(self):
        c = fontforge.contour()
        c.moveTo(*to_font(self.ops[0][1]))
        for op in self.ops[1:]:
            if op[0] == "L":
                c.lineTo(*to_font(op[1]))
            else:
                c.cubicTo(to_font(op[1]), to_font(op[2]), to_font(op[3]))
        c.closed = self.closed
        return c


def polar(cx, cy, r, deg):
    a = math.radians(deg)
    return (cx + r * math.cos(a), cy + r * math.sin(a))


def arc_to(path, cx, cy, r, a0, a1):
    """Appends an arc (degrees, counter-clockwise when a1 > a0) in cubic pieces of <= 90 deg."""
    n = max(1, int(math.ceil(abs(a1 - a0) / 90.0)))
    step = (a1 - a0) / n
    k = 4.0 / 3.0 * math.tan(math.radians(step) / 4.0)
    for i in range(n):
        s, e = math.radians(a0 + i * step), math.radians(a0 + (i + 1) * step)
        p0 = (cx + r * math.cos(s), cy + r * math.sin(s))
        p3 = (cx + r * math.cos(e), cy + r * math.sin(e))
        c1 = (p0[0] - k * r * math.sin(s), p0[1] + k * r * math.cos(s))
        c2 = (p3[0] + k * r * math.sin(e), p3[1] - k * r * math.cos(e))
        path.curve(c1, c2, p3)
    return path


def arc(cx, cy, r, a0, a1):
    return arc_to(Path(polar(cx, cy, r, a0)), cx, cy, r, a0, a1)


def circle(cx, cy, r):
    return arc(cx, cy, r, 0.0, 360.0).close()


def ellipse(cx, cy, rx, ry, rot=0.0):
    p = circle(0.0, 0.0, 1.0)
    cr, sr = math.cos(math.radians(rot)), math.sin(math.radians(rot))

    def tf(q):
        x, y = q[0] * rx, q[1] * ry
        return (cx + x * cr - y * sr, cy + x * sr + y * cr)

    out = Path(tf(p.ops[0][1]))
    for op in p.ops[1:]:
        out.curve(tf(op[1]), tf(op[2]), tf(op[3]))
    return out.close()


def poly(*pts, closed=False):
    p = Path(pts[0])
    for q in pts[1:]:
        p.line(q)
    if closed:
        p.close()
    return p


def rect(x0, y0, x1, y1):
    return poly((x0, y0), (x1, y0), (x1, y1), (x0, y1), closed=True)


def round_rect(x0, y0, x1, y1, r):
    p = Path((x0 + r, y0))
    p.line((x1 - r, y0))
    arc_to(p, x1 - r, y0 + r, r, -90, 0)
    p.line((x1, y1 - r))
    arc_to(p, x1 - r, y1 - r, r, 0, 90)
    p.line((x0 + r, y1))
    arc_to(p, x0 + r, y1 - r, r, 90, 180)
    p.line((x0, y0 + r))
    arc_to(p, x0 + r, y0 + r, r, 180, 270)
    return p.close()


def func_curve(fx, t0, t1, pieces=24):
    """A smooth curve through t -> (x, y), as Hermite cubic pieces."""
    def deriv(t):
        h = 1e-4 * (t1 - t0)
        a, b = fx(t - h), fx(t + h)
        return ((b[0] - a[0]) / (2 * h), (b[1] - a[1]) / (2 * h))

    dt = (t1 - t0) / pieces
    p = Path(fx(t0))
    for i in range(pieces):
        ta, tb = t0 + i * dt, t0 + (i + 1) * dt
        pa, pb = fx(ta), fx(tb)
        da, db = deriv(ta), deriv(tb)
        p.curve((pa[0] + da[0] * dt / 3, pa[1] + da[1] * dt / 3),
                (pb[0] - db[0] * dt / 3, pb[1] - db[1] * dt / 3), pb)
    return p


def spline(*pts):
    """A smooth curve through the points (Catmull-Rom tangents)."""
    p = Path(pts[0])
    n = len(pts)
    for i in range(n - 1):
        a, b = pts[i], pts[i + 1]
        pa = pts[i - 1] if i > 0 else a
        pb = pts[i + 2] if i + 2 < n else b
        ta = ((b[0] - pa[0]) / 2, (b[1] - pa[1]) / 2) if i > 0 else (b[0] - a[0], b[1] - a[1])
        tb = ((pb[0] - a[0]) / 2, (pb[1] - a[1]) / 2) if i + 2 < n else (b[0] - a[0], b[1] - a[1])
        p.curve((a[0] + ta[0] / 3, a[1] + ta[1] / 3), (b[0] - tb[0] / 3, b[1] - tb[1] / 3), b)
    return p


def arrow_head(tip, direction, size=22.0):
    """Filled triangle whose tip is at `tip`, pointing along `direction`."""
    dx, dy = direction
    n = math.hypot(dx, dy)
    dx, dy = dx / n, dy / n
    bx, by = tip[0] - dx * size, tip[1] - dy * size
    half = size * 0.55
    return poly(tip, (bx - dy * half, by + dx * half), (bx + dy * half, by - dx * half), closed=True)


def sine(x0, x1, y, amp, cycles, phase=0.0, decay=None, grow=None):
    def f(t):
        a = amp
        if decay is not None:
            a *= math.exp(-t * decay)
        if grow is not None:
            a *= grow[0] + (1 - grow[0]) * t
        return (x0 + (x1 - x0) * t, y + a * math.sin(2 * math.pi * cycles * t + phase))

    return func_curve(f, 0.0, 1.0, pieces=max(8, int(cycles * 12)))


# ---------------------------------------------------------------- one icon = strokes + fills

class Icon:
    def __init__(self):
        self.strokes = []  # (path, width, cap)
        self.fills = []
        self.cuts = []

    def s(self, path, width=W, cap="round"):
        self.strokes.append((path, width, cap))
        return self

    def f(self, path):
        self.fills.append(path)
        return self

    def cut(self, path):
        self.cuts.append(path)
        return self


def speaker_body(icon, x0=8):
    icon.f(poly((x0, 37), (x0 + 16, 37), (x0 + 36, 17), (x0 + 36, 83), (x0 + 16, 63), (x0, 63),
                closed=True))


def floppy(icon, x0, y0, s):
    def q(x, y):
        return (x0 + s * x, y0 + s * y)

    icon.s(poly(q(0, 0), q(0, 80), q(62, 80), q(80, 62), q(80, 0), closed=True), 9)
    icon.s(poly(q(18, 80), q(18, 56), q(54, 56), q(54, 80)), 8)
    icon.s(poly(q(16, 0), q(16, 30), q(64, 30), q(64, 0)), 8)


def framed_digit_box(icon):
    icon.s(round_rect(8, 8, 92, 92, 16), 8)


def draw(name):
    i = Icon()
    if name == "comp":
        i.s(poly((8, 50), (92, 50)), 8)
        for x in (32, 68):
            i.s(poly((x, 96), (x, 76)), 9).f(arrow_head((x, 60), (0, -1), 20))
            i.s(poly((x, 4), (x, 24)), 9).f(arrow_head((x, 40), (0, 1), 20))
    elif name == "sync":
        i.s(arc(50, 50, 33, 20, 140), 10).f(arrow_head(polar(50, 50, 33, 165), (-0.6, -0.8), 24))
        i.s(arc(50, 50, 33, 200, 320), 10).f(arrow_head(polar(50, 50, 33, 345), (0.6, 0.8), 24))
    elif name == "power":
        i.s(arc(50, 44, 34, 122, 418), 11)
        i.s(poly((50, 48), (50, 94)), 11)
    elif name in ("delay_mono", "delay_stereo"):
        radii = [10, 8, 6.4, 5, 3.8]
        xs = [13, 36, 56, 73, 87]
        if name == "delay_mono":
            for x, r in zip(xs, radii):
                i.f(circle(x, 50, r))
        else:
            for x, r in zip(xs, radii):
                i.f(circle(x, 70, r))
            for x, r in zip([24, 46, 65, 80, 93], [9, 7.2, 5.7, 4.4, 3.2]):
                i.f(circle(x, 30, r))
    elif name == "rate":
        i.s(sine(8, 92, 60, 24, 2.0), 8)
        i.s(poly((20, 14), (70, 14)), 7).f(arrow_head((90, 14), (1, 0), 20))
    elif name == "digital_delay":
        for k, h in enumerate([82, 60, 42, 28, 17]):
            x = 8 + k * 18
            i.f(rect(x, 9, x + 11, 9 + h))
    elif name == "prev":
        i.s(poly((64, 88), (28, 50), (64, 12)), 13)
    elif name == "next":
        i.s(poly((36, 88), (72, 50), (36, 12)), 13)
    elif name == "save":
        floppy(i, 10, 10, 1.0)
    elif name == "save_as":
        floppy(i, 6, 6, 0.8)
        i.s(poly((82, 66), (82, 98)), 9).s(poly((66, 82), (98, 82)), 9)
    elif name == "delete":
        i.s(poly((18, 18), (82, 82)), 13).s(poly((18, 82), (82, 18)), 13)
    elif name == "check":
        i.s(poly((12, 50), (38, 22), (88, 80)), 13)
    elif name == "tone":
        i.s(circle(50, 44, 28), 9)
        i.s(poly(polar(50, 44, 8, 125), polar(50, 44, 22, 125)), 9)
        for a in (225, 157.5, 90, 22.5, -45):
            i.f(circle(*polar(50, 44, 44, a), 4.2))
    elif name == "low_pass":
        i.s(spline((6, 60), (44, 60), (60, 70), (72, 44), (88, 10)), 9)
    elif name == "high_pass":
        i.s(spline((94, 60), (56, 60), (40, 70), (28, 44), (12, 10)), 9)
    elif name == "treble":
        i.s(spline((6, 30), (36, 30), (50, 50), (64, 70), (94, 70)), 9)
        i.s(poly((6, 12), (94, 12)), 5)
    elif name == "room_reverb":
        i.s(round_rect(8, 8, 92, 92, 6), 8)
        for r in (20, 38, 56):
            i.s(arc(22, 22, r, 0, 90), 7)
    elif name == "time_fx":
        i.s(circle(50, 50, 38), 9)
        i.s(poly((50, 76), (50, 50), (68, 40)), 9)
    elif name == "mute":
        speaker_body(i)
        i.s(poly((62, 34), (90, 66)), 9).s(poly((62, 66), (90, 34)), 9)
    elif name == "volume":
        speaker_body(i)
        i.s(arc(46, 50, 20, -45, 45), 8).s(arc(46, 50, 36, -45, 45), 8)
    elif name == "feedback":
        p = poly((8, 70), (66, 70))
        arc_to(p, 66, 46, 24, 90, -90)
        p.line((34, 22))
        i.s(p, 10).f(arrow_head((12, 22), (-1, 0), 24))
    elif name == "dynamic_control":
        for k, h in enumerate([8, 14, 20, 28, 36, 44]):
            x = 10 + k * 16
            i.s(poly((x, 50 - h), (x, 50 + h)), 9)
    elif name == "ir_menu":
        for y in (22, 50, 78):
            i.s(poly((14, y), (86, y)), 10)
    elif name in ("mod_pre", "mod_post"):
        if name == "mod_pre":
            i.s(sine(6, 42, 50, 16, 1.0), 8).s(round_rect(56, 24, 94, 76, 8), 8)
        else:
            i.s(round_rect(6, 24, 44, 76, 8), 8).s(sine(58, 94, 50, 16, 1.0), 8)
    elif name == "depth":
        i.s(sine(6, 66, 50, 30, 1.5), 8)
        i.s(poly((86, 30), (86, 70)), 7)
        i.f(arrow_head((86, 94), (0, 1), 20)).f(arrow_head((86, 6), (0, -1), 20))
    elif name == "audio_settings":
        i.f(circle(50, 50, 31))
        for k in range(8):
            a = k * 45.0
            c, s_ = math.cos(math.radians(a)), math.sin(math.radians(a))
            half = 8.0

            def q(r, t):
                return (50 + r * c - t * s_, 50 + r * s_ + t * c)

            i.f(poly(q(24, -half), q(45, -half * 0.8), q(45, half * 0.8), q(24, half), closed=True))
        i.cut(circle(50, 50, 13))
    elif name == "volume_alt":
        i.f(poly((8, 20), (92, 20), (92, 82), closed=True))
    elif name == "search":
        i.s(circle(41, 59, 27), 11).s(poly((61, 39), (88, 12)), 15)
    elif name == "time_division":
        i.f(ellipse(24, 20, 13, 9.5, 22)).f(ellipse(70, 26, 13, 9.5, 22))
        i.s(poly((35.5, 24), (35.5, 80)), 7, "butt").s(poly((81.5, 30), (81.5, 86)), 7, "butt")
        i.f(poly((32, 74), (85, 80), (85, 94), (32, 88), closed=True))
    elif name == "open_folder":
        i.s(poly((80, 54), (80, 70), (44, 70), (36, 82), (8, 82), (8, 20)), 8)
        i.s(poly((8, 20), (24, 54), (94, 54), (78, 20), closed=True), 8)
    elif name == "bpm":
        i.s(poly((26, 8), (40, 92), (60, 92), (74, 8), closed=True), 8)
        i.s(poly((50, 22), (74, 80)), 8).f(circle(64, 56, 7))
        i.s(poly((26, 8), (74, 8)), 8)
    elif name == "export":
        i.s(poly((12, 52), (12, 10), (88, 10), (88, 52)), 9)
        i.s(poly((50, 26), (50, 76)), 9).f(arrow_head((50, 96), (0, 1), 26))
    elif name == "cab":
        i.s(round_rect(8, 10, 92, 90, 8), 8)
        i.s(circle(50, 50, 27), 8).f(circle(50, 50, 9))
    elif name == "copy_to_clipboard":
        i.s(round_rect(16, 6, 84, 88, 6), 8)
        i.f(round_rect(34, 80, 66, 96, 4))
        for y, x1 in ((62, 70), (44, 70), (26, 56)):
            i.s(poly((30, y), (x1, y)), 7)
    elif name == "modulations":
        i.s(sine(6, 94, 50, 26, 1.5), 8).s(sine(6, 94, 50, 26, 1.5, phase=math.pi), 8)
    elif name == "gain":
        i.s(poly((24, 14), (24, 86), (84, 50), closed=True), 9)
        i.s(poly((4, 50), (24, 50)), 8).s(poly((84, 50), (98, 50)), 8)
    elif name == "threshold":
        for k, h in enumerate([26, 44, 56, 36, 50, 20]):
            x = 12 + k * 15.2
            i.s(poly((x, 8), (x, 8 + h)), 8)
        for x0 in (4, 30, 56, 82):
            i.s(poly((x0, 82), (x0 + 14, 82)), 8, "butt")
    elif name == "analog_delay":
        i.s(sine(6, 94, 50, 40, 3.0, decay=2.2), 8)
    elif name == "home":
        i.s(poly((8, 48), (50, 90), (92, 48)), 10)
        i.s(poly((22, 60), (22, 10), (78, 10), (78, 60)), 10)
        i.s(poly((42, 10), (42, 36), (58, 36), (58, 10)), 8)
    elif name == "tuner":
        p = poly((32, 94), (32, 56))
        arc_to(p, 50, 56, 18, 180, 360)
        p.line((68, 94))
        i.s(p, 10).s(poly((50, 38), (50, 6)), 11)
    elif name == "manual_book":
        i.s(poly((50, 80), (10, 88), (10, 26), (50, 18), (90, 26), (90, 88), (50, 80)), 8)
        i.s(poly((50, 22), (50, 78)), 8)
        for y in (62, 46):
            i.s(poly((20, y + 4), (40, y)), 5).s(poly((60, y), (80, y + 4)), 5)
    elif name == "ch_1":
        framed_digit_box(i)
        i.s(poly((38, 66), (54, 76), (54, 24)), 10)
        i.s(poly((38, 24), (68, 24)), 10)
    elif name == "ch_2":
        framed_digit_box(i)
        p = Path(polar(50, 60, 15, 165))
        arc_to(p, 50, 60, 15, 165, -35)
        p.line((34, 25)).line((67, 25))
        i.s(p, 10)
    elif name == "od_switch":
        i.s(round_rect(18, 6, 82, 94, 8), 8)
        i.f(circle(50, 30, 10))
        i.s(circle(35, 73, 7), 6).s(circle(65, 73, 7), 6)
    elif name == "spillover":
        for y0 in (4, 80):
            i.s(poly((34, y0), (34, y0 + 16)), 7, "butt")
        def tail(t):
            x = 4 + 92 * t
            a = 28.0 if x <= 34 else 28.0 * math.exp(-1.8 * (x - 34) / 62)
            return (x, 50 + a * math.sin(2 * math.pi * (x - 4) / 30))

        i.s(func_curve(tail, 0.0, 1.0, pieces=48), 8)
    else:
        raise ValueError(name)
    return i


def build_glyph(font, code, glyph_name, icon):
    g = font.createChar(code, glyph_name)
    g.clear()
    out = fontforge.layer()
    for path, width, cap in icon.strokes:
        layer = fontforge.layer()
        layer += path.contour()
        layer.stroke("circular", width * 8.0, cap=cap, join="round")
        for c in layer:
            out += c
    for path in icon.fills:
        c = path.contour()
        # Same winding as the stroked outlines, or the union would treat a fill as a hole.
        if not c.isClockwise():
            c.reverseDirection()
        out += c
    g.foreground = out
    g.round()
    g.removeOverlap()
    # Holes are cut after the union: a counter-clockwise contour inside the filled area.
    if icon.cuts:
        layer = g.foreground
        for path in icon.cuts:
            c = path.contour()
            if c.isClockwise():
                c.reverseDirection()
            layer += c
        g.foreground = layer
    g.correctDirection()
    g.addExtrema()
    g.simplify(0.5)
    g.round()
    g.width = EM
    # Open, self-intersecting or wrongly wound contours render differently from one rasteriser
    # to the next, so they stop the build.
    if g.validate(True) & (0x2 | 0x4 | 0x8):
        raise RuntimeError("%s: outline fails validation (0x%x)" % (glyph_name, g.validate(True)))
    xmin, ymin, xmax, ymax = g.boundingBox()
    if xmin < 40 or xmax > 960 or ymin < -160 or ymax > 760:
        raise RuntimeError("%s: outline leaves the icon box %s" % (glyph_name, g.boundingBox()))
    return g


def make_font(out_path):
    font = fontforge.font()
    font.encoding = "UnicodeFull"
    font.em = EM
    font.ascent, font.descent = ASCENT, DESCENT
    font.familyname = FAMILY
    font.fontname = FAMILY + "-Regular"
    font.fullname = FAMILY + " Regular"
    font.weight = "Regular"
    font.version = "1.0"
    font.copyright = "Icons drawn for VARDO."
    for attr in ("os2_typoascent", "os2_winascent", "hhea_ascent"):
        setattr(font, attr, ASCENT)
    for attr in ("os2_typodescent", "hhea_descent"):
        setattr(font, attr, -DESCENT)
    font.os2_windescent = DESCENT
    for attr in ("os2_typoascent_add", "os2_typodescent_add", "os2_winascent_add",
                 "os2_windescent_add", "hhea_ascent_add", "hhea_descent_add"):
        setattr(font, attr, False)
    font.os2_typolinegap = 0
    font.hhea_linegap = 0
    font.appendSFNTName("English (US)", "SubFamily", "Regular")
    font.appendSFNTName("English (US)", "UniqueID", FAMILY + " Regular 1.0")

    notdef = font.createChar(-1, ".notdef")
    notdef.width = EM
    space = font.createChar(0x20, "space")
    space.width = EM

    glyphs = []
    for k, short in enumerate(GLYPHS):
        if short is None:
            continue
        code = FIRST_CODE + k
        name = "zelk-%d_%s" % (1000 + k, short)
        build_glyph(font, code, name, draw(short))
        glyphs.append((code, name, short))

    font.generate(out_path, flags=("opentype", "no-FFTM-table", "omit-instructions"))
    font.close()
    return glyphs


def render_sheet(ttf_path, glyphs, sheet_path):
    from PIL import Image, ImageDraw, ImageFont

    cols, cell = 8, 150
    rows = (len(glyphs) + cols - 1) // cols
    img = Image.new("RGB", (cols * cell, rows * cell), (23, 23, 23))
    d = ImageDraw.Draw(img)
    big = ImageFont.truetype(ttf_path, 86)
    small = ImageFont.truetype(ttf_path, 18)
    label = ImageFont.truetype("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 12)
    for n, (code, _, short) in enumerate(glyphs):
        x, y = (n % cols) * cell, (n // cols) * cell
        d.rectangle([x + 2, y + 2, x + cell - 3, y + cell - 3], outline=(60, 60, 62))
        ch = chr(code)
        d.text((x + cell / 2, y + 62), ch, font=big, fill=(235, 235, 235), anchor="mm")
        d.text((x + cell - 16, y + 18), ch, font=small, fill=(224, 122, 95), anchor="mm")
        d.text((x + cell / 2, y + cell - 16), "%s  %X" % (short, code), font=label,
               fill=(136, 136, 136), anchor="mm")
    os.makedirs(os.path.dirname(sheet_path), exist_ok=True)
    img.save(sheet_path)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "resources", "fonts",
                                                              "fontaudio.ttf")
    sheet = sys.argv[2] if len(sys.argv) > 2 else os.path.join(root, "tools", "out",
                                                                "icon_sheet.png")
    os.makedirs(os.path.dirname(out), exist_ok=True)
    glyphs = make_font(out)
    render_sheet(out, glyphs, sheet)
    print("%s: %d icons, %d bytes; sheet %s" % (out, len(glyphs), os.path.getsize(out), sheet))


if __name__ == "__main__":
    main()

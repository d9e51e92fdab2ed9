#!/usr/bin/python3
"""Makes the two text fonts of the editor from Debian's font packages:

  resources/fonts/Riviera.otf  TeX Gyre Adventor Regular (fonts-texgyre, GUST Font License),
                               reduced to Latin characters, family renamed "Riviera";
  resources/fonts/VDS.ttf      DejaVu Sans (fonts-dejavu-core, Bitstream Vera licence with the
                               DejaVu changes in the public domain), reduced to Latin
                               characters and renamed "VDS", style "Regular".

Both licences allow modified copies to be distributed only under a new name and with the
original copyright notices, so the notices stay in the name table and a description of the
change is added. fontTools does the subsetting (it keeps the composite glyphs and layout features
consistent), fontforge the renaming and the final file; an old-style 'kern' table is written as
well because FreeType only reports kerning from that table.

usage: make_text_fonts.py [OUTPUT_DIR]     (default: resources/fonts)
"""
import os
import sys
import tempfile

os.environ.setdefault("SOURCE_DATE_EPOCH", "1718496000")  # reproducible head-table dates

import fontforge  # noqa: E402  (Debian's python3-fontforge)
from fontTools import subset  # noqa: E402  (Debian's python3-fonttools)

ADVENTOR = "/usr/share/texmf/fonts/opentype/public/tex-gyre/texgyreadventor-regular.otf"
GUST_LICENSE = "/usr/share/texmf/doc/fonts/tex-gyre/GUST-FONT-LICENSE.txt"
DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"

# Latin letters with their accents, punctuation, currency and the symbols a settings page uses.
LATIN_TEXT = [
    (0x0020, 0x007E),  # Basic Latin
    (0x00A0, 0x00FF),  # Latin-1 Supplement
    (0x0100, 0x017F),  # Latin Extended-A
    (0x0180, 0x024F),  # Latin Extended-B
    (0x02B0, 0x02FF),  # spacing modifier letters
    (0x0300, 0x036F),  # combining accents
    (0x1E00, 0x1EFF),  # Latin Extended Additional
    (0x2000, 0x206F),  # general punctuation
    (0x2070, 0x209F),  # superscripts and subscripts
    (0x20A0, 0x20CF),  # currency
    (0x2100, 0x214F),  # letterlike symbols
    (0x2150, 0x218F),  # number forms
    (0x2190, 0x21FF),  # arrows
    (0x2212, 0x2212), (0x2215, 0x2215), (0x221E, 0x221E), (0x2248, 0x2248),
    (0x2260, 0x2260), (0x2264, 0x2265),  # minus, slash, infinity, approx, not equal, <= >=
    (0x25A0, 0x25A1), (0x25B2, 0x25B2), (0x25B6, 0x25B6), (0x25BC, 0x25BC), (0x25C0, 0x25C0),
    (0x25CB, 0x25CF),  # squares, triangles and circles
    (0x2713, 0x2713), (0xFFFD, 0xFFFD),  # check mark, replacement character
]

# The label font only shows product and channel names: Western European Latin is enough.
LATIN_LABEL = [(0x0020, 0x007E), (0x00A0, 0x017F), (0x2010, 0x2026), (0x20AC, 0x20AC)]


def codepoints(ranges):
    return [c for lo, hi in ranges for c in range(lo, hi + 1)]


def subset_font(src, dst, ranges):
    options = subset.Options()
    options.layout_features = ["kern", "liga", "clig", "ccmp", "locl", "mark", "mkmk", "calt",
                               "case", "frac", "lnum", "tnum", "pnum"]
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.notdef_outline = True
    options.glyph_names = True
    options.legacy_kern = True
    options.drop_tables += ["FFTM", "MATH"]
    font = subset.load_font(src, options)
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=codepoints(ranges))
    subsetter.subset(font)
    subset.save_font(font, dst, options)


def rename(font, family, postscript, version_note, description):
    font.familyname = family
    font.fontname = postscript
    font.fullname = family + " Regular"
    font.weight = "Regular"
    # Only the notices and the new names stay: every other name entry would carry the old name.
    keep = {"Copyright", "Trademark", "Manufacturer", "Designer", "Vendor URL", "Designer URL",
            "License", "License URL"}
    names = [n for n in font.sfnt_names if n[1] in keep]
    font.sfnt_names = tuple(names)
    lang = "English (US)"
    font.appendSFNTName(lang, "Family", family)
    font.appendSFNTName(lang, "SubFamily", "Regular")
    font.appendSFNTName(lang, "Fullname", family + " Regular")
    font.appendSFNTName(lang, "PostScriptName", postscript)
    font.appendSFNTName(lang, "UniqueID", "%s Regular; %s" % (family, version_note))
    font.appendSFNTName(lang, "Version", "Version " + version_note)
    font.appendSFNTName(lang, "Preferred Family", family)
    font.appendSFNTName(lang, "Preferred Styles", "Regular")
    font.appendSFNTName(lang, "Descriptor", description)
    font.os2_weight = 400


def make(src, dst, ranges, family, postscript, version_note, description):
    with tempfile.TemporaryDirectory() as tmp:
        part = os.path.join(tmp, "subset" + os.path.splitext(dst)[1])
        subset_font(src, part, ranges)
        font = fontforge.open(part)
        rename(font, family, postscript, version_note, description)
        font.generate(dst, flags=("opentype", "old-kern", "winkern", "no-FFTM-table"))
        font.close()
    print("%s: %d bytes" % (dst, os.path.getsize(dst)))


def write_licences(out_dir):
    """The licence texts travel with the modified fonts, as both licences ask."""
    from fontTools.ttLib import TTFont

    with open(GUST_LICENSE, encoding="utf-8") as f:
        gust = f.read()
    with open(os.path.join(out_dir, "LICENSE-Riviera.txt"), "w", encoding="utf-8") as f:
        f.write("Riviera.otf is a modified version of TeX Gyre Adventor Regular 2.501\n"
                "(Copyright 2007-2018 for TeX Gyre extensions by B. Jackowski, J.M. Nowacki,\n"
                "et al., on behalf of TeX USERS GROUPS). Changes: only Western Latin characters\n"
                "are kept, and the font is renamed Riviera. The unmodified font is in Debian's\n"
                "fonts-texgyre package and at the GUST e-foundry (TeX Gyre project).\n"
                "It is distributed under the GUST Font License, reproduced below.\n\n")
        f.write(gust)
    dejavu = TTFont(DEJAVU)["name"].getName(13, 3, 1, 0x409).toUnicode()
    with open(os.path.join(out_dir, "LICENSE-VDS.txt"), "w", encoding="utf-8") as f:
        f.write("VDS.ttf is a modified version of DejaVu Sans 2.37 (Book). Changes: only Latin\n"
                "characters, punctuation and common symbols are kept, and the font is renamed\n"
                "VDS (style Regular). The unmodified font is in Debian's fonts-dejavu-core\n"
                "package. Its licence, as carried in the original font, follows.\n\n")
        f.write(dejavu.replace("\r\n", "\n").rstrip() + "\n")


def render_sample(out_dir, sample_path):
    from PIL import Image, ImageDraw, ImageFont

    img = Image.new("RGB", (1100, 420), (49, 49, 50))
    d = ImageDraw.Draw(img)
    label = ImageFont.truetype(os.path.join(out_dir, "Riviera.otf"), 72)
    label_small = ImageFont.truetype(os.path.join(out_dir, "Riviera.otf"), 26)
    text = ImageFont.truetype(os.path.join(out_dir, "VDS.ttf"), 18)
    text_big = ImageFont.truetype(os.path.join(out_dir, "VDS.ttf"), 30)
    d.text((30, 20), "VARDO", font=label, fill=(235, 235, 235))
    d.text((330, 40), "CH 1   CH 2   AVAST Tone", font=label_small, fill=(114, 162, 118))
    d.text((30, 130), "Riviera: ÀÉÎÕÜ çñß àéîõü fi fl 0123456789 & ? ! €", font=label_small,
           fill=(224, 122, 95))
    d.text((30, 190), "VDS Regular: Hard_Rock_Lead.xml  -4.5 dB  120 BPM  73 %", font=text_big,
           fill=(235, 235, 235))
    d.text((30, 245), "The quick brown fox jumps over the lazy dog. ÆØÅ æøå Łódź Škoda Đ ő ű "
           "ẞ ſ ‘quotes’ “double” – — … • → ← ↑ ↓ ± × ÷ ≤ ≥ ≠ ∞ ° µ ½ ¼ © ® ™ ✓",
           font=text, fill=(235, 235, 235))
    d.text((30, 290), "AV To Wa Ty LT kerning: AVAVAV  ToToTo  WaWaWa", font=text_big,
           fill=(136, 136, 136))
    d.text((30, 350), "0.0 dB  | 12:30 | 1/8. | 1/4T | 440 Hz | CH1 GAIN  OD LEVEL  REV LEVEL",
           font=text, fill=(194, 135, 232))
    os.makedirs(os.path.dirname(sample_path), exist_ok=True)
    img.save(sample_path)
    print("sample:", sample_path)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "resources", "fonts")
    sample = os.path.join(root, "tools", "out", "text_fonts.png")
    os.makedirs(out_dir, exist_ok=True)
    make(ADVENTOR, os.path.join(out_dir, "Riviera.otf"), LATIN_LABEL,
         "Riviera", "Riviera-Regular", "2.501-riviera1",
         "Riviera is a modified version of TeX Gyre Adventor Regular 2.501 by B. Jackowski and "
         "J.M. Nowacki (GUST e-foundry): reduced to Western Latin characters and renamed. "
         "Distributed under the GUST Font License (LaTeX Project Public License 1.3c); the "
         "unmodified font is in Debian's fonts-texgyre package and at the GUST e-foundry.")
    make(DEJAVU, os.path.join(out_dir, "VDS.ttf"), LATIN_TEXT,
         "VDS", "VDS-Regular", "2.37-vds1",
         "VDS is a modified version of DejaVu Sans 2.37 (Book): reduced to Latin characters, "
         "punctuation and common symbols, and renamed. Bitstream Vera and Arev licences; "
         "DejaVu changes are in the public domain.")
    write_licences(out_dir)
    render_sample(out_dir, sample)


if __name__ == "__main__":
    main()

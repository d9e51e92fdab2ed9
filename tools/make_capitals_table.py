#!/usr/bin/python3
"""Writes editor/ZeCapitalsTable.h, the table behind ZeCapitals: every character that has a
capital form in Unicode's case mapping, taken from Python's own copy of the Unicode data
(str.upper, which applies the full, language-independent mapping, so "ß" becomes "SS").

Usage: /usr/bin/python3 tools/make_capitals_table.py [OUTPUT]   (default editor/ZeCapitalsTable.h)

The one-to-one mappings are stored as runs: code points first, first + stride, ... up to last,
each mapped by adding the same delta. Latin Extended-A and most other blocks alternate capital
and small letters, hence stride 2. The few characters whose capital form is more than one code
point are listed on their own. Before writing, the script decodes its own table for every code
point and compares it with str.upper, so a wrong table is never written.
"""

import pathlib
import sys
import unicodedata

MAX_CODE_POINT = 0x10FFFF


def is_scalar(cp):
    return not 0xD800 <= cp <= 0xDFFF


def mappings():
    single, multiple = {}, {}
    for cp in range(MAX_CODE_POINT + 1):
        if not is_scalar(cp):
            continue
        upper = chr(cp).upper()
        if upper == chr(cp):
            continue
        if len(upper) == 1:
            single[cp] = ord(upper)
        else:
            multiple[cp] = [ord(c) for c in upper]
    return single, multiple


def runs_of(single):
    """Greedy runs over the mapped code points in order: a run grows while the next mapped code
    point is one stride further on and moves by the same delta. Runs never interleave, since a
    stride-2 run only grows when the code point it steps over maps to nothing."""
    runs = []
    for cp in sorted(single):
        delta = single[cp] - cp
        if runs:
            first, last, run_delta, stride = runs[-1]
            gap = cp - last
            if run_delta == delta and ((first == last and gap in (1, 2)) or gap == stride):
                runs[-1] = (first, cp, delta, gap if first == last else stride)
                continue
        runs.append((cp, cp, delta, 1))
    return runs


def check(runs, multiple, single):
    decoded = {}
    for first, last, delta, stride in runs:
        for cp in range(first, last + 1, stride):
            decoded[cp] = cp + delta
    if decoded != single:
        wrong = min(set(decoded.items()) ^ set(single.items()))
        sys.exit("table is wrong at U+%04X" % wrong[0])
    if set(decoded) & set(multiple):
        sys.exit("a character both in a run and expanded")
    for (_, last, _, _), (first, _, _, _) in zip(runs, runs[1:]):
        if first <= last:
            sys.exit("runs overlap at U+%04X" % first)
    if any(len(v) > 3 for v in multiple.values()):
        sys.exit("a capital form longer than three code points")


def render(runs, multiple):
    out = []
    out.append("// Made by tools/make_capitals_table.py from Unicode %s; do not edit by hand."
               % unicodedata.unidata_version)
    out.append("// Read by editor/ZeCapitals.cpp only.")
    out.append("")
    out.append("#pragma once")
    out.append("")
    out.append("#include <cstdint>")
    out.append("")
    out.append("namespace ZeCapitalsTable")
    out.append("{")
    out.append("// Code points first, first + stride, ... last become code point + delta. Sorted, disjoint.")
    out.append("struct Run")
    out.append("{")
    out.append("    char32_t first;")
    out.append("    char32_t last;")
    out.append("    int32_t delta;")
    out.append("    uint8_t stride;")
    out.append("};")
    out.append("")
    out.append("inline constexpr Run runs[] = {")
    for first, last, delta, stride in runs:
        out.append("    { 0x%04X, 0x%04X, %d, %d }," % (first, last, delta, stride))
    out.append("};")
    out.append("")
    out.append("// Characters whose capital form is two or three code points (unused places are 0). Sorted.")
    out.append("struct Expansion")
    out.append("{")
    out.append("    char32_t from;")
    out.append("    char32_t to[3];")
    out.append("};")
    out.append("")
    out.append("inline constexpr Expansion expansions[] = {")
    for cp in sorted(multiple):
        to = multiple[cp] + [0] * (3 - len(multiple[cp]))
        out.append("    { 0x%04X, { 0x%04X, 0x%04X, 0x%04X } }, // %s" % (cp, *to, unicodedata.name(chr(cp))))
    out.append("};")
    out.append("} // namespace ZeCapitalsTable")
    return "\n".join(out) + "\n"


def main():
    root = pathlib.Path(__file__).resolve().parent.parent
    target = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else root / "editor" / "ZeCapitalsTable.h"
    single, multiple = mappings()
    runs = runs_of(single)
    check(runs, multiple, single)
    target.write_text(render(runs, multiple), encoding="ascii")
    print("wrote %s: %d runs for %d characters, %d expansions"
          % (target, len(runs), len(single), len(multiple)))


if __name__ == "__main__":
    main()

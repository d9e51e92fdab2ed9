#!/usr/bin/python3
"""Judges one model's evaluation (eval_rates.py --json) against another's,
e.g. new weights against the shipped ones, by the goals of a fine-tune that
must keep the sound:

  ESR      at 48 kHz every gain step at most 1.25 times the reference's; at
           48, 88.2 and 96 kHz within the channel's limits
  touch    the worst per-velocity error of the ladder, per rate and gain, no
           more than 0.3 dB worse than the reference's
  hot      hot-input ESR at most 1.10 times the reference's, and the output
           peak ratio (model / teacher) no more than 0.10 further from 1
  silence  zero input while the gain moves: below -60 dB full scale at every
           rate

Prints every figure that misses, and "all goals met" or "goals missed".
Usage: judge_against.py CANDIDATE.json REFERENCE.json
"""
import json
import sys


def key(e, *names):
    return tuple(e[n] for n in names)


def main():
    cand = json.load(open(sys.argv[1]))
    ref = json.load(open(sys.argv[2]))
    missed = []
    if cand.get("table"):
        by = {key(e, "rate", "gain"): e for e in ref["table"]}
        worst = 0.0
        for e in cand["table"]:
            r = by[key(e, "rate", "gain")]
            ratio = e["esr"] / r["esr"]
            if e["rate"] == "48k":
                worst = max(worst, ratio)
                if ratio > 1.25:
                    missed.append(f"ESR 48 kHz g={e['gain']}: {e['esr']:.4f}, {ratio:.2f} x {r['esr']:.4f}")
            if e["rate"] in ("48k", "88k2", "96k") and e["esr"] > e["limit"]:
                missed.append(f"ESR {e['rate']} g={e['gain']}: {e['esr']:.4f} over the limit {e['limit']}")
        print(f"ESR: worst ratio at 48 kHz {worst:.2f}")
    if cand.get("ladder"):
        by = {key(e, "rate", "gain"): e for e in ref["ladder"]}
        for e in cand["ladder"]:
            r = by[key(e, "rate", "gain")]
            w = max(abs(s["error_db"]) for s in e["strokes"])
            wr = max(abs(s["error_db"]) for s in r["strokes"])
            if w > wr + 0.3:
                missed.append(f"touch {e['rate']} g={e['gain']}: worst {w:.2f} dB, reference {wr:.2f} dB")
    if cand.get("hot"):
        by = {key(e, "set", "rate", "gain"): e for e in ref["hot"]}
        for e in cand["hot"]:
            r = by[key(e, "set", "rate", "gain")]
            if e["esr"] > 1.10 * r["esr"]:
                missed.append(f"hot {e['set']} {e['rate']} g={e['gain']}: ESR {e['esr']:.4f}, reference {r['esr']:.4f}")
            if abs(1 - e["peak_ratio"]) > abs(1 - r["peak_ratio"]) + 0.10:
                missed.append(f"hot {e['set']} {e['rate']} g={e['gain']}: peak ratio {e['peak_ratio']:.2f}, "
                              f"reference {r['peak_ratio']:.2f}")
    if cand.get("silence"):
        print("silence: " + ", ".join(f"{e['rate']} {e['peak_dbfs']:.1f} dBFS" for e in cand["silence"]))
        missed += [f"silence {e['rate']}: {e['peak_dbfs']:.1f} dBFS" for e in cand["silence"] if e["peak_dbfs"] > -60]
    for m in missed:
        print("  missed: " + m)
    print("all goals met" if not missed else f"goals missed: {len(missed)}")
    return 0 if not missed else 1


if __name__ == "__main__":
    sys.exit(main())

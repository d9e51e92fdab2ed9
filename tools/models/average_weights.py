#!/usr/bin/python3
"""Averages weight files (one value a line, as the trainer writes them) into
one: the mean of nearby snapshots of one run. The trainer's validation of the
two plain rates swings from one check to the next (the network's effective
time scale moves to and fro between 44.1 and 48 kHz); the mean of snapshots
taken across a few swings sits near the middle.

Usage: average_weights.py OUT IN1 IN2 [IN3 ...]
"""
import sys

import numpy as np


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    ws = [np.loadtxt(p, dtype=np.float64) for p in sys.argv[2:]]
    if len({w.shape for w in ws}) != 1:
        sys.exit("weight files differ in size")
    np.savetxt(sys.argv[1], np.mean(ws, axis=0).astype(np.float32), fmt="%.9g")


if __name__ == "__main__":
    main()

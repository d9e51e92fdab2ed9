#!/usr/bin/python3
"""Levels of 32-bit float WAV files, and how two of them differ.

    wav_levels.py FILE            peak and RMS of all channels, in dBFS
    wav_levels.py FILE REFERENCE  the same for both, and the peak and RMS of their difference

Standard library only: reads the RIFF chunks itself (format 3, or extensible with a float
subformat, as Ardour's float exports are).
"""
import math
import struct
import sys


def read_float_wav(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] not in (b"RIFF", b"RF64") or data[8:12] != b"WAVE":
        sys.exit(f"{path}: not a WAV file")
    pos, channels, samples = 12, None, None
    while pos + 8 <= len(data):
        tag, size = data[pos:pos + 4], struct.unpack_from("<I", data, pos + 4)[0]
        body = data[pos + 8:pos + 8 + size]
        if tag == b"fmt ":
            code, channels = struct.unpack_from("<HH", body)
            bits = struct.unpack_from("<H", body, 14)[0]
            if code == 0xFFFE:
                code = struct.unpack_from("<H", body, 24)[0]
            if code != 3 or bits != 32:
                sys.exit(f"{path}: not 32-bit float")
        elif tag == b"data":
            samples = struct.unpack(f"<{len(body) // 4}f", body[:len(body) // 4 * 4])
        pos += 8 + size + (size & 1)
    if channels is None or samples is None:
        sys.exit(f"{path}: no format or no data")
    return channels, samples


def db(x):
    return 20.0 * math.log10(x) if x > 0.0 else float("-inf")


def levels(samples):
    peak = max((abs(s) for s in samples), default=0.0)
    rms = math.sqrt(sum(s * s for s in samples) / len(samples)) if samples else 0.0
    return peak, rms


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    channels, a = read_float_wav(sys.argv[1])
    peak, rms = levels(a)
    print(f"{sys.argv[1]}: {channels} channels, {len(a) // channels} frames, peak {db(peak):.2f} dBFS, RMS {db(rms):.2f} dBFS")
    if len(sys.argv) == 3:
        _, b = read_float_wav(sys.argv[2])
        peak_b, rms_b = levels(b)
        print(f"{sys.argv[2]}: peak {db(peak_b):.2f} dBFS, RMS {db(rms_b):.2f} dBFS")
        if a == b:
            print("difference: none, the files hold the same samples")
        else:
            n = min(len(a), len(b))
            d_peak, d_rms = levels([a[i] - b[i] for i in range(n)])
            print(f"difference: peak {db(d_peak):.2f} dBFS, RMS {db(d_rms):.2f} dBFS, RMS level {db(rms) - db(rms_b):+.2f} dB")


if __name__ == "__main__":
    main()

#!/usr/bin/env bash
# Renders the same stages with two builds and prints the largest difference of their outputs:
# one stage on at a time (and every stage on), over the render tool's guitar signal and over a
# noise burst, at 44.1, 48 and 96 kHz. For checking that a change leaves the sound alone.
#
#   bench/compare-outputs.sh OLD_BUILD NEW_BUILD [SECONDS] [STAGE_PATTERN]
#
# Each BUILD is a tree with bench/vardo_render (the render tool writes 32-bit float). Prints one
# row per stage, signal and rate: the largest |new - old|, the largest |old| and their ratio in dB.
set -euo pipefail
old="$(cd "$1" && pwd)"
new="$(cd "$2" && pwd)"
seconds="${3:-10}"
only="${4:-.}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

python=/usr/bin/python3

# name|vardo_render options (preset none: only the named stage runs)
stages=(
    "reverb|--set isReverbOn=1 --set reverbLevel=1"
    "chorus stereo|--set isChorusOn=1 --set isChorusMonoStereo=2 --set chorusDepth=1 --set chorusRate=0.7"
    "chorus mono|--set isChorusOn=1 --set isChorusMonoStereo=0 --set chorusDepth=1 --set chorusRate=0.7"
    "phaser stereo|--set isPhaserOn=1 --set isPhaserMonoStereo=2 --set phaserDepth=1 --set phaserRate=0.7"
    "phaser mono|--set isPhaserOn=1 --set isPhaserMonoStereo=0 --set phaserDepth=1 --set phaserRate=0.7"
    "amplifier ch1|--set isAmpOn=1 --set ch1orCh2=0 --set treble_1=4 --set middle_1=-3 --set bass_1=5"
    "amplifier ch2|--set isAmpOn=1 --set ch1orCh2=1 --set gain_2=0.8"
    "overdrive|--set isOverdriveOn=1 --set odDrive=0.8 --set odTone=0.5 --set odLevel=0.7"
    "overdrive low drive|--set isOverdriveOn=1 --set odDrive=0 --set odTone=1 --set odLevel=1"
    "compressor|--set isCompOn=1 --set compCompression=1"
    "gate|--set isGateOn=1 --set gateThreshold=-50"
    "dynamic control|--preset default --set isDynControlOn=1 --set isDynOn_0=1 --set isDynOn_1=1 --set isDynOn_2=1"
    "every stage|--preset default --switches all"
)

# A noise burst: 0.25 s of white noise at 0.5, then silence, every 2 s.
"$python" - "$seconds" <<'EOF'
import sys, struct
import numpy as np
seconds = float(sys.argv[1])
for rate in (44100, 48000, 96000):
    n = int(rate * seconds)
    rng = np.random.default_rng(7)
    x = np.zeros(n, dtype=np.float32)
    period, burst = 2 * rate, rate // 4
    for start in range(0, n, period):
        m = min(burst, n - start)
        x[start:start + m] = rng.uniform(-0.5, 0.5, m).astype(np.float32)
    data = x.tobytes()
    header = b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVE"
    header += b"fmt " + struct.pack("<IHHIIHH", 16, 3, 1, rate, rate * 4, 4, 32)
    header += b"data" + struct.pack("<I", len(data))
    open(f"noise{rate}.wav", "wb").write(header + data)
EOF

printf "| stage | signal | rate | largest difference | largest sample | ratio (dB) |\n|---|---|---|---|---|---|\n"
for entry in "${stages[@]}"; do
    name="${entry%%|*}"
    options="${entry#*|}"
    echo "$name" | grep -Eq -- "$only" || continue
    for rate in 44100 48000 96000; do
        for signal in guitar noise; do
            if [ "$signal" = guitar ]; then
                input=(--rate "$rate" --seconds "$seconds")
            else
                input=(--input "noise$rate.wav")
            fi
            # shellcheck disable=SC2086
            "$old/bench/vardo_render" "${input[@]}" --warmup 0 $options --output old.wav > /dev/null
            # shellcheck disable=SC2086
            "$new/bench/vardo_render" "${input[@]}" --warmup 0 $options --output new.wav > /dev/null
            "$python" - "$name" "$signal" "$rate" <<'EOF'
import sys
import numpy as np
def read(path):
    b = open(path, "rb").read()
    i = 12
    channels = 1
    while i < len(b):
        tag, size = b[i:i + 4], int.from_bytes(b[i + 4:i + 8], "little")
        if tag == b"fmt ":
            fmt, channels = int.from_bytes(b[i + 8:i + 10], "little"), int.from_bytes(b[i + 10:i + 12], "little")
            assert fmt in (3, 0xFFFE), "not a float file"
        if tag == b"data":
            return np.frombuffer(b[i + 8:i + 8 + size], dtype="<f4").reshape(-1, channels)
        i += 8 + size + (size & 1)
a, b = read("old.wav"), read("new.wav")
d = float(np.max(np.abs(a.astype(np.float64) - b))) if a.shape == b.shape else float("nan")
peak = float(np.max(np.abs(a)))
ratio = "identical" if d == 0 else ("%.1f" % (20 * np.log10(d / peak)) if peak > 0 else "-")
print(f"| {sys.argv[1]} | {sys.argv[2]} | {sys.argv[3]} | {d:.3g} | {peak:.3g} | {ratio} |")
EOF
        done
    done
done

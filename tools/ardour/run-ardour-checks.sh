#!/usr/bin/env bash
# Plays the built VST3 in Debian 12's Ardour 7.3, headless (ardour7-lua with the dummy backend):
#  1. VARDO on a mono track plays as on a stereo track;
#  2. a session reopened after a host program was chosen plays as it was saved: its export equals
#     the export of the same session with Ardour's remembered program taken out of the file (a
#     stereo track here, so that a build without the mono-track mend gives figures too).
# Not part of CI or the test command. Needs root (each Ardour runs in its own network namespace,
# so VARDO's UDP port stays inside), `apt-get install ardour`, and ffmpeg for the guitar DI
# (without it the take stays the dummy backend's sine).
#
# Usage: tools/ardour/run-ardour-checks.sh [path/to/VARDO.vst3]
# Everything goes to a fresh folder under /tmp, printed at the start; a private HOME there keeps
# VARDO's user folder and Ardour's settings away from the real ones.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
bundle="$(realpath "${1:-$root/build/VARDO_artefacts/Release/VST3/VARDO.vst3}")"
work="$(mktemp -d /tmp/vardo-ardour.XXXXXX)"
export HOME="$work/home"
# Ardour 7.3's AVX-512 mixing routines write 16 bytes past a 1024-sample export buffer on some
# memory alignments (mended in Ardour 8.5): on a processor with AVX-512 it can abort at the end of
# an export, or when it saves or closes the session, with or without any plug-in. Measured
# headless on such a processor: 50 of 270 exports aborted with no plug-in, 9 of 270 with VARDO,
# 0 of 366 with those routines off. 95 is every SIMD routine Ardour has but the AVX-512 ones; on a
# processor without AVX-512 it changes nothing.
export ARDOUR_FPU_FLAGS=95
echo "bundle: $bundle"
echo "work folder: $work"

[ -d "$bundle" ] || { echo "no bundle at $bundle"; exit 2; }
command -v ardour7-lua >/dev/null || { echo "Ardour 7 is not installed (apt-get install ardour)"; exit 2; }

# Ardour finds a VST3 only through its scanner's cache entry, and takes the entry only when it is
# newer than the bundle (the scanner stamps it with the bundle's own time).
mkdir -p "$HOME/.vst3" "$HOME/.config/ardour7/export"
cp -r "$bundle" "$HOME/.vst3/VARDO.vst3"
LD_LIBRARY_PATH=/usr/lib/ardour7 unshare --net /usr/lib/ardour7/ardour-vst3-scanner "$HOME/.vst3/VARDO.vst3" > "$work/scan.log" 2>&1
touch -d "@$(( $(date +%s) + 60 ))" "$HOME"/.cache/ardour7/vst/*.v3i

# 32-bit float without dither, so two exports can be compared sample by sample.
float_preset=9e0f5c2a-1d7b-4c55-9a3e-5d2f1b6c7a10
cat > "$HOME/.config/ardour7/export/float-check.preset" <<PRESET
<?xml version="1.0" encoding="UTF-8"?>
<ExportPreset id="$float_preset" name="float-check">
  <ExportFormat id="20b4ab09-6452-4cb3-bd66-b921cdbd2942"/>
  <ExportFilename>
    <Folder relative="1" path="export"/>
    <Field name="timespan" enabled="1"/>
  </ExportFilename>
</ExportPreset>
PRESET

failures=0
record_seconds=8

# run_lua LOG SCRIPT [ARGS...]: runs a check script with its arguments and settings as globals.
run_lua() {
    local log="$1" script="$2"
    shift 2
    local wrapper="$work/run-$(basename "$log" .log).lua"
    {
        echo "CHECK_DIR = '$here'"
        echo "FLOAT_PRESET = '$float_preset'"
        echo "RECORD_SECONDS = $record_seconds"
        echo "PARAMETER = '${PARAMETER:-}'"
        printf 'ARGS = {'
        for a in "$@"; do printf " '%s'," "$a"; done
        echo ' }'
        echo "dofile('$here/$script')"
    } > "$wrapper"
    (cd "$work" && timeout 300 unshare --net ardour7-lua "$wrapper") > "$work/$log" 2>&1 || true
    grep '^RESULT' "$work/$log" | sed 's/^RESULT /  /' || { echo "  no result, see $work/$log"; return 1; }
}

echo
echo "1. A mono track and a stereo track fed the same sine (peak of the track output, dBFS):"
run_lua mono.log mono-track.lua "$work/mono" || failures=$((failures + 1))
mono=$(awk '/1-channel-track/ { print $4 }' "$work/mono.log")
stereo=$(awk '/2-channel-track/ { print $4 }' "$work/mono.log")
if [ -n "$mono" ] && [ -n "$stereo" ] && awk -v m="$mono" -v s="$stereo" 'BEGIN { exit !(m > -60 && m - s < 0.5 && s - m < 0.5) }'; then
    echo "  ok: the mono track plays as the stereo track"
else
    echo "  FAIL: the mono track does not play as the stereo track"
    failures=$((failures + 1))
fi

echo
echo "2. Sessions saved after a host program, reopened and exported:"
di="$root/tools/models/testset/test_di.flac"
for case in "Amp Ch:Ch1orCh2" "Overdrive:IsOverdriveOn" "Reverb:IsReverbOn"; do
    program="${case%%:*}"
    export PARAMETER="${case#*:}"
    name="$(echo "$program" | tr -d ' ')"
    session="$work/session-$name"
    run_lua "record-$name.log" record-session.lua "$session" "$program" || { failures=$((failures + 1)); continue; }

    if command -v ffmpeg >/dev/null && [ -f "$di" ]; then
        for take in $(find "$session/interchange" -name '*.wav'); do
            frames=$(ffprobe -v error -select_streams a:0 -show_entries stream=duration_ts -of csv=p=0 "$take")
            ffmpeg -v error -y -i "$di" -af "atrim=start_sample=96000:end_sample=$((96000 + frames)),asetpts=PTS-STARTPTS,apad=whole_len=$frames" \
                -ac 1 -ar 48000 -c:a pcm_f32le "$take.di.wav" && mv "$take.di.wav" "$take"
        done
    fi

    # The reference: the same session without the program Ardour remembers.
    cp -r "$session" "$session-reference"
    sed -i -e 's/ last-preset-uri="[^"]*"//' -e 's/ last-preset-label="[^"]*"//' "$session-reference/check.ardour"

    run_lua "export-$name.log" export-session.lua "$session" "$work/out" "$name" "$program" || failures=$((failures + 1))
    if ! grep -q "chosen twice: 1 -> 0 -> 1" "$work/export-$name.log"; then
        echo "  FAIL: \"$program\" chosen after reopening does not switch each time"
        failures=$((failures + 1))
    fi
    run_lua "export-$name-reference.log" export-session.lua "$session-reference" "$work/out" "$name-reference" "$program" > /dev/null || failures=$((failures + 1))
    result="$(/usr/bin/python3 "$here/wav_levels.py" "$work/out/$name.wav" "$work/out/$name-reference.wav")" || { failures=$((failures + 1)); continue; }
    echo "$result" | sed 's/^/  /'
    if echo "$result" | grep -q "^difference: none"; then
        echo "  ok: \"$program\" reopened plays as saved"
    else
        echo "  FAIL: \"$program\" reopened plays otherwise than saved"
        failures=$((failures + 1))
    fi
done

echo
if [ "$failures" -eq 0 ]; then echo "all Ardour checks passed"; else echo "$failures Ardour checks failed"; fi
[ "$failures" -eq 0 ]

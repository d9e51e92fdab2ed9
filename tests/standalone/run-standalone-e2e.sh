#!/usr/bin/env bash
# End-to-end test of the standalone program on a dummy JACK server and a virtual display.
#
#   run-standalone-e2e.sh VARDO vardo_e2e_audio vardo_x11_tool OUTPUT_DIR
#
# Starts its own JACK server (a name of its own, so it meets no other), a fresh HOME whose settings
# select JACK, and the program. Checks the input-mute strip, unmutes, plays a known signal through
# the program and records it, compares the recording with an offline render of the same state,
# sends an OSC stage action, closes the window and reads the settings file back; then starts once
# more and ends the program with Ctrl-C. Screenshots land in OUTPUT_DIR. Needs no audio hardware;
# uses DISPLAY when set, else starts Xvfb itself. Every process it starts is ended on exit.
set -euo pipefail

vardo="$1"
audio_tool="$2"
x11_tool="$3"
out_dir="$4"

mkdir -p "$out_dir"
work="$(mktemp -d /tmp/vardo-e2e-XXXXXX)"
pids=()
xvfb_pid=""

cleanup() {
    local status=$?
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${pids[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    if [ "$status" -eq 0 ]; then
        rm -rf "$work"
    else
        echo "work folder kept: $work" >&2
    fi
    exit "$status"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    for log in "$work"/*.log; do
        [ -f "$log" ] && { echo "--- $log" >&2; tail -n 30 "$log" >&2; }
    done
    exit 1
}

# Waits up to $1 seconds for the command after it to succeed.
wait_for() {
    local seconds="$1"
    shift
    local end=$((SECONDS + seconds))
    until "$@" >/dev/null 2>&1; do
        [ "$SECONDS" -lt "$end" ] || return 1
        sleep 0.2
    done
}

# Waits up to $2 seconds for process $1 to end; its exit status is left in $exit_status.
wait_exit() {
    local pid="$1" end=$((SECONDS + $2))
    while kill -0 "$pid" 2>/dev/null; do
        [ "$SECONDS" -lt "$end" ] || return 1
        sleep 0.2
    done
    exit_status=0
    wait "$pid" || exit_status=$?
    local kept=()
    for p in "${pids[@]}"; do
        [ "$p" = "$pid" ] || kept+=("$p")
    done
    pids=("${kept[@]+"${kept[@]}"}")
}

screenshot() {
    if command -v import >/dev/null 2>&1; then
        import -display "$DISPLAY" -window root "$out_dir/$1" || echo "screenshot $1 failed" >&2
    else
        echo "no ImageMagick import: screenshot $1 skipped" >&2
    fi
}

#---------------------------------------------------------------------------------------------------
# Display: the caller's, or a virtual one of our own.
if [ -z "${DISPLAY:-}" ]; then
    exec 3<> "$work/displayfd"
    Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    wait_for 10 test -s "$work/displayfd" || fail "Xvfb did not start"
    export DISPLAY=":$(head -n 1 "$work/displayfd")"
fi

# JACK: a server of our own name, with nothing outside it reserved or started.
export JACK_DEFAULT_SERVER="vardo-e2e-$$"
export JACK_NO_AUDIO_RESERVATION=1
export JACK_NO_START_SERVER=1
# Synchronous mode: the server waits for every client each period, so a busy machine slows the
# test down rather than dropping audio.
jackd -n "$JACK_DEFAULT_SERVER" -r -S -t 10000 -d dummy -r 48000 -p 256 > "$work/jackd.log" 2>&1 &
pids+=($!)
wait_for 15 jack_lsp || fail "the JACK server did not start"

# A fresh home: the program's user folder and settings live there.
export HOME="$work/home"
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_DOCUMENTS_DIR XDG_DESKTOP_DIR
mkdir -p "$HOME"
settings="$HOME/.config/VARDO/VARDO.settings"
mkdir -p "$(dirname "$settings")"

"$audio_tool" make-settings "$settings" "$work/signal.wav" > "$work/make-settings.log" 2>&1 || fail "could not write the settings"
cp "$settings" "$work/initial.settings"

# The player/recorder is the JACK "device" the settings select, so it runs before the program.
"$audio_tool" play-record "$work/signal.wav" "$work/recorded.wav" "$work/go" > "$work/recorder.log" 2>&1 &
recorder=$!
pids+=("$recorder")
wait_for 10 grep -q ready "$work/recorder.log" || fail "the JACK player did not start"

#---------------------------------------------------------------------------------------------------
echo "== first start: muted input"
# The window waiter goes first: it makes the window-manager atoms the program looks up at start.
start_vardo() {
    "$x11_tool" wait VARDO 60 > "$work/window.txt" &
    waiter=$!
    pids+=("$waiter")
    sleep 0.5
    "$vardo" > "$work/$1" 2>&1 &
    vardo_pid=$!
    pids+=("$vardo_pid")
    wait_exit "$waiter" 70 && [ "$exit_status" -eq 0 ] || return 1
}

start_vardo vardo.log || fail "no VARDO window"
read -r _ _ win_w win_h < "$work/window.txt"
echo "window ${win_w}x${win_h}"

wait_for 15 bash -c "jack_lsp -c | grep -A1 '^VARDO:in_1' | grep -q 'vardo-e2e:send'" \
    || fail "the program's input is not connected to the player"
jack_lsp -c > "$work/connections.txt"
grep -A2 '^VARDO:out_1' "$work/connections.txt" | grep -q 'vardo-e2e:return_1' || fail "output 1 is not connected"
grep -A2 '^VARDO:out_2' "$work/connections.txt" | grep -q 'vardo-e2e:return_2' || fail "output 2 is not connected"

# The strip: 32 pixels of the darkened accent colour across the window.
wait_for 10 "$x11_tool" find-colour VARDO ac5d49 || fail "no mute strip"
read -r strip_x strip_y strip_w strip_h < <("$x11_tool" find-colour VARDO ac5d49)
echo "strip at $strip_x,$strip_y size ${strip_w}x${strip_h}"
[ "$strip_h" -eq 32 ] || fail "the strip is $strip_h pixels high, not 32"
[ "$strip_w" -ge 800 ] || fail "the strip is only $strip_w pixels wide"
screenshot standalone-muted.png

echo "== unmute"
# The button's centre: 63 pixels from the strip's right end, half way down.
"$x11_tool" click VARDO $((strip_x + strip_w - 63)) $((strip_y + 16)) || fail "click failed"
wait_for 10 bash -c "! '$x11_tool' find-colour VARDO ac5d49" || fail "the strip is still there after UNMUTE INPUT"
read -r _ _ _ new_h < <("$x11_tool" geometry VARDO)
[ "$new_h" -eq $((win_h - 32)) ] || fail "the window is $new_h pixels high after unmuting, expected $((win_h - 32))"

echo "== play and record"
touch "$work/go"
wait_exit "$recorder" 60 || fail "the recording did not end"
[ "$exit_status" -eq 0 ] || fail "the player/recorder failed"

echo "== OSC stage action"
oscsend localhost 9093 /VARDO/overdrive
sleep 1
screenshot standalone-unmuted.png

echo "== close through the window"
"$x11_tool" close VARDO || fail "could not send the close request"
wait_exit "$vardo_pid" 30 || fail "the program did not end after the close request"
[ "$exit_status" -eq 0 ] || fail "the program ended with status $exit_status"
cp "$settings" "$out_dir/after-close.settings"

grep -q 'name="shouldMuteInput" val="0"' "$settings" || fail "the unmuted input was not stored"
grep -q 'deviceType="JACK"' "$settings" || fail "the JACK set-up was not stored"
grep -q 'name="windowX"' "$settings" || fail "the window position was not stored"
[ "$("$audio_tool" state "$work/initial.settings" isOverdriveOn)" = "0" ] || fail "overdrive was on from the start"
[ "$("$audio_tool" state "$settings" isOverdriveOn)" = "1" ] || fail "the OSC overdrive switch is not in the stored state"
[ "$("$audio_tool" state "$settings" isAmpOn)" = "1" ] || fail "the stored state lost the amplifier switch"

#---------------------------------------------------------------------------------------------------
echo "== second start: unmuted, ended with Ctrl-C"
start_vardo vardo2.log || fail "no VARDO window on the second start"
sleep 1
if "$x11_tool" find-colour VARDO ac5d49 > /dev/null; then
    fail "the strip shows again after a start with the input unmuted"
fi
read -r _ _ _ second_h < <("$x11_tool" geometry VARDO)
[ "$second_h" -eq $((win_h - 32)) ] || fail "the second window is $second_h pixels high"

oscsend localhost 9093 /VARDO/overdrive
sleep 1
kill -INT "$vardo_pid"
wait_exit "$vardo_pid" 30 || fail "the program did not end on Ctrl-C"
[ "$exit_status" -eq 0 ] || fail "the program ended with status $exit_status on Ctrl-C"
[ "$("$audio_tool" state "$settings" isOverdriveOn)" = "0" ] || fail "Ctrl-C did not store the processor state"

#---------------------------------------------------------------------------------------------------
echo "== compare with the offline render"
"$audio_tool" render "$work/initial.settings" "$work/signal.wav" "$work/offline.wav" > "$work/render.log" 2>&1 \
    || fail "the offline render failed"
"$audio_tool" compare "$work/recorded.wav" "$work/offline.wav" | tee "$out_dir/comparison.txt" \
    || fail "the recording does not match the offline render"

echo "standalone end-to-end test passed"

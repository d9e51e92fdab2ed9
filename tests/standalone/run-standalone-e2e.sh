#!/usr/bin/env bash
# End-to-end test of the standalone program on a dummy JACK server and virtual displays.
#
#   run-standalone-e2e.sh VARDO vardo_e2e_audio vardo_x11_tool OUTPUT_DIR
#
# Runs in a network of its own (a private network namespace with only its own loopback), so the
# program's remote-control port (UDP 9093) meets no other program on the machine, and no other
# program meets it. Starts its own JACK server (a name of its own, so it meets no other; after the
# recording, an asynchronous one in its place), a fresh HOME whose settings select JACK, and its
# own displays: a bare X server, then one run by a window manager (openbox).
#
# On the bare display: the first start is centred with the input-mute strip, unmutes, plays a known
# signal through the program and records it, compares the recording with an offline render of the
# same state, sends an OSC stage action and closes the window; the settings file is read back; a
# second start is ended with Ctrl-C; a third, after a change, is killed with SIGKILL once the
# settings file holds the change, and the fourth start must play it; with a fifth, the JACK server
# is stopped and started again five times: the meters and the editor's message must say each stop,
# the program must play through each return, and the message must go each time. Under the window
# manager: a first start and a restart in the same place and size, ended with SIGTERM and SIGHUP.
# Each end must save the state. Then a start with a settings file nested too deep to parse, which must be
# set aside whole. Last, a writer of the program's settings file is killed during its saves, which
# must leave the file whole, and a later start must remove what those kills left. Every effect is
# waited for with a deadline, never for a fixed time. Screenshots land in OUTPUT_DIR. Needs no
# audio hardware and no display of the caller's. Every process it starts is ended on exit.
#
# The namespace needs root (as in CI), unprivileged user namespaces (Debian's default), or sudo
# without a password prompt; the test says so and fails when it has none of them.
set -euo pipefail

vardo="$1"
audio_tool="$2"
x11_tool="$3"
out_dir="$4"

#---------------------------------------------------------------------------------------------------
# A network of our own: the script runs itself again inside a new network namespace, whose only
# interface, the loopback, starts down.
if [ "${VARDO_E2E_PRIVATE_NETWORK:-}" != 1 ]; then
    export VARDO_E2E_PRIVATE_NETWORK=1
    # Brings the loopback up, then runs the rest of its arguments.
    loopback_up='PATH="$PATH:/usr/sbin:/sbin" ip link set lo up && exec "$@"'
    if [ "$(id -u)" -eq 0 ]; then
        exec unshare --net -- sh -c "$loopback_up" sh "$0" "$@"
    elif unshare --user --map-root-user --net true 2>/dev/null; then
        # Root inside a user namespace of our own brings the loopback up; a second user namespace
        # inside it gives the test back the caller's own user and group, which JACK names its
        # files after.
        exec unshare --user --map-root-user --net -- sh -c "$loopback_up" sh \
            unshare --user --map-user="$(id -u)" --map-group="$(id -g)" -- "$0" "$@"
    elif sudo -n true 2>/dev/null; then
        # Root makes the namespace and brings the loopback up, then the test runs as the caller.
        exec sudo -n unshare --net -- sh -c "$loopback_up" sh \
            setpriv --reuid="$(id -u)" --regid="$(id -g)" --init-groups -- \
            env HOME="$HOME" PATH="$PATH" VARDO_E2E_PRIVATE_NETWORK=1 "$0" "$@"
    fi
    echo "FAIL: no private network namespace: needs root, unprivileged user namespaces" \
         "(sysctl kernel.unprivileged_userns_clone=1) or sudo without a password prompt" >&2
    exit 1
fi

mkdir -p "$out_dir"
work="$(mktemp -d /tmp/vardo-e2e-XXXXXX)"
pids=()
screen_w=1920
screen_h=1200

cleanup() {
    local status=$?
    local pid
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null || true
    done
    for pid in "${pids[@]+"${pids[@]}"}"; do
        wait "$pid" 2>/dev/null || true
    done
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
        sleep 0.1
    done
}

# Waits up to $2 seconds for process $1 to end; its exit status is left in $exit_status.
wait_exit() {
    local pid="$1" end=$((SECONDS + $2))
    while kill -0 "$pid" 2>/dev/null; do
        [ "$SECONDS" -lt "$end" ] || return 1
        sleep 0.1
    done
    exit_status=0
    wait "$pid" || exit_status=$?
    local kept=() p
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

# A virtual display of our own; its number lands in DISPLAY.
start_display() {
    local name="$1"
    local fd_file="$work/$name.displayfd"
    : > "$fd_file"
    Xvfb -displayfd 3 -screen 0 "${screen_w}x${screen_h}x24" -nolisten tcp -noreset 3> "$fd_file" > "$work/$name.log" 2>&1 &
    pids+=($!)
    wait_for 60 test -s "$fd_file" || fail "Xvfb did not start"
    export DISPLAY=":$(head -n 1 "$fd_file")"
}

# The geometry of the program's window, "x y w h" of its client area.
geometry() { "$x11_tool" geometry VARDO; }
geometry_is() { [ "$(geometry)" = "$*" ]; }
# True once the window shows pixels of exactly that colour.
shows() { "$x11_tool" find-colour VARDO "$1"; }
shows_not() { ! "$x11_tool" find-colour VARDO "$1"; }

# Colours the checks look for: the strip (the accent colour darkened) and the overdrive panel's
# lit controls, which show while the overdrive is on.
strip_colour=ac5d49
overdrive_on_colour=fa9500
# The meters' "NO AUDIO DEVICE", in the accent colour, while no audio device plays.
offline_colour=e07a5f

# True while the program's outputs are connected to the JACK server's playback ports, as the
# program connects them when it opens JACK's "system" device.
plays_through_jack() { jack_lsp -c 2>/dev/null | grep -A2 '^VARDO:out_1' | grep -q 'system:playback_1'; }

# Starts the program, its output in $work/$1, and waits for its window. On a bare server the
# window waiter goes first: it makes the window-manager atoms the program looks up at start.
start_vardo() {
    local log="$1"
    "$x11_tool" wait VARDO 90 > "$work/window.txt" 2> "$work/waiter.err" &
    waiter=$!
    pids+=("$waiter")
    wait_for 60 grep -q watching "$work/waiter.err" || return 1
    "$vardo" > "$work/$log" 2>&1 &
    vardo_pid=$!
    pids+=("$vardo_pid")
    wait_exit "$waiter" 100 && [ "$exit_status" -eq 0 ] || return 1
}

# The overdrive switch through OSC; waits until the window shows it in the state $1 (on or off).
switch_overdrive() {
    oscsend 127.0.0.1 9093 /VARDO/overdrive
    if [ "$1" = on ]; then
        wait_for 60 shows "$overdrive_on_colour" || fail "the OSC overdrive switch did not switch it on"
    else
        wait_for 60 shows_not "$overdrive_on_colour" || fail "the OSC overdrive switch did not switch it off"
    fi
}

# Ends the program with signal $1 and checks it ended normally.
end_with() {
    kill -"$1" "$vardo_pid"
    wait_exit "$vardo_pid" 60 || fail "the program did not end on SIG$1"
    [ "$exit_status" -eq 0 ] || fail "the program ended with status $exit_status on SIG$1"
}

stored_overdrive_is() {
    [ "$("$audio_tool" state "$settings" isOverdriveOn)" = "$1" ] || fail "$2"
}

# True once the settings file holds the overdrive switch in state $1 (0 or 1).
stores_overdrive() {
    [ "$("$audio_tool" state "$settings" isOverdriveOn 2>/dev/null)" = "$1" ]
}

# A fresh home: the program's user folder and settings live there.
fresh_home() {
    export HOME="$work/$1"
    unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_DOCUMENTS_DIR XDG_DESKTOP_DIR
    settings="$HOME/.config/VARDO/VARDO.settings"
    mkdir -p "$(dirname "$settings")"
}

# Centred on the display, with the editor at its default 910 x 700 and the strip above it.
first_start_x=$(((screen_w - 910) / 2))
first_start_y=$(((screen_h - 732) / 2))
first_start_geometry="$first_start_x $first_start_y 910 732"

#---------------------------------------------------------------------------------------------------
# JACK: a server of our own name, with nothing outside it reserved or started.
export JACK_DEFAULT_SERVER="vardo-e2e-$$"
export JACK_NO_AUDIO_RESERVATION=1
export JACK_NO_START_SERVER=1
# Synchronous mode: the server waits for every client each period, so a busy machine slows the
# test down rather than dropping audio.
jackd -n "$JACK_DEFAULT_SERVER" -r -S -t 10000 -d dummy -r 48000 -p 256 > "$work/jackd.log" 2>&1 &
synchronous_jackd=$!
pids+=("$synchronous_jackd")
wait_for 60 jack_lsp || fail "the JACK server did not start"

fresh_home home
"$audio_tool" make-settings "$settings" "$work/signal.wav" > "$work/make-settings.log" 2>&1 || fail "could not write the settings"
cp "$settings" "$work/initial.settings"

# The player/recorder is the JACK "device" the settings select, so it runs before the program.
"$audio_tool" play-record "$work/signal.wav" "$work/recorded.wav" "$work/go" > "$work/recorder.log" 2>&1 &
recorder=$!
pids+=("$recorder")
wait_for 60 grep -q ready "$work/recorder.log" || fail "the JACK player did not start"

#---------------------------------------------------------------------------------------------------
echo "== bare display, first start: centred, muted input"
start_display bare
start_vardo vardo.log || fail "no VARDO window"
wait_for 60 geometry_is "$first_start_geometry" \
    || fail "the first window is at $(geometry), expected $first_start_geometry"

wait_for 60 bash -c "jack_lsp -c | grep -A1 '^VARDO:in_1' | grep -q 'vardo-e2e:send'" \
    || fail "the program's input is not connected to the player"
jack_lsp -c > "$work/connections.txt"
grep -A2 '^VARDO:out_1' "$work/connections.txt" | grep -q 'vardo-e2e:return_1' || fail "output 1 is not connected"
grep -A2 '^VARDO:out_2' "$work/connections.txt" | grep -q 'vardo-e2e:return_2' || fail "output 2 is not connected"

# The strip: 32 pixels of the darkened accent colour across the window.
wait_for 60 shows "$strip_colour" || fail "no mute strip"
read -r strip_x strip_y strip_w strip_h < <(shows "$strip_colour")
echo "strip at $strip_x,$strip_y size ${strip_w}x${strip_h}"
[ "$strip_h" -eq 32 ] || fail "the strip is $strip_h pixels high, not 32"
[ "$strip_w" -ge 800 ] || fail "the strip is only $strip_w pixels wide"
screenshot standalone-muted.png

echo "== unmute"
# The button's centre: 63 pixels from the strip's right end, half way down.
"$x11_tool" click VARDO $((strip_x + strip_w - 63)) $((strip_y + 16)) || fail "click failed"
wait_for 60 shows_not "$strip_colour" || fail "the strip is still there after UNMUTE INPUT"
unmuted_geometry="$first_start_x $first_start_y 910 700"
wait_for 60 geometry_is "$unmuted_geometry" \
    || fail "the window is at $(geometry) after unmuting, expected $unmuted_geometry"

echo "== play and record"
touch "$work/go"
wait_exit "$recorder" 120 || fail "the recording did not end"
[ "$exit_status" -eq 0 ] || fail "the player/recorder failed"

echo "== OSC stage action"
shows_not "$overdrive_on_colour" || fail "the overdrive shows on before the OSC switch"
switch_overdrive on
screenshot standalone-unmuted.png

echo "== close through the window"
"$x11_tool" close VARDO || fail "could not send the close request"
wait_exit "$vardo_pid" 60 || fail "the program did not end after the close request"
[ "$exit_status" -eq 0 ] || fail "the program ended with status $exit_status"
cp "$settings" "$out_dir/after-close.settings"

grep -q 'name="shouldMuteInput" val="0"' "$settings" || fail "the unmuted input was not stored"
grep -q 'deviceType="JACK"' "$settings" || fail "the JACK set-up was not stored"
grep -q "name=\"windowX\" val=\"$first_start_x\"" "$settings" || fail "the window's x was not stored"
grep -q "name=\"windowY\" val=\"$first_start_y\"" "$settings" || fail "the window's y was not stored"
[ "$("$audio_tool" state "$work/initial.settings" isOverdriveOn)" = "0" ] || fail "overdrive was on from the start"
stored_overdrive_is 1 "the OSC overdrive switch is not in the stored state"
[ "$("$audio_tool" state "$settings" isAmpOn)" = "1" ] || fail "the stored state lost the amplifier switch"

#---------------------------------------------------------------------------------------------------
echo "== bare display, second start: unmuted, in the same place, ended with Ctrl-C"
start_vardo vardo2.log || fail "no VARDO window on the second start"
wait_for 60 geometry_is "$unmuted_geometry" \
    || fail "the second window is at $(geometry), expected $unmuted_geometry"
# The overdrive's lit controls show once the editor is drawn; by then the strip would be too.
wait_for 60 shows "$overdrive_on_colour" || fail "the stored overdrive switch does not show"
shows_not "$strip_colour" || fail "the strip shows again after a start with the input unmuted"

switch_overdrive off
end_with INT
stored_overdrive_is 0 "Ctrl-C did not store the processor state"

#---------------------------------------------------------------------------------------------------
echo "== bare display, killed: a change stored while the program ran survives SIGKILL"
# A client killed on a synchronous server wedges it: the server waits minutes for the dead client
# and then takes no new one. The recording is done, so the server runs asynchronously from here.
kill "$synchronous_jackd"
wait_exit "$synchronous_jackd" 60 || fail "the synchronous JACK server did not end"
export JACK_DEFAULT_SERVER="vardo-e2e-async-$$"
jackd -n "$JACK_DEFAULT_SERVER" -r -d dummy -r 48000 -p 256 > "$work/jackd-async.log" 2>&1 &
async_jackd=$!
pids+=("$async_jackd")
wait_for 60 jack_lsp || fail "the asynchronous JACK server did not start"

start_vardo vardo-killed.log || fail "no VARDO window on the start before the kill"
wait_for 60 geometry_is "$unmuted_geometry" \
    || fail "the window before the kill is at $(geometry), expected $unmuted_geometry"
switch_overdrive on
# Stored a few seconds after the sound stopped changing, by the program's own delayed save.
wait_for 60 stores_overdrive 1 || fail "the overdrive switch did not reach the settings file while the program ran"
kill -KILL "$vardo_pid"
wait_exit "$vardo_pid" 60 || fail "the program did not end on SIGKILL"
[ "$exit_status" -eq $((128 + 9)) ] || fail "the program ended with status $exit_status, not by SIGKILL"
cp "$settings" "$out_dir/after-kill.settings"
stored_overdrive_is 1 "the settings file lost the change when the program was killed"

start_vardo vardo-after-kill.log || fail "no VARDO window after the kill"
wait_for 60 shows "$overdrive_on_colour" || fail "the change stored before SIGKILL did not come back"
switch_overdrive off
end_with INT
stored_overdrive_is 0 "Ctrl-C after a restart from a killed program did not store the processor state"

#---------------------------------------------------------------------------------------------------
echo "== the JACK server stops and starts again, five times: said at once, the program plays again by itself and the message goes"
start_vardo vardo-jack-restart.log || fail "no VARDO window before the JACK restarts"
wait_for 60 plays_through_jack || fail "the program does not play through JACK"
shows_not "$offline_colour" || fail "the meters say there is no audio device while one plays"
# A corner of the top bar, which the editor's message covers and nothing else changes.
corner_playing="$("$x11_tool" pixel VARDO 3 3)" || fail "could not read the window's pixels"
corner_is() { [ "$("$x11_tool" pixel VARDO 3 3)" = "$1" ]; }
corner_covered() { local now; now="$("$x11_tool" pixel VARDO 3 3)" && [ "$now" != "$corner_playing" ]; }
jackd_pid="$async_jackd"
for restart in 1 2 3 4 5; do
    kill "$jackd_pid"
    wait_exit "$jackd_pid" 60 || fail "the JACK server did not end ($restart)"
    wait_for 30 shows "$offline_colour" || fail "the meters do not say that the audio device stopped ($restart)"
    wait_for 30 corner_covered || fail "no message says that the audio device stopped ($restart)"
    [ "$restart" -gt 1 ] || screenshot standalone-jack-stopped.png
    jackd -n "$JACK_DEFAULT_SERVER" -r -d dummy -r 48000 -p 256 > "$work/jackd-restarted-$restart.log" 2>&1 &
    jackd_pid=$!
    pids+=("$jackd_pid")
    wait_for 60 jack_lsp || fail "the JACK server did not start again ($restart)"
    wait_for 30 plays_through_jack || fail "the program did not play again once JACK was back ($restart)"
    wait_for 30 shows_not "$offline_colour" || fail "the meters still say there is no audio device ($restart)"
    wait_for 30 corner_is "$corner_playing" || fail "the message about the stopped device stays while the program plays ($restart)"
done
screenshot standalone-jack-back.png
end_with INT

#---------------------------------------------------------------------------------------------------
echo "== compare with the offline render"
"$audio_tool" render "$work/initial.settings" "$work/signal.wav" "$work/offline.wav" > "$work/render.log" 2>&1 \
    || fail "the offline render failed"
"$audio_tool" compare "$work/recorded.wav" "$work/offline.wav" | tee "$out_dir/comparison.txt" \
    || fail "the recording does not match the offline render"

#---------------------------------------------------------------------------------------------------
echo "== window manager, first start: centred, muted input, ended with SIGTERM"
start_display managed
openbox --sm-disable > "$work/openbox.log" 2>&1 &
pids+=($!)
wait_for 60 "$x11_tool" window-manager || fail "openbox did not take over the display"

# A first start: no window position stored, the input muted.
fresh_home home-managed
cp "$work/initial.settings" "$settings"
start_vardo vardo3.log || fail "no VARDO window under the window manager"
wait_for 60 geometry_is "$first_start_geometry" \
    || fail "the first window under the window manager is at $(geometry), expected $first_start_geometry"
wait_for 60 shows "$strip_colour" || fail "no mute strip under the window manager"
screenshot standalone-managed.png

switch_overdrive on
end_with TERM
stored_overdrive_is 1 "SIGTERM did not store the processor state"
grep -q "name=\"windowX\" val=\"$first_start_x\"" "$settings" || fail "the window's x was not stored under the window manager"
grep -q "name=\"windowY\" val=\"$first_start_y\"" "$settings" || fail "the window's y was not stored under the window manager"

echo "== window manager, restart: same place and size, ended with SIGHUP"
start_vardo vardo4.log || fail "no VARDO window on the restart under the window manager"
wait_for 60 geometry_is "$first_start_geometry" \
    || fail "the restarted window is at $(geometry), expected $first_start_geometry"
wait_for 60 shows "$strip_colour" || fail "no mute strip on the restart under the window manager"
wait_for 60 shows "$overdrive_on_colour" || fail "the stored overdrive switch does not show on the restart"

switch_overdrive off
end_with HUP
stored_overdrive_is 0 "SIGHUP did not store the processor state"
# Nothing moved it: the stored position is where it started.
grep -q "name=\"windowY\" val=\"$first_start_y\"" "$settings" || fail "the window crept down under the window manager"

#---------------------------------------------------------------------------------------------------
echo "== an unreadable settings file is set aside and the program starts on the defaults"
# Its device set-up nests 300,000 elements deep: a file that once ended the program at every start.
fresh_home home-unreadable
awk 'BEGIN {
    printf "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n  <VALUE name=\"audioSetup\">"
    for (i = 0; i < 300000; i++) printf "<A>"
    for (i = 0; i < 300000; i++) printf "</A>"
    printf "</VALUE>\n</PROPERTIES>\n"
}' > "$settings"
cp "$settings" "$work/unreadable.settings"
start_vardo vardo-unreadable.log || fail "no VARDO window with an unreadable settings file"
wait_for 60 shows "$strip_colour" || fail "no mute strip on a start with the defaults"
screenshot standalone-unreadable-settings.png
kept=("$(dirname "$settings")"/VARDO_unreadable_*.settings)
[ -f "${kept[0]}" ] || fail "the unreadable settings file was not set aside"
cmp -s "${kept[0]}" "$work/unreadable.settings" || fail "the settings file set aside is not the player's file"
end_with INT
[ "$("$audio_tool" state "$settings" isAmpOn)" = "1" ] || fail "no readable settings file after a start on the defaults"

#---------------------------------------------------------------------------------------------------
echo "== kills during saves leave the settings file whole"
# The program's own settings save, run over and over by a writer that is killed at a moment of
# its own each round, until enough kills have landed inside a save: each such kill leaves its
# temporary file behind, and the settings file must still hold a whole state.
fresh_home home-killed-saves
settings_dir="$(dirname "$settings")"
interrupted=0
rounds=0
while [ "$interrupted" -lt 5 ]; do
    rounds=$((rounds + 1))
    [ "$rounds" -le 300 ] || fail "only $interrupted of 300 kills landed inside a save"
    "$audio_tool" write-states > "$work/writer.log" 2>&1 &
    writer=$!
    pids+=("$writer")
    wait_for 60 grep -q writing "$work/writer.log" || fail "the settings writer did not start"
    # Not a wait for an effect: a random moment, so that the kills fall at every point of a save.
    sleep "0.$((RANDOM % 10))$((RANDOM % 10))"
    kill -KILL "$writer"
    wait_exit "$writer" 60 || fail "the settings writer did not end on SIGKILL"
    "$audio_tool" check-states > "$work/check.log" 2>&1 \
        || fail "a kill during a save left a damaged settings file: $(cat "$work/check.log")"
    interrupted=$(find "$settings_dir" -name '.vardo-*.part' | wc -l)
done
echo "$interrupted of $rounds kills landed inside a save; the settings file stayed whole"

echo "== the next start removes what the killed saves left, once no save can still be using it"
# The files the kills left, aged past any save in progress, and a file of the player's that only
# looks alike. The writer opens the settings file (and clears its folder) before its first write.
mapfile -t leftovers < <(find "$settings_dir" -name '.vardo-*.part')
lookalike="$settings_dir/.vardo-1f.part.bak"
touch "$lookalike"
touch -d '2 hours ago' "${leftovers[@]}" "$lookalike"
"$audio_tool" write-states > "$work/writer.log" 2>&1 &
writer=$!
pids+=("$writer")
wait_for 60 grep -q writing "$work/writer.log" || fail "the settings writer did not start"
kill -KILL "$writer"
wait_exit "$writer" 60 || fail "the settings writer did not end on SIGKILL"
for leftover in "${leftovers[@]}"; do
    [ ! -e "$leftover" ] || fail "a start left $leftover in place"
done
[ -f "$lookalike" ] || fail "a start removed the player's $lookalike"
echo "${#leftovers[@]} leftovers removed, the look-alike kept"

echo "standalone end-to-end test passed"

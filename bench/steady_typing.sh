#!/bin/bash
# Steady typing into the real program, killed in the middle of it: how much
# of the typing the note's row holds.
#
#     bench/steady_typing.sh [--runs 3] [--seconds 8] [--delay-ms 150] [BUILD_DIR]
#
# Each run has a private X server, session bus and XDG folders of its own:
# `tessaly` starts on an empty database (with its dated note), the editor
# takes a click, xdotool types letters DELAY apart for SECONDS (never a pause
# long enough for the store's delay), and as soon as the last key is sent the
# program's process group is killed with SIGKILL. One line per run: the keys
# typed and how long that took, the characters the note's row holds, the keys
# lost and how long before the kill the first lost key was typed (keys lost
# at the typing's own pace).
set -u
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/bench/session.sh"
runs=3
seconds=8
delay=150
build=$here/build
while [ $# -gt 0 ]; do
    case $1 in
    --runs) runs=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --delay-ms) delay=$2; shift 2 ;;
    -*) echo "usage: $0 [--runs N] [--seconds S] [--delay-ms MS] [BUILD_DIR]" >&2; exit 2 ;;
    *) build=$(cd "$1" && pwd); shift ;;
    esac
done
for tool in Xvfb xdotool dbus-daemon sqlite3 setsid; do
    command -v "$tool" >/dev/null || { echo "steady_typing: $tool is missing" >&2; exit 1; }
done
tessaly=$build/app/tessaly
[ -x "$tessaly" ] || { echo "steady_typing: build Tessaly first ($tessaly)" >&2; exit 1; }

work=$(mktemp -d)
xvfb_pid=
bus_pid=
app_pid=
cleanup() {
    [ -n "$app_pid" ] && kill -9 -- "-$app_pid" 2>/dev/null
    [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# One run: prints "typed stored milliseconds" (the last: typing, from the
# first key to the kill).
run_once() {
    local profile
    profile=$(mktemp -d "$work/profile.XXXX")
    mkdir -p "$profile/home" "$profile/config" "$profile/data" "$profile/cache" "$profile/run"
    chmod 700 "$profile/run"
    local bus
    bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1 --nopidfile)
    bus_pid=$(echo "$bus" | sed -n 2p)
    # A session and process group of its own: the kill takes the program
    # and every helper it started, as a crash of the session would.
    env -i PATH="$PATH" DISPLAY="$DISPLAY" HOME="$profile/home" XDG_CONFIG_HOME="$profile/config" \
        XDG_DATA_HOME="$profile/data" XDG_CACHE_HOME="$profile/cache" XDG_RUNTIME_DIR="$profile/run" \
        DBUS_SESSION_BUS_ADDRESS="$(echo "$bus" | sed -n 1p)" LANG=C.UTF-8 \
        setsid "$tessaly" >"$profile/log" 2>&1 &
    app_pid=$!
    local window
    window=$(xdotool search --sync --onlyvisible --name 'Tessaly|[0-9]' 2>/dev/null | head -1)
    local database
    for _ in $(seq 200); do
        database=$(find "$profile/data" -name '*.sqlite' 2>/dev/null | head -1)
        [ -n "$database" ] && break
        sleep 0.05
    done
    # Settled: the dated note stored and the window drawn.
    sleep 3
    # The editor is the window's left half; a click there puts the caret
    # in the text.
    eval "$(xdotool getwindowgeometry --shell "$window")"
    xdotool mousemove --window "$window" $((WIDTH / 4)) $((HEIGHT / 2)) click 1
    sleep 0.5
    xdotool key --window "$window" ctrl+End
    local keys=$((seconds * 1000 / delay)) text=
    for i in $(seq "$keys"); do
        text+=$(printf "\\x$(printf %x $((97 + i % 26)))")
    done
    local began=${EPOCHREALTIME/./}
    # xdotool waits half its delay after each press and half after each
    # release: twice the delay gives one key each DELAY.
    xdotool type --delay $((delay * 2)) "$text"
    kill -9 -- "-$app_pid" 2>/dev/null
    local took=$(((${EPOCHREALTIME/./} - began) / 1000))
    wait "$app_pid" 2>/dev/null
    app_pid=
    kill "$bus_pid" 2>/dev/null || true
    bus_pid=
    local stored
    stored=$(sqlite3 "$database" "SELECT coalesce(max(length(rawText)), 0) FROM note WHERE deletedAt IS NULL" 2>/dev/null)
    echo "$keys ${stored:-0} $took"
}

start_x "$work/display"
echo "display $DISPLAY; $runs runs; keys ${delay} ms apart for ${seconds} s, then kill -9"
for run in $(seq "$runs"); do
    read -r typed stored took < <(run_once)
    lost=$((typed - stored))
    # The keys come a little slower than the delay: each lost key counts
    # for the typing's own pace.
    printf 'run %d: typed %d in %d ms, row holds %d, lost %d (the last %d ms)\n' "$run" "$typed" "$took" \
        "$stored" "$lost" $((lost * took / typed))
done

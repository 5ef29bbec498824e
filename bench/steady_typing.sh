#!/bin/bash
# Steady typing into the real program: how much of the typing the note's row
# holds when the program is killed in the middle of it, and how long each key
# takes to reach the screen.
#
#     bench/steady_typing.sh [--runs 3] [--seconds 8] [--delay-ms 150]
#                            [--note dated|slow|long] [BUILD_DIR]
#
# The notes typed into:
#   dated  the dated note `tessaly` makes on an empty database (the default).
#   slow   a note of a vault folder whose store pass takes seconds: 185,000
#          characters, 6,000 tasks "+ beta alpha N" and 6,000 completion
#          lines "- alpha beta", each matched against the tasks.
#   long   a vault note of 50,000 mixed lines (session.sh's mixed_note, 1 MB).
#
# Each run has a private X server, session bus and XDG folders of its own:
# the window shows the note, the editor takes a click and the caret goes to
# the note's end (an empty last line), and key_to_screen (built here from
# bench/key_to_screen.c) presses letters DELAY apart for SECONDS (never a
# pause long enough for the store's delay) and takes the time from each key
# to the editor's next draw. For dated and slow, the program's process group
# is killed with SIGKILL as soon as the last key is sent; one line per run:
# the keys typed and how long that took, the characters the note's row
# gained, the keys lost and how long before the kill the first lost key was
# typed (keys lost at the typing's own pace). For long, the keys get two
# seconds to be drawn before the kill; one line per run: key-to-screen
# median, 90th percentile, the longest wait (the window standing still with
# a key pending) and the keys that waited over 100 ms.
#
# Needs Xvfb, xdotool, dbus-daemon, sqlite3, setsid, a C compiler and the
# development files of xcb, xcb-xtest and xcb-damage (Debian:
# libxcb-xtest0-dev, libxcb-damage0-dev).
set -u
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/bench/session.sh"
runs=3
seconds=8
delay=150
note=dated
build=$here/build
while [ $# -gt 0 ]; do
    case $1 in
    --runs) runs=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --delay-ms) delay=$2; shift 2 ;;
    --note) note=$2; shift 2 ;;
    -*) echo "usage: $0 [--runs N] [--seconds S] [--delay-ms MS] [--note dated|slow|long] [BUILD_DIR]" >&2; exit 2 ;;
    *) build=$(cd "$1" && pwd); shift ;;
    esac
done
case $note in
dated | slow | long) ;;
*) echo "steady_typing: --note is dated, slow or long" >&2; exit 2 ;;
esac
for tool in Xvfb xdotool xwininfo dbus-daemon sqlite3 setsid cc pkg-config; do
    command -v "$tool" >/dev/null || { echo "steady_typing: $tool is missing" >&2; exit 1; }
done
pkg-config --exists xcb xcb-xtest xcb-damage ||
    { echo "steady_typing: the development files of xcb, xcb-xtest and xcb-damage are missing" >&2; exit 1; }
tessaly=$build/app/tessaly
cli=$build/tools/tessaly-cli/tessaly-cli
[ -x "$tessaly" ] || { echo "steady_typing: build Tessaly first ($tessaly)" >&2; exit 1; }
[ "$note" = dated ] || [ -x "$cli" ] || { echo "steady_typing: build tessaly-cli first ($cli)" >&2; exit 1; }

work=$(mktemp -d)
work=$(cd "$work" && pwd -P)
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

typist=$work/key_to_screen
# shellcheck disable=SC2046
cc -O2 -o "$typist" "$here/bench/key_to_screen.c" $(pkg-config --cflags --libs xcb xcb-xtest xcb-damage) ||
    { echo "steady_typing: key_to_screen does not build" >&2; exit 1; }

# The note typed into, ending with an empty line for the caret.
write_note() {
    case $note in
    slow)
        awk 'BEGIN {
            for (n = 1; n <= 6000; ++n) print "+ beta alpha " n
            for (n = 1; n <= 6000; ++n) print "- alpha beta"
        }'
        ;;
    long)
        mixed_note 50000
        echo
        ;;
    esac
}

# One run: prints "typed gained" on its first line, then key_to_screen's
# summary.
run_once() {
    local profile
    profile=$(mktemp -d "$work/profile.XXXX")
    mkdir -p "$profile/home" "$profile/config/Tessaly" "$profile/data" "$profile/cache" "$profile/run"
    chmod 700 "$profile/run"
    local database=$profile/data/Tessaly/db.sqlite title= initial=0
    if [ "$note" != dated ]; then
        local vault=$profile/vault
        mkdir -p "$vault"
        title=Typed
        write_note >"$vault/$title.tessaly"
        printf '{\n    "vaultBookmarkData": {\n        "$data": "%s"\n    }\n}\n' "$(printf '%s' "$vault" | base64 -w0)" \
            >"$profile/config/Tessaly/settings.json"
    fi
    local bus
    bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1 --nopidfile)
    bus_pid=$(echo "$bus" | sed -n 2p)
    local run_env=(env -i PATH="$PATH" DISPLAY="$DISPLAY" HOME="$profile/home" XDG_CONFIG_HOME="$profile/config"
        XDG_DATA_HOME="$profile/data" XDG_CACHE_HOME="$profile/cache" XDG_RUNTIME_DIR="$profile/run"
        DBUS_SESSION_BUS_ADDRESS="$(echo "$bus" | sed -n 1p)" LANG=C.UTF-8)
    # A session and process group of its own: the kill takes the program
    # and every helper it started, as a crash of the session would.
    "${run_env[@]}" setsid "$tessaly" >"$profile/log" 2>&1 &
    app_pid=$!
    local window
    window=$(xdotool search --sync --onlyvisible --name 'Tessaly|[0-9]|Typed' 2>/dev/null | head -1)
    for _ in $(seq 600); do
        [ -f "$database" ] && break
        sleep 0.05
    done
    q() { sqlite3 -cmd '.timeout 5000' "$database" "$1" 2>/dev/null; }
    if [ -n "$title" ]; then
        local uuid=
        for _ in $(seq 600); do
            uuid=$(q "SELECT uuid FROM note WHERE title = '$title' AND deletedAt IS NULL")
            [ -n "$uuid" ] && break
            sleep 0.1
        done
        [ -n "$uuid" ] || { echo "steady_typing: the vault's note was not taken in" >&2; return 1; }
        initial=$(q "SELECT length(rawText) FROM note WHERE uuid = '$uuid'")
        # The bus name is there once the program answers.
        local shown=
        for _ in $(seq 600); do
            if "${run_env[@]}" "$cli" open "$uuid" >/dev/null 2>&1 &&
                xwininfo -root -tree 2>/dev/null | grep -q "\"$title\""; then
                shown=1
                break
            fi
            sleep 0.1
        done
        [ -n "$shown" ] || { echo "steady_typing: the window does not show \"$title\"" >&2; return 1; }
        # Its items stored: the load's sync pass is over.
        for _ in $(seq 1200); do
            [ "$(q "SELECT count(*) > 0 FROM noteItem WHERE noteId = (SELECT id FROM note WHERE uuid = '$uuid')")" = 1 ] && break
            sleep 0.1
        done
    fi
    # Settled: the note stored and the window drawn.
    sleep 3
    # The editor is the window's left half; a click there puts the caret
    # in the text.
    eval "$(xdotool getwindowgeometry --shell "$window")"
    xdotool mousemove --window "$window" $((WIDTH / 4)) $((HEIGHT / 2)) click 1
    sleep 0.5
    xdotool key --window "$window" ctrl+End
    sleep 1
    local keys=$((seconds * 1000 / delay))
    local tail=0
    [ "$note" = long ] && tail=2000
    "$typist" "$window" "$keys" "$delay" "$tail" 0 0 $((WIDTH / 2)) "$HEIGHT" >"$profile/keys"
    kill -9 -- "-$app_pid" 2>/dev/null
    wait "$app_pid" 2>/dev/null
    app_pid=
    kill "$bus_pid" 2>/dev/null || true
    bus_pid=
    local stored
    if [ -n "$title" ]; then
        stored=$(q "SELECT length(rawText) FROM note WHERE title = '$title' AND deletedAt IS NULL")
    else
        stored=$(q "SELECT coalesce(max(length(rawText)), 0) FROM note WHERE deletedAt IS NULL")
    fi
    echo "$keys $((${stored:-0} - initial))"
    grep '^summary' "$profile/keys" || echo "summary: no summary"
}

start_x "$work/display"
case $note in
dated) what="the dated note" ;;
slow) what="a note of 6,000 tasks and 6,000 completion lines" ;;
long) what="a note of 50,000 mixed lines" ;;
esac
echo "display $DISPLAY; $runs runs into $what; keys ${delay} ms apart for ${seconds} s, then kill -9"
for run in $(seq "$runs"); do
    if ! { read -r typed stored && read -r summary; } < <(run_once); then
        echo "run $run: failed"
        continue
    fi
    if [ "$note" = long ]; then
        printf 'run %d: key to screen (ms) %s\n' "$run" "${summary#summary: }"
        continue
    fi
    # From the first key to the last, and the kill with it.
    took=$(echo "$summary" | sed -n 's/.* span \([0-9]*\).*/\1/p')
    took=$((${took:-0} + delay))
    lost=$((typed - stored))
    # The keys come a little slower than the delay: each lost key counts
    # for the typing's own pace.
    printf 'run %d: typed %d in %d ms, row holds %d, lost %d (the last %d ms)\n' "$run" "$typed" "$took" \
        "$stored" "$lost" $((lost * took / typed))
done

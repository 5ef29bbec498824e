#!/bin/bash
# Steady typing into the real program: how much of the typing the note's row
# holds when the program is killed in the middle of it, and how long each key
# takes to reach the screen.
#
#     bench/steady_typing.sh [--runs 3] [--seconds 8] [--delay-ms 150]
#                            [--note dated|short|slow|long|jamo|emoji-zwj|emoji-family]
#                            [--field text|title]
#                            [BUILD_DIR]
#
# The notes typed into:
#   dated  the dated note `tessaly` makes on an empty database (the default).
#   short  a note of three lines in a vault folder.
#   slow   a vault note whose store pass takes seconds: 185,000 characters,
#          6,000 tasks "+ beta alpha N" and 6,000 completion lines
#          "- alpha beta", each matched against the tasks.
#   long   a vault note of 50,000 mixed lines (session.sh's mixed_note, 1 MB).
#   jamo          a vault note of one line of a mebibyte (less a KiB, room
#                 for the keys the text limit takes): Hangul vowel letters,
#                 one character however many. The keys go at the line's
#                 end.
#   emoji-zwj     the same of a man and a zero-width joiner, over and over
#                 (one character).
#   emoji-family  the same of family sequences (man, woman, girl, boy
#                 joined), a character each.
# With a colour emoji font installed (Debian: fonts-noto-color-emoji) the
# emoji notes are drawn in colour, as on most desktops; the program sees
# the machine's fonts.
# The keys go into the note's text (at its end, an empty last line) or, with
# --field title, into its title field (in place of the title).
#
# Each run has a private X server, session bus and XDG folders of its own:
# the window shows the note, a click puts the caret where the keys go, and
# key_to_screen (built here from bench/key_to_screen.c) presses letters
# DELAY apart for SECONDS (never a pause long enough for the store's delay)
# and takes the time from each key to the editor's next draw. For long and
# the notes of one long line, the keys get two seconds to be drawn before the program's
# process group is killed with SIGKILL; one line per run: key-to-screen
# median, 90th percentile, the longest wait (the window standing still with a key
# pending) and the keys that waited over 100 ms. Otherwise the kill comes as
# soon as the last key is sent; one line per run: the keys typed and how
# long that took, the characters the note's row gained (for the title: the
# typed title's characters the row's title holds), the keys lost and how
# long before the kill the first lost key was typed (keys lost at the
# typing's own pace); for a vault note's title, also the note files the
# vault folder holds.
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
field=text
build=$here/build
usage="usage: $0 [--runs N] [--seconds S] [--delay-ms MS] [--note dated|short|slow|long|jamo|emoji-zwj|emoji-family]
    [--field text|title] [BUILD_DIR]"
while [ $# -gt 0 ]; do
    case $1 in
    --runs) runs=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --delay-ms) delay=$2; shift 2 ;;
    --note) note=$2; shift 2 ;;
    --field) field=$2; shift 2 ;;
    -*) echo "$usage" >&2; exit 2 ;;
    *) build=$(cd "$1" && pwd); shift ;;
    esac
done
case $note in
dated | short | slow | long | jamo | emoji-zwj | emoji-family) ;;
*) echo "$usage" >&2; exit 2 ;;
esac
case $field in
text | title) ;;
*) echo "$usage" >&2; exit 2 ;;
esac
need_tools steady_typing Xvfb xdotool xwininfo dbus-daemon sqlite3 setsid cc pkg-config python3
pkg-config --exists xcb xcb-xtest xcb-damage ||
    { echo "steady_typing: the development files of xcb, xcb-xtest and xcb-damage are missing" >&2; exit 1; }
tessaly=$build/app/tessaly
cli=$build/tools/tessaly-cli/tessaly-cli
[ -x "$tessaly" ] || { echo "steady_typing: build Tessaly first ($tessaly)" >&2; exit 1; }
[ "$note" = dated ] || [ -x "$cli" ] || { echo "steady_typing: build tessaly-cli first ($cli)" >&2; exit 1; }

make_work

typist=$work/key_to_screen
# shellcheck disable=SC2046
cc -O2 -o "$typist" "$here/bench/key_to_screen.c" $(pkg-config --cflags --libs xcb xcb-xtest xcb-damage) ||
    { echo "steady_typing: key_to_screen does not build" >&2; exit 1; }

# The vault note typed into, ending with an empty line for the caret.
write_note() {
    case $note in
    short)
        printf '+ a task\nplain words\n\n'
        ;;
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
    # Whole sequences up to a KiB short of the text limit's mebibyte on
    # one line, the last of the note.
    jamo)
        python3 -c 'import sys; u = "".join(map(chr, range(0x1161, 0x1176))); sys.stdout.write(u * (((1 << 20) - 1024) // 63))'
        ;;
    emoji-zwj)
        python3 -c 'import sys; u = "\U0001F468\u200D"; sys.stdout.write(u * (((1 << 20) - 1024) // 7))'
        ;;
    emoji-family)
        python3 -c 'import sys; u = "\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466"; sys.stdout.write(u * (((1 << 20) - 1024) // 25))'
        ;;
    esac
}

# One run: prints "typed gained [files]" on its first line (files: the note
# files of the vault folder, for its title), then key_to_screen's summary.
run_once() {
    local profile
    profile=$(mktemp -d "$work/profile.XXXX")
    local database=$profile/data/Tessaly/db.sqlite title= initial=0 vault=
    [ "$note" = dated ] || vault=$profile/vault
    make_profile "$profile" "$vault"
    if [ -n "$vault" ]; then
        title=Typed
        write_note >"$vault/$title.tessaly"
    fi
    local run_env bus_address
    start_session "$profile"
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
    local id
    if [ -n "$title" ]; then
        local uuid=
        for _ in $(seq 600); do
            uuid=$(q "SELECT uuid FROM note WHERE title = '$title' AND deletedAt IS NULL")
            [ -n "$uuid" ] && break
            sleep 0.1
        done
        [ -n "$uuid" ] || { echo "steady_typing: the vault's note was not taken in" >&2; return 1; }
        id=$(q "SELECT id FROM note WHERE uuid = '$uuid'")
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
            [ "$(q "SELECT count(*) > 0 FROM noteItem WHERE noteId = $id")" = 1 ] && break
            sleep 0.1
        done
    else
        for _ in $(seq 600); do
            id=$(q "SELECT max(id) FROM note WHERE deletedAt IS NULL")
            [ -n "$id" ] && break
            sleep 0.1
        done
    fi
    [ "$field" = text ] && initial=$(q "SELECT length(rawText) FROM note WHERE id = $id")
    # Settled: the note stored and the window drawn.
    sleep 3
    eval "$(xdotool getwindowgeometry --shell "$window")"
    if [ "$field" = text ]; then
        # The editor is the window's left half; a click there puts the
        # caret in the text.
        xdotool mousemove --window "$window" $((WIDTH / 4)) $((HEIGHT / 2)) click 1
        sleep 0.5
        xdotool key --window "$window" ctrl+End
    else
        # The title field is the large line at the top of the editor, under
        # the menu bar; the keys replace the title.
        xdotool mousemove --window "$window" $((WIDTH / 4)) 72 click 1
        sleep 0.5
        xdotool key --window "$window" ctrl+a
    fi
    sleep 1
    local keys=$((seconds * 1000 / delay))
    local tail=0
    case $note in long | jamo | emoji-*) tail=2000 ;; esac
    "$typist" "$window" "$keys" "$delay" "$tail" 0 0 $((WIDTH / 2)) "$HEIGHT" >"$profile/keys"
    kill -9 -- "-$app_pid" 2>/dev/null
    wait "$app_pid" 2>/dev/null
    app_pid=
    kill "$bus_pid" 2>/dev/null || true
    bus_pid=
    if [ "$field" = text ]; then
        local stored
        stored=$(q "SELECT length(rawText) FROM note WHERE id = $id")
        echo "$keys $((${stored:-0} - initial))"
    else
        # The keys type a to z over and over: the row's title holds the
        # typed title up to some key, or none of it.
        local typed= i stored_title files=
        for i in $(seq 0 $((keys - 1))); do
            typed+=$(printf "\\x$(printf %x $((97 + i % 26)))")
        done
        stored_title=$(q "SELECT title FROM note WHERE id = $id")
        local gained=0
        [ -n "$stored_title" ] && [ "${typed#"$stored_title"}" != "$typed" ] && gained=${#stored_title}
        if [ -n "$vault" ]; then
            files=$(cd "$vault" && ls -- *.tessaly 2>/dev/null | sed 's/\.tessaly$//' | tr '\n' ',' | sed 's/,$//')
            [ "$files" = "$stored_title" ] && files="the row's title" || files="\"$files\""
        fi
        echo "$keys $gained $files"
    fi
    grep '^summary' "$profile/keys" || echo "summary: no summary"
}

start_x "$work/display"
case $note in
dated) what="the dated note" ;;
short) what="a short note" ;;
slow) what="a note of 6,000 tasks and 6,000 completion lines" ;;
long) what="a note of 50,000 mixed lines" ;;
jamo) what="a note of a mebibyte of Hangul vowel letters on one line" ;;
emoji-zwj) what="a note of a mebibyte of emoji joined by zero-width joiners on one line" ;;
emoji-family) what="a note of a mebibyte of emoji family sequences on one line" ;;
esac
[ "$field" = title ] && what="the title of $what"
echo "display $DISPLAY; $runs runs into $what; keys ${delay} ms apart for ${seconds} s, then kill -9"
for run in $(seq "$runs"); do
    if ! { read -r typed stored files && read -r summary; } < <(run_once); then
        echo "run $run: failed"
        continue
    fi
    if [ "$note" = long ] || [ "$note" = jamo ] || [ "${note#emoji-}" != "$note" ]; then
        printf 'run %d: key to screen (ms) %s\n' "$run" "${summary#summary: }"
        continue
    fi
    # From the first key to the last, and the kill with it.
    took=$(echo "$summary" | sed -n 's/.* span \([0-9]*\).*/\1/p')
    took=$((${took:-0} + delay))
    lost=$((typed - stored))
    # The keys come a little slower than the delay: each lost key counts
    # for the typing's own pace.
    printf 'run %d: typed %d in %d ms, row holds %d, lost %d (the last %d ms)%s\n' "$run" "$typed" "$took" \
        "$stored" "$lost" $((lost * took / typed)) "${files:+; note files: $files}"
done

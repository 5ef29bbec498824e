#!/bin/bash
# Opens the same notes of 5,000 and 50,000 lines of mixed items in Tessaly and
# in two note editors people use on Linux, gnote (GTK's text view) and
# ghostwriter (Qt, with a Markdown preview), side by side, and prints for each
# the medians of 3 runs of:
#   shown    the time from the start until a window naming the note is mapped
#            (Tessaly's: until it first painted the note, which it loads into
#            the window once mapped);
#   settled  the time until the program's processes are quiet (under 10 ms of
#            processor time in the last half second);
#   memory   the resident memory of those processes 3 s after that.
# Each run has a private X server (Xvfb, no window manager), session bus and
# temporary home and XDG folders, and opens the note from the command line:
#   Tessaly       tessaly Big.tessaly (a new window for the imported file);
#   gnote         the note written as Big.note in a notes folder of its own,
#                 then gnote --note-path=FOLDER --open-note=Big;
#   ghostwriter   ghostwriter Big.md.
# The three get the same text; a program that is not installed is skipped.
# gnote and ghostwriter are for this measurement only: nothing in the project
# uses them. Run by hand on a quiet machine, never in CI:
#   bench/peers.sh [--lines 5000,50000] [--runs 3] [--only tessaly,gnote,ghostwriter]
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
source "$here/bench/session.sh"
tessaly=${TESSALY:-$here/build/app/tessaly}
line_counts=5000,50000
runs=3
only=tessaly,gnote,ghostwriter
while [ $# -gt 0 ]; do
    case $1 in
    --lines) line_counts=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --only) only=$2; shift 2 ;;
    *) echo "usage: $0 [--lines 5000,50000] [--runs 3] [--only tessaly,gnote,ghostwriter]" >&2; exit 2 ;;
    esac
done
for tool in Xvfb xdotool dbus-daemon awk; do
    command -v "$tool" >/dev/null || { echo "peers: $tool is missing" >&2; exit 1; }
done
[ -x "$tessaly" ] || { echo "peers: build Tessaly first ($tessaly)" >&2; exit 1; }

work=$(mktemp -d)
xvfb_pid=
bus_pid=
app_pid=
cleanup() {
    [ -n "$app_pid" ] && stop_tree "$app_pid"
    [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

now_ms() { local us=${EPOCHREALTIME/./}; echo $((us / 1000)); }

# The process and all its descendants.
tree() {
    local pid=$1 child
    echo "$pid"
    for child in $(pgrep -P "$pid" 2>/dev/null); do
        tree "$child"
    done
}

stop_tree() {
    local pids
    pids=$(tree "$1")
    kill $pids 2>/dev/null || true
    for _ in $(seq 50); do
        kill -0 "$1" 2>/dev/null || break
        sleep 0.1
    done
    kill -9 $(tree "$1") 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}

# Processor time of the tree in ms (utime + stime of each process).
cpu_ms() {
    local ticks=0 pid fields
    for pid in $(tree "$1"); do
        # The fields after the command's name, which may hold spaces.
        fields=$(sed 's/^.*) //' "/proc/$pid/stat" 2>/dev/null) || continue
        set -- $fields
        ticks=$((ticks + ${12} + ${13}))
    done
    echo $((ticks * 1000 / $(getconf CLK_TCK)))
}

# Resident memory of the tree in MB.
rss_mb() {
    local kb=0 pid value
    for pid in $(tree "$1"); do
        value=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status" 2>/dev/null) || continue
        kb=$((kb + ${value:-0}))
    done
    echo $((kb / 1024))
}

median() { tr ' ' '\n' | awk '/^[0-9]+$/' | sort -n | awk '{ v[NR] = $1 } END { print NR ? v[int((NR + 1) / 2)] : "-" }'; }


# The same text as a gnote note (its first line is the title).
gnote_note() {
    local stamp
    stamp=$(date -u +%Y-%m-%dT%H:%M:%S.0000000+00:00)
    printf '<?xml version="1.0" encoding="utf-8"?>\n'
    printf '<note version="0.3" xmlns:link="http://beatniksoftware.com/tomboy/link" '
    printf 'xmlns:size="http://beatniksoftware.com/tomboy/size" xmlns="http://beatniksoftware.com/tomboy">\n'
    printf '<title>Big</title>\n<text xml:space="preserve"><note-content version="0.1">Big\n'
    sed -e 's/&/\&amp;/g' -e 's/</\&lt;/g' -e 's/>/\&gt;/g' "$1"
    printf '</note-content></text>\n'
    printf '<last-change-date>%s</last-change-date>\n<last-metadata-change-date>%s</last-metadata-change-date>\n' \
        "$stamp" "$stamp"
    printf '<create-date>%s</create-date>\n<cursor-position>0</cursor-position>\n' "$stamp"
    printf '<selection-bound-position>-1</selection-bound-position>\n<width>900</width>\n<height>700</height>\n'
    printf '<x>0</x>\n<y>0</y>\n<open-on-startup>False</open-on-startup>\n</note>\n'
}


# The time in ms at which the first top-level window whose name matches the
# pattern was mapped, from the map events stamped into the file; none yet.
mapped_at() {
    local events=$1 pattern=$2 stamp window
    awk '/MapNotify event/ { stamp = $1; next }
         stamp && / window 0x/ { for (i = 1; i <= NF; ++i) if ($i == "window") w = $(i + 1);
                                 if ($0 !~ /override YES/) print stamp, w; stamp = "" }' "$events" |
        tr -d ',' | while read -r stamp window; do
            if xdotool getwindowname "$window" 2>/dev/null | grep -Eq "$pattern"; then
                echo $((stamp / 1000))
                return
            fi
        done
}

# One run: prints "shown settled memory" (ms ms MB), or "- - -".
run_once() {
    local program=$1 note=$2 profile
    profile=$(mktemp -d "$work/profile.XXXX")
    mkdir -p "$profile/home" "$profile/config" "$profile/data" "$profile/cache" "$profile/run" "$profile/files"
    chmod 700 "$profile/run"
    # The window that shows the note: Tessaly's for the file (its first
    # window holds a note of its own), gnote's one window (the note opens in
    # a tab of it), ghostwriter's for the file.
    local -a command
    local window
    case $program in
    tessaly)
        cp "$note" "$profile/files/Big.tessaly"
        command=("$tessaly" "$profile/files/Big.tessaly")
        window=Big ;;
    gnote)
        mkdir -p "$profile/notes"
        gnote_note "$note" >"$profile/notes/0b1d5e3a-0000-4000-8000-000000000001.note"
        command=(gnote "--note-path=$profile/notes" --open-note=Big)
        window=. ;;
    ghostwriter)
        cp "$note" "$profile/files/Big.md"
        command=(ghostwriter "$profile/files/Big.md")
        window=Big ;;
    esac
    # Every map of a top-level window, stamped as it arrives.
    (stdbuf -oL xev -root -event substructure |
        while IFS= read -r line; do printf '%s %s\n' "${EPOCHREALTIME/./}" "$line"; done) >"$profile/maps" 2>/dev/null &
    local watcher=$!
    sleep 0.3
    local bus
    bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1 --nopidfile)
    bus_pid=$(echo "$bus" | sed -n 2p)
    local start shown= settled= memory=
    start=$(now_ms)
    # ghostwriter's preview engine refuses to start for root with its sandbox.
    env -i PATH="$PATH" DISPLAY="$DISPLAY" HOME="$profile/home" XDG_CONFIG_HOME="$profile/config" \
        QTWEBENGINE_DISABLE_SANDBOX=1 \
        XDG_DATA_HOME="$profile/data" XDG_CACHE_HOME="$profile/cache" XDG_RUNTIME_DIR="$profile/run" \
        DBUS_SESSION_BUS_ADDRESS="$(echo "$bus" | sed -n 1p)" LANG=C.UTF-8 \
        QT_LOGGING_RULES=com.orvend.Tessaly.Startup.info=true \
        "${command[@]}" >"$profile/log" 2>&1 &
    app_pid=$!
    local deadline=$((start + 120000))
    while [ "$(now_ms)" -lt "$deadline" ] && kill -0 "$app_pid" 2>/dev/null; do
        local at
        at=$(mapped_at "$profile/maps" "$window")
        if [ -n "$at" ]; then
            shown=$((at - start))
            break
        fi
        sleep 0.05
    done
    stop_tree "$watcher"
    if [ -n "$shown" ] && [ "$program" = tessaly ]; then
        # Tessaly maps the note's window before it loads the note into it:
        # shown is its first paint with the note, as its start-up log tells
        # it (the second window's), in ms since the process started.
        local painted=
        while [ "$(now_ms)" -lt "$deadline" ] && [ -z "$painted" ]; do
            painted=$(grep -o 'Window shown [0-9]* ms' "$profile/log" | sed -n 2p | tr -dc '0-9')
            sleep 0.05
        done
        [ -n "$painted" ] && [ "$painted" -gt "$shown" ] && shown=$painted
    fi
    if [ -n "$shown" ]; then
        # Quiet: under 10 ms of processor time over the last half second.
        local -a times=() cpus=()
        while [ "$(now_ms)" -lt "$deadline" ]; do
            local at cpu i
            at=$(now_ms)
            cpu=$(cpu_ms "$app_pid")
            times+=("$at")
            cpus+=("$cpu")
            for i in "${!times[@]}"; do
                if [ "${times[$i]}" -ge $((at - 500)) ]; then
                    if [ $((at - times[0])) -ge 500 ] && [ $((cpu - cpus[$i])) -lt 10 ]; then
                        settled=$((times[$i] - start))
                    fi
                    break
                fi
            done
            [ -n "$settled" ] && break
            sleep 0.05
        done
        sleep 3
        memory=$(rss_mb "$app_pid")
    fi
    stop_tree "$app_pid"
    app_pid=
    kill "$bus_pid" 2>/dev/null || true
    bus_pid=
    echo "${shown:--} ${settled:--} ${memory:--}"
}

start_x "$work/display"
echo "display $DISPLAY; $runs runs each; shown / settled / memory, medians"
printf '| note | %s |\n' "$(echo "$only" | sed 's/,/ | /g')"
printf '|---|%s\n' "$(echo "$only" | sed 's/[^,]*/---|/g; s/,//g')"
for lines in ${line_counts//,/ }; do
    note=$work/big-$lines.txt
    mixed_note "$lines" >"$note"
    row="| $(printf "%'d" "$lines") lines |"
    for program in ${only//,/ }; do
        if [ "$program" != tessaly ] && ! command -v "$program" >/dev/null; then
            row="$row not installed |"
            continue
        fi
        shown_all= settled_all= memory_all=
        for _ in $(seq "$runs"); do
            read -r s t m < <(run_once "$program" "$note")
            shown_all="$shown_all $s" settled_all="$settled_all $t" memory_all="$memory_all $m"
        done
        row="$row $(echo "$shown_all" | median) / $(echo "$settled_all" | median) ms / $(echo "$memory_all" | median) MB |"
    done
    echo "$row"
done

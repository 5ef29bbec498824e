#!/bin/bash
# Steady typing into the real program while another program renames the
# note's file, or deletes it and writes it back: where the typed keys end up.
#
#     bench/renamed_file.sh [--runs 4] [--way rename|delete|both] [--seconds 10]
#                           [--at 6] [--delay-ms 150] [BUILD_DIR]
#
# Each run has a private X server, session bus and XDG folders of its own, and
# a vault folder holding Alpha.tessaly, Zeta.tessaly and Sentinel.tessaly.
# `tessaly` (BUILD_DIR/app/tessaly) starts on an empty database, takes them
# in and is made to show Alpha (tessaly-cli open); the editor takes a click
# and xdotool types tokens " k1", " k2", ... at the end of the text, one key
# every DELAY for SECONDS. AT seconds into the typing another program
#   rename: runs `mv Alpha.tessaly Beta.tessaly` (a sync tool, a file manager);
#   delete: removes Alpha.tessaly and writes the bytes it held back 1 s later.
# The typing goes on to its end; 7 s later (the row's store and the file's
# delayed write done) the program's process group is killed with SIGKILL, and
# the database and the vault folder tell where each typed token is: in the
# row of the note typed into (found by its uuid, whatever its title now) and
# in that note's file, in another note's row, only in notes in the trash, or
# nowhere. One line per run, then one line per note.
set -u
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/bench/session.sh"
runs=4
way=both
seconds=10
at=6
delay=150
build=$here/build
while [ $# -gt 0 ]; do
    case $1 in
    --runs) runs=$2; shift 2 ;;
    --way) way=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --at) at=$2; shift 2 ;;
    --delay-ms) delay=$2; shift 2 ;;
    -*) echo "usage: $0 [--runs N] [--way rename|delete|both] [--seconds S] [--at S] [--delay-ms MS] [BUILD_DIR]" >&2
        exit 2 ;;
    *) build=$(cd "$1" && pwd); shift ;;
    esac
done
case $way in
rename | delete | both) ;;
*) echo "renamed_file: --way is rename, delete or both" >&2; exit 2 ;;
esac
need_tools renamed_file Xvfb xdotool xwininfo dbus-daemon sqlite3 setsid python3
tessaly=$build/app/tessaly
cli=$build/tools/tessaly-cli/tessaly-cli
[ -x "$tessaly" ] || { echo "renamed_file: build Tessaly first ($tessaly)" >&2; exit 1; }
[ -x "$cli" ] || { echo "renamed_file: build tessaly-cli first ($cli)" >&2; exit 1; }

make_work

# Where the tokens k1..kN are: the run's summary line, then one line a note.
report() {
    python3 - "$@" <<'PY'
import os, re, sqlite3, sys
database, vault, uuid, tokens, label = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5]
token = re.compile(r'(?<![0-9A-Za-z])k([0-9]+)(?![0-9])')

def found(text):
    return {int(m) for m in token.findall(text or '') if 1 <= int(m) <= tokens}

def read(path):
    try:
        with open(path, encoding='utf-8') as f:
            return f.read()
    except OSError:
        return None

db = sqlite3.connect(database)
notes = db.execute('SELECT uuid, title, deletedAt IS NOT NULL, rawText FROM note ORDER BY id').fetchall()
typed = [n for n in notes if n[0] == uuid]
if not typed:
    print('%s: the note typed into is gone from the database' % label)
    sys.exit(0)
_, title, trashed, text = typed[0]
# The note's file as the vault names it: its title, in the trash folder for
# a trashed note (titles here need no mapping).
file_path = os.path.join(vault, '.tessaly', 'trash', title + '.tessaly') if trashed else os.path.join(vault, title + '.tessaly')
file_text = read(file_path)
in_row = found(text)
in_file = found(file_text)
elsewhere_live = set()
in_trash = set()
for n in notes:
    if n[0] == uuid:
        continue
    (in_trash if n[2] else elsewhere_live).update(found(n[3]) | found(n[1]))
if trashed:
    in_trash |= in_row
live_rows = (set() if trashed else in_row) | elsewhere_live
everywhere = live_rows | in_trash
print('%s: typed %d tokens; the note typed into is %s "%s": row %d, file %s %s; in other live notes %d; '
      'only in the trash %d; in no live row %d; nowhere %d' % (
          label, tokens, 'trashed' if trashed else 'live', title, len(in_row), os.path.basename(file_path),
          '%d' % len(in_file) if file_text is not None else 'missing', len(elsewhere_live),
          len(in_trash - live_rows), tokens - len(live_rows), tokens - len(everywhere)))
for n in notes:
    print('    %s "%s"%s: %d tokens in its row' % ('trashed' if n[2] else 'live   ', n[1],
                                                    ' (typed into)' if n[0] == uuid else '', len(found(n[3]) | found(n[1]))))
PY
}

# One run of the way $1, numbered $2.
run_once() {
    local how=$1 number=$2
    local profile=$work/profile.$number vault=$work/vault.$number
    make_profile "$profile" "$vault"
    local database=$profile/data/Tessaly/db.sqlite
    printf 'Alpha\nthe note typed into\n' >"$vault/Alpha.tessaly"
    printf 'Zeta\nanother note\n' >"$vault/Zeta.tessaly"
    printf 'Sentinel\n' >"$vault/Sentinel.tessaly"
    local run_env bus_address note_uuid note_window
    start_session "$profile"
    show_note "$tessaly" "$cli" "$profile" "$vault" 3 Alpha "run $number" || return 1
    local uuid=$note_uuid window=$note_window
    local keys=$((seconds * 1000 / delay)) text= tokens=0
    while [ ${#text} -lt "$keys" ]; do
        tokens=$((tokens + 1))
        text+=" k$tokens"
    done
    local began=${EPOCHREALTIME/./}
    # xdotool waits half its delay after each press and half after each
    # release: twice the delay gives one key each DELAY.
    xdotool type --delay $((delay * 2)) "$text" &
    typist_pid=$!
    sleep "$at"
    case $how in
    rename) mv "$vault/Alpha.tessaly" "$vault/Beta.tessaly" ;;
    delete)
        cp "$vault/Alpha.tessaly" "$work/held.$number"
        rm "$vault/Alpha.tessaly"
        sleep 1
        cp "$work/held.$number" "$vault/.Alpha.back" && mv "$vault/.Alpha.back" "$vault/Alpha.tessaly"
        ;;
    esac
    wait "$typist_pid"
    typist_pid=
    local took=$(((${EPOCHREALTIME/./} - began) / 1000))
    # The row's store and the file's delayed write after the last key.
    sleep 7
    kill -9 -- "-$app_pid" 2>/dev/null
    wait "$app_pid" 2>/dev/null
    app_pid=
    kill "$bus_pid" 2>/dev/null
    bus_pid=
    report "$database" "$vault" "$uuid" "$tokens" "run $number ($how at ${at} s, ${#text} keys in $took ms)"
}

start_x "$work/display"
echo "display $DISPLAY; $runs runs of each way; keys ${delay} ms apart for ${seconds} s, the file moved ${at} s in"
ways=$way
[ "$way" = both ] && ways="rename delete"
number=0
for how in $ways; do
    for _ in $(seq "$runs"); do
        number=$((number + 1))
        run_once "$how" "$number"
    done
done

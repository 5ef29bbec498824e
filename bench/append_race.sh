#!/bin/bash
# An append from outside racing another program's save of the same note,
# while the vault folder's event queue is busy storing other notes: how often
# the appended line is lost or doubled, or the other program's text lost.
#
#     bench/append_race.sh [--rounds 100] [--others 600] [--log FILE] [BUILD_DIR]
#
# One private X server, session bus and XDG folders for the whole run. The
# settings name a vault folder holding OTHERS notes "Other NNN", the note
# "Target" (the one appended to), "Sentinel" and "Shown"; the real program
# (BUILD_DIR/app/tessaly) starts on an empty database, takes them in, and is
# made to show "Shown" (tessaly-cli open), so that Target is open nowhere.
# Each round:
#   1. every Other file is written again with a text of the round's own, then
#      Target's file is replaced in one step (a temporary file renamed over
#      it, as editors save) with a text of the round's own;
#   2. after a random 250-410 ms, `tessaly-cli add-text TARGET-UUID LINE`
#      appends a line of the round's own (its exit status is counted);
#   3. once every Other row holds the round's text, Sentinel's file is
#      written: its row taking that text means the queue has written every
#      change it read before, Target's included; then up to 5 s more for
#      Target's row and file to agree (all of it polled with sqlite3);
#   4. checked in the database: the line is in Target's row exactly once, the
#      file holds exactly the row, and the other program's text begins the
#      row or is kept in the trash as "Target (changed on disk)".
# A round that goes wrong gets a line of its own; at the end one summary
# line: rounds, lost (line not in the row, or row and file disagreeing at the
# end), doubled, other program's text lost, tessaly-cli failures, rounds the
# queue did not settle in, how often the other program's text began the row
# or was kept in the trash, and seconds. Lines of the program's log that
# report an error or a kept text are counted; --log keeps the whole log, and
# APPEND_RACE_TRACE=1 prints what each round found. Run by hand, never in CI.
set -u
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/bench/session.sh"
rounds=100
others=600
keep_log=
build=$here/build
while [ $# -gt 0 ]; do
    case $1 in
    --rounds) rounds=$2; shift 2 ;;
    --others) others=$2; shift 2 ;;
    --log) keep_log=$2; shift 2 ;;
    -*) echo "usage: $0 [--rounds N] [--others N] [--log FILE] [BUILD_DIR]" >&2; exit 2 ;;
    *) build=$(cd "$1" && pwd); shift ;;
    esac
done
need_tools append_race Xvfb xwininfo dbus-daemon sqlite3 setsid python3
tessaly=$build/app/tessaly
cli=$build/tools/tessaly-cli/tessaly-cli
[ -x "$tessaly" ] || { echo "append_race: build Tessaly first ($tessaly)" >&2; exit 1; }
[ -x "$cli" ] || { echo "append_race: build tessaly-cli first ($cli)" >&2; exit 1; }

make_work
profile=$work/profile
vault=$work/vault
make_profile "$profile" "$vault"
database=$profile/data/Tessaly/db.sqlite
target_file=$vault/Target.tessaly

# Writes the Other files for round $2 (each replaced in one step), then, with
# a text file $3, replaces Target's file with it and waits $4 ms; with
# "sentinel" as $3, writes Sentinel's file for the round instead.
write_files() {
    python3 - "$vault" "$@" <<'PY'
import os, sys, time
vault, others, round_, target, delay = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4], sys.argv[5]

def replace(name, text):
    temporary = os.path.join(vault, '.' + name + '.saving')
    with open(temporary, 'w', encoding='utf-8') as f:
        f.write(text)
    os.replace(temporary, os.path.join(vault, name + '.tessaly'))

if target == 'sentinel':
    replace('Sentinel', 'Sentinel written in round %s\n' % round_)
    sys.exit(0)
for n in range(1, others + 1):
    lines = ['round %s of other %03d' % (round_, n)]
    for i in range(6):
        lines += ['+ task %s.%d with some words' % (round_, i), '* bullet %d.%d and more text here' % (n, i),
                  'plain line %d of ordinary prose' % i, '! highlight %s.%d' % (round_, i)]
    replace('Other %03d' % n, '\n'.join(lines) + '\n')
if target != 'none':
    with open(target, encoding='utf-8') as f:
        replace('Target', f.read())
    time.sleep(int(delay) / 1000)
PY
}

q() { sqlite3 -cmd '.timeout 5000' "$database" "$1" 2>/dev/null; }

# Polls the query until it prints $2, for at most $3 seconds.
wait_for() {
    local deadline=$((SECONDS + $3))
    while [ $SECONDS -lt $deadline ]; do
        [ "$(q "$1")" = "$2" ] && return 0
        sleep 0.1
    done
    return 1
}

# The query that prints 1 once Sentinel's row holds the text of round $1.
sentinel_holds() {
    echo "SELECT rawText = 'Sentinel written in round $1' || char(10) FROM note WHERE title = 'Sentinel' AND deletedAt IS NULL"
}

printf 'Shown\nthe note the window shows\n' >"$vault/Shown.tessaly"
printf 'Target\nits first text\n' >"$target_file"
write_files "$others" 0 none 0
write_files "$others" 0 sentinel 0

start_x "$work/display"
start_session "$profile"
# A session and process group of its own, killed whole at the end.
"${run_env[@]}" setsid "$tessaly" >"$profile/log" 2>&1 &
app_pid=$!

notes=$((others + 3))
for _ in $(seq 600); do
    [ -f "$database" ] && [ "$(q "SELECT count(*) FROM note WHERE deletedAt IS NULL")" = "$notes" ] && break
    sleep 0.1
done
live=$(q "SELECT count(*) FROM note WHERE deletedAt IS NULL")
[ "$live" = "$notes" ] || { echo "append_race: the vault was not taken in ($live of $notes notes)" >&2; exit 1; }
target_uuid=$(q "SELECT uuid FROM note WHERE title = 'Target' AND deletedAt IS NULL")
shown_uuid=$(q "SELECT uuid FROM note WHERE title = 'Shown' AND deletedAt IS NULL")
# The bus name is there once the program answers.
shown=
for _ in $(seq 300); do
    if "${run_env[@]}" "$cli" open "$shown_uuid" >/dev/null 2>&1 \
        && xwininfo -root -tree 2>/dev/null | grep -q '"Shown"'; then
        shown=1
        break
    fi
    sleep 0.1
done
[ -n "$shown" ] || { echo "append_race: the window does not show \"Shown\"" >&2; exit 1; }
if xwininfo -root -tree | grep -q '"Target"'; then
    echo "append_race: a window shows Target" >&2
    exit 1
fi
# The watcher starts after the vault's pass: a change made before it would
# go unseen.
write_files "$others" ready sentinel 0
wait_for "$(sentinel_holds ready)" 1 60 || { echo "append_race: the program does not follow the vault folder" >&2; exit 1; }

echo "display $DISPLAY; $rounds rounds; $others other notes rewritten, then Target replaced and appended to 250-410 ms later"
lost=0
not_in_row=0
disagreeing=0
doubled=0
other_lost=0
cli_failures=0
unsettled=0
in_row=0
kept_copies=0
began=$SECONDS
for round in $(seq "$rounds"); do
    other_text=$work/other.$round
    printf 'Target as another program saved it in round %d\nwith a second line\n+ and a task %d\n' \
        "$round" "$round" >"$other_text"
    line="appended in round $round, please keep"
    delay=$((250 + RANDOM % 161))
    write_files "$others" "$round" "$other_text" "$delay"
    "${run_env[@]}" "$cli" add-text "$target_uuid" "$line" >/dev/null 2>"$work/cli.err"
    status=$?
    problems=()
    if [ "$status" -ne 0 ]; then
        cli_failures=$((cli_failures + 1))
        problems+=("tessaly-cli status $status: $(head -c 200 "$work/cli.err")")
    fi
    settled=1
    wait_for "SELECT count(*) FROM note WHERE deletedAt IS NULL AND title LIKE 'Other %' AND rawText LIKE 'round $round of %'" \
        "$others" 120 || settled=
    if [ -n "$settled" ]; then
        write_files "$others" "$round" sentinel 0
        wait_for "$(sentinel_holds "$round")" 1 60 || settled=
    fi
    [ -n "$settled" ] || { unsettled=$((unsettled + 1)); problems+=("the queue did not settle"); }
    same="rawText = CAST(readfile('$target_file') AS TEXT)"
    wait_for "SELECT $same FROM note WHERE uuid = '$target_uuid'" 1 5
    read -r count agree prefix kept < <(q "SELECT
        (length(rawText) - length(replace(rawText, '$line', ''))) / length('$line'),
        coalesce($same, 0),
        substr(rawText, 1, length(CAST(readfile('$other_text') AS TEXT))) = CAST(readfile('$other_text') AS TEXT),
        (SELECT count(*) FROM note WHERE deletedAt IS NOT NULL AND title = 'Target (changed on disk)'
            AND rawText = CAST(readfile('$other_text') AS TEXT))
        FROM note WHERE uuid = '$target_uuid'" | tr '|' ' ')
    count=${count:-0} agree=${agree:-0} prefix=${prefix:-0} kept=${kept:-0}
    if [ "$count" -eq 0 ] || [ "$agree" -ne 1 ]; then
        lost=$((lost + 1))
        [ "$count" -eq 0 ] && { not_in_row=$((not_in_row + 1)); problems+=("the line is not in the row"); }
        [ "$agree" -ne 1 ] && { disagreeing=$((disagreeing + 1)); problems+=("row and file disagree"); }
    fi
    [ "$count" -gt 1 ] && { doubled=$((doubled + 1)); problems+=("the line is in the row $count times"); }
    [ "$prefix" -eq 1 ] && in_row=$((in_row + 1))
    [ "$kept" -ge 1 ] && kept_copies=$((kept_copies + 1))
    [ -n "${APPEND_RACE_TRACE:-}" ] && echo "round $round: delay $delay count $count agree $agree prefix $prefix kept $kept"
    if [ "$prefix" -ne 1 ] && [ "$kept" -lt 1 ]; then
        other_lost=$((other_lost + 1))
        problems+=("the other program's text is neither in the row nor kept")
    fi
    if [ ${#problems[@]} -gt 0 ]; then
        printf 'round %d (add-text %d ms after the save): %s\n' "$round" "$delay" "$(IFS=';'; echo "${problems[*]}" | sed 's/;/; /g')"
    fi
    rm -f "$other_text"
done
took=$((SECONDS - began))
xwininfo -root -tree | grep -q '"Shown"' || echo "append_race: the window no longer shows \"Shown\"" >&2
[ -n "$keep_log" ] && cp "$profile/log" "$keep_log"
errors=$(grep -ciE 'error|critical|fail' "$profile/log")
kept_texts=$(grep -c 'about to be replaced as' "$profile/log")
printf 'rounds %d, lost %d (not in the row %d, row and file disagreeing %d), doubled %d, other text lost %d, ' \
    "$rounds" "$lost" "$not_in_row" "$disagreeing" "$doubled" "$other_lost"
printf 'tessaly-cli failures %d, unsettled %d; the other text began the row %d times, was kept in the trash %d; ' \
    "$cli_failures" "$unsettled" "$in_row" "$kept_copies"
printf '%d s; log: %d error lines, %d texts kept\n' "$took" "$errors" "$kept_texts"

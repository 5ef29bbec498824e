#!/bin/bash
# The real tessaly program with a large collection, in a profile of its own
# (home, settings, data and runtime folders in a temporary folder):
#   - 10,000 notes of 5 KB in the vault and the database, and one note of
#     5,000 lines (pinned for the memory measure, so that the window opens it);
#   - process start to the window's first frame with its note, from the
#     program's own "Window shown" log line, beside an empty QMainWindow
#     (bench_bare_window) in the same run (target: under 300 ms and under 3
#     times the bare window);
#   - the resident size once the window has settled, and again after typed
#     edits of the open note (target: under 150 MB, no growth).
# Needs xvfb-run, dbus-run-session and xdotool. Run by hand from the source
# folder, with a Release or RelWithDebInfo build:
#   bench/startup_memory.sh [build folder]      (default: build)
# EDITS (default 1000) sets the number of edits, RUNS (default 7) the number
# of starts measured.
# MALLOC_ARENA_MAX=2 in the environment reaches the program: growth that stays
# with it is not glibc keeping freed arenas.
set -euo pipefail

build=$(realpath "${1:-build}")
tessaly=$build/app/tessaly
bare=$build/bench/bench_bare_window
edits=${EDITS:-1000}
runs=${RUNS:-7}
patience=300

for program in "$tessaly" "$bare"; do
    [[ -x $program ]] || { echo "missing $program: build the tessaly and bench_bare_window targets" >&2; exit 1; }
done

# Everything below runs inside one X server and one session bus.
if [[ ${STARTUP_BENCH_INNER:-} != 1 ]]; then
    export STARTUP_BENCH_INNER=1
    exec xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- "$0" "$@"
fi

profile=$(mktemp -d)
pid=
cleanup() {
    [[ -n $pid ]] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    rm -rf "$profile"
}
trap cleanup EXIT

mkdir -p "$profile"/{home,config/Tessaly,data/Tessaly,run,work} "$profile/Vault/.tessaly/meta"
chmod 700 "$profile/run"
vault=$(realpath "$profile/Vault")

python3 - "$vault" <<'EOF'
import sys
vault = sys.argv[1]
for number in range(10000):
    text = "# Note %d\n" % number
    line = 0
    while len(text) < 5 * 1024:
        text += ("+ task %d of note %d with a few words\n- task %d\n! highlight %d\nplain line %d\n"
                 % (line, number, line, line, line))
        line += 1
    with open("%s/Note %d.tessaly" % (vault, number), "w") as f:
        f.write(text[:5 * 1024])
lines = []
section = 0
while len(lines) < 5000:
    section += 1
    lines.append("# Section %d" % section)
    lines += ["+ task %d of section %d with some words" % (i, section) for i in range(12)]
    lines += ["* a bullet about *this* and `that`", "! a highlight worth keeping",
              "Plain words for context, nothing special.", "- task 3 of section %d" % section,
              "```python", "def total(values):", "    return sum(v * 2 for v in values)", "```"]
with open("%s/Big note.tessaly" % vault, "w") as f:
    f.write("\n".join(lines[:5000]))
EOF
# The long note is the oldest, so that the window starts with a note of 5 KB;
# pinned, it is the note the window opens with.
big_note_meta() {
    printf '{\n  "createdAt" : "2020-01-01T00:00:00Z",\n  "isPinned" : %s,\n  "ttlEnabled" : false\n}\n' "$1" \
        >"$vault/.tessaly/meta/Big note.json"
}
big_note_meta false
printf '{"vaultBookmarkData": {"$data": "%s"}}\n' "$(printf '%s' "$vault" | base64 -w0)" \
    >"$profile/config/Tessaly/settings.json"

export HOME=$profile/home XDG_CONFIG_HOME=$profile/config XDG_DATA_HOME=$profile/data XDG_RUNTIME_DIR=$profile/run
export QT_QPA_PLATFORM=xcb QT_LOGGING_RULES="com.orvend.Tessaly.Startup.info=true"
unset QT_MESSAGE_PATTERN
cd "$profile/work"

# Starts the program with its log in $log; waits for a line holding $1.
start() {
    log=$profile/log.$RANDOM
    "$tessaly" 2>"$log" &
    pid=$!
    wait_for "$1"
}
wait_for() {
    local waited=0
    until grep -q "$1" "$log"; do
        sleep 0.05
        waited=$((waited + 1))
        if ((waited > patience * 20)) || ! kill -0 "$pid" 2>/dev/null; then
            echo "the program never logged \"$1\"; its log:" >&2
            cat "$log" >&2
            exit 1
        fi
    done
}
stop() {
    kill "$pid"
    wait "$pid" || true
    pid=
}
shown_ms() { sed -n 's/.*Window shown \([0-9]*\) ms.*/\1/p' "$1" | head -1; }
rss_mb() { awk '/^VmRSS/ { printf "%.1f", $2 / 1024 }' "/proc/$pid/status"; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# The first start imports the vault into the database.
start "Vault reconciled"
wait_for "Window shown"
stop

bare_times=()
app_times=()
for ((i = 0; i < runs; ++i)); do
    bare_times+=("$("$bare" | sed -n 's/.*Window shown \([0-9]*\) ms.*/\1/p')")
    start "Window shown"
    app_times+=("$(shown_ms "$log")")
    stop
done
bare_median=$(printf '%s\n' "${bare_times[@]}" | median)
app_median=$(printf '%s\n' "${app_times[@]}" | median)
echo "bare QMainWindow, start to first frame:        $bare_median ms median  (${bare_times[*]})"
echo "tessaly, 10,000 notes, start to window shown:  $app_median ms median  (${app_times[*]})" \
    "= $(awk -v a="$app_median" -v b="$bare_median" 'BEGIN { printf "%.1f", a / b }')x bare" \
    "(target under 300 ms and 3x)"

# PROBE=1 breaks the resident size down at both ends of the edits: anonymous
# and file-backed pages, glibc's heap (in use, free, held by the top), the
# memory SQLite holds, the database's WAL and index files; prints the size
# and the heap every 100 edits and settled after 100 and 500; and at the end
# the size after asking glibc from outside to give its free pages back (what
# that still gives back is free heap the program kept).
probe=${PROBE:-0}
PROBE=$probe
gdb_call() {
    gdb -p "$pid" -batch -nx -ex "$1" 2>/dev/null | sed -n 's/^\$1 = //p'
}
heap() {
    gdb -p "$pid" -batch -nx -ex 'set $m = (struct mallinfo2) mallinfo2()' \
        -ex 'printf "heap in use %.1f MB, free %.1f MB\n", $m.uordblks / 1048576.0, $m.fordblks / 1048576.0' \
        2>/dev/null | grep '^heap'
}
probe() {
    ((PROBE)) || return 0
    echo "  -- $1: rss $(rss_mb) MB"
    awk '/^(Rss|Anonymous|Pss_File|Pss_Shmem)/ { printf "     %s %.1f MB\n", $1, $2 / 1024 }' "/proc/$pid/smaps_rollup"
    local info
    info=$(gdb -p "$pid" -batch -nx \
        -ex 'set $m = (struct mallinfo2) mallinfo2()' \
        -ex 'printf "heap arena %.1f MB, in use %.1f MB, free %.1f MB (top %.1f MB), mmapped %.1f MB\n", $m.arena / 1048576.0, $m.uordblks / 1048576.0, $m.fordblks / 1048576.0, $m.keepcost / 1048576.0, $m.hblkhd / 1048576.0' \
        -ex 'printf "sqlite memory %.1f MB\n", (long long) sqlite3_memory_used() / 1048576.0' 2>/dev/null \
        | grep -E '^(heap|sqlite)')
    printf '     %s\n' "${info//$'\n'/$'\n'     }"
    ls -l "$profile"/data/Tessaly/*.sqlite* 2>/dev/null | awk '{ printf "     %s %d KB\n", $NF, $5 / 1024 }'
}

# Memory: settled after the start, then after typed edits of the open note,
# each one past the editor's delay so that it is synced, stored and shown.
# The long note is pinned in the vault; one start takes that in.
big_note_meta true
start "Vault reconciled"
stop
start "Window shown"
wait_for "Vault reconciled"
sleep 6
before=$(rss_mb)
window=$(xdotool search --sync --onlyvisible --pid "$pid" --name Tessaly | head -1)
xdotool windowfocus --sync "$window"
probe "settled"
for ((i = 0; i < edits; ++i)); do
    xdotool key --window "$window" x
    sleep 0.25
    case $((PROBE ? i + 1 : 0)) in
    1 | 10 | *00) echo "  after $((i + 1)) edits: $(rss_mb) MB, $(heap)" ;;
    esac
    # Settled sizes part way, to tell growth per edit from a step at the start.
    case $((PROBE ? i + 1 : 0)) in
    100 | 500)
        sleep 6
        echo "  settled after $((i + 1)) edits: $(rss_mb) MB, $(heap)"
        ;;
    esac
done
# Settled: the delayed vault write (2 s after the last sync) and the release
# of free heap pages (2 s after that) have run.
sleep 6
after=$(rss_mb)
echo "resident size, 5,000-line note open:           $before MB settled, $after MB after $edits edits" \
    "(target under 150 MB, no growth)"
probe "after $edits edits"
if ((PROBE)); then
    gdb_call 'call (int) malloc_trim(0)' >/dev/null
    echo "  after malloc_trim(0) from outside: $(rss_mb) MB"
fi
stop

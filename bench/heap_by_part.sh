#!/bin/bash
# Where a long note's memory lives in the running program: opens a note of
# mixed items (mixed_note of bench/session.sh, 50,000 lines unless told)
# from the command line in the real tessaly program under heaptrack, in a
# private X server, session bus and temporary home, lets it settle, ends it
# with SIGKILL, and prints the heap still held at that moment by the
# innermost function of our own code that allocated it (MB), largest first,
# and per line of the note (B). Allocations made with no function of ours on the
# stack but main() (Qt laying the editor's text out from the event loop, for
# one) count under the innermost library frame with a name.
# heaptrack is for this measurement only: nothing in the project uses it.
# Run by hand from the source folder, with a RelWithDebInfo build:
#   bench/heap_by_part.sh [--lines 50000] [--wait 60] [--top 30] [--depth 1]
# --wait is the time given to the program under heaptrack to load and settle
# (seconds); --depth N names the N innermost functions of ours per row.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
source "$here/bench/session.sh"
program=${TESSALY_APP:-$here/build/app/tessaly-app}
lines=50000
wait_s=60
top=30
depth=1
while [ $# -gt 0 ]; do
    case $1 in
    --lines) lines=$2; shift 2 ;;
    --wait) wait_s=$2; shift 2 ;;
    --top) top=$2; shift 2 ;;
    --depth) depth=$2; shift 2 ;;
    *) echo "usage: $0 [--lines 50000] [--wait 60] [--top 30] [--depth 1]" >&2; exit 2 ;;
    esac
done
for tool in Xvfb dbus-daemon heaptrack heaptrack_print python3 awk; do
    command -v "$tool" >/dev/null || { echo "heap_by_part: $tool is missing" >&2; exit 1; }
done
[ -x "$program" ] || { echo "heap_by_part: build Tessaly first ($program)" >&2; exit 1; }

work=$(mktemp -d)
xvfb_pid=
bus_pid=
cleanup() {
    [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

profile=$work/profile
mkdir -p "$profile/home" "$profile/config" "$profile/data" "$profile/cache" "$profile/run" "$profile/files"
chmod 700 "$profile/run"
mixed_note "$lines" >"$profile/files/Big.tessaly"

start_x "$work/display"
bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1 --nopidfile)
bus_pid=$(echo "$bus" | sed -n 2p)

env -i PATH="$PATH" DISPLAY="$DISPLAY" HOME="$profile/home" \
    XDG_CONFIG_HOME="$profile/config" XDG_DATA_HOME="$profile/data" XDG_CACHE_HOME="$profile/cache" \
    XDG_RUNTIME_DIR="$profile/run" DBUS_SESSION_BUS_ADDRESS="$(echo "$bus" | sed -n 1p)" LANG=C.UTF-8 \
    heaptrack -o "$work/heap" "$program" "$profile/files/Big.tessaly" >"$work/log" 2>&1 &
sleep "$wait_s"
app=$(pgrep -f "^$program" -n || true)
[ -n "$app" ] || { echo "heap_by_part: the program is not running" >&2; cat "$work/log" >&2; exit 1; }
resident=$(awk '/^VmRSS:/ { print int($2 / 1024) }' "/proc/$app/status")
kill -9 "$app"
for _ in $(seq 100); do
    ls "$work"/heap*.zst >/dev/null 2>&1 && ! pgrep -f "heaptrack.*$work/heap" >/dev/null && break
    sleep 0.1
done
heaptrack_print -f "$work"/heap*.zst --flamegraph-cost-type leaked -F "$work/stacks" >/dev/null 2>&1

echo "a note of $lines lines of mixed items; resident under heaptrack: $resident MB"
python3 - "$work/stacks" "$here" "$lines" "$top" "$depth" <<'EOF'
import collections, os, re, sys
stacks, root, lines, top, depth = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
ours = set()
for folder, dirs, files in os.walk(root):
    dirs[:] = [d for d in dirs if not d.startswith(('.', 'build')) and d != 'node_modules']
    ours.update(f for f in files if f.endswith(('.cpp', '.h')))
def own(frame):
    match = re.search(r'\((\w+\.(?:cpp|h))\)', frame)
    return bool(match) and match.group(1) in ours
held = collections.Counter()
total = 0
for line in open(stacks):
    stack, _, amount = line.rstrip().rpartition(' ')
    frames = stack.split(';')
    total += int(amount)
    mine = [f for f in frames if own(f)]
    # The event loop of main() calls back into Qt alone: name Qt's frame.
    if mine and not mine[-1].startswith('main '):
        key = ' <- '.join(reversed(mine[-depth:]))
    else:
        named = [f for f in frames if f and not f.startswith('0x')]
        key = '(library) ' + (named[-1] if named else '?')
    held[key] += int(amount)
print(f'heap held: {total / 1e6:.1f} MB, {total / lines:.0f} B a line')
for key, amount in held.most_common(top):
    key = re.sub(r'\(([^()]|\([^()]*\))*\)(?= \()', '()', key)
    print(f'{amount / 1e6:8.2f} MB {amount / lines:6.0f} B/line  {key[:160]}')
EOF

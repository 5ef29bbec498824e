#!/bin/bash
# Another program changes a long note's file right as the real program's
# delayed write replaces it: whether the other program's change survives.
#
#     bench/write_race.sh [--rounds 100] [--lines 50000] [--way append|rename|delete]
#                         [--jitter-ms 20] [--fuse] [BUILD_DIR]
#     (--way also early-delete, held, moved)
#
# One private X server, session bus and XDG folders; a vault folder holding
# Alpha.tessaly (the mixed note of bench/session.sh, LINES lines) and
# Sentinel.tessaly. `tessaly` (BUILD_DIR/app/tessaly) takes them in and is
# made to show Alpha (tessaly-cli open); the editor takes a click and the
# caret goes to the end. Then ROUNDS rounds, each:
# - a word " wN" is typed and the keys stop;
# - the delayed write comes some 2.3 s later and first reads Alpha.tessaly:
#   the moment its read ends (the file closed, seen through inotify on the
#   folder; nothing else reads the file then), plus a random 0..JITTER ms,
#   another program
#     append: appends the line "+ outside line N" to Alpha.tessaly in place;
#     rename: writes the file's text with that line to a hidden file and
#             renames it over Alpha.tessaly;
#     delete: removes Alpha.tessaly;
#   or, way early-delete, removes Alpha.tessaly up to 0.25 s before the
#   write's read is due (as long after the keys as it came in round 1);
#   or, way held, opens Alpha.tessaly for appending before the keys, keeps
#   it open across the write and appends the line through that descriptor
#   2 s after the write's read (a logger, an editor that appends late);
#   or, way moved, moves Alpha.tessaly out of the folder 0.5 s after the
#   write's read and back 0.3..0.8 s later (around the watcher's delay,
#   within the 2 s a write's echo lasts), bytes and all;
# - with --fuse the vault folder is a bindfs mount (FUSE, which refuses to
#   swap two names: the door's road without the swap) of a folder beside it;
# - 3 s later (the write, the watcher and the banner done) the round is
#   judged: the line is lost when it is in no file of the folder (a hidden
#   one included), no note's row and no kept "(changed on disk)" copy; a
#   delete is undone when Alpha.tessaly is there again; a banner is false
#   (way moved) when the note's banner is on record while the file holds
#   the note's row;
# - the note is brought back in step for the next round: its file removed,
#   then written back with the row's text, the note's own, which lowers
#   the banner; the write the note then makes is waited for.
# One line per round, then the totals: lost lines, deletes undone, false
# banners, and how
# many of the changes met a write as the program's log tells.
set -u
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/bench/session.sh"
rounds=100
lines=50000
way=append
jitter=20
fuse=0
build=$here/build
while [ $# -gt 0 ]; do
    case $1 in
    --rounds) rounds=$2; shift 2 ;;
    --lines) lines=$2; shift 2 ;;
    --way) way=$2; shift 2 ;;
    --jitter-ms) jitter=$2; shift 2 ;;
    --fuse) fuse=1; shift ;;
    -*) echo "usage: $0 [--rounds N] [--lines N] [--way append|rename|delete|early-delete|held|moved] [--jitter-ms MS] [--fuse] [BUILD_DIR]" >&2
        exit 2 ;;
    *) build=$(cd "$1" && pwd); shift ;;
    esac
done
case $way in
append | rename | delete | early-delete | held | moved) ;;
*) echo "write_race: --way is append, rename, delete, early-delete, held or moved" >&2; exit 2 ;;
esac
need_tools write_race Xvfb xdotool xwininfo dbus-daemon sqlite3 setsid python3
[ "$fuse" = 1 ] && need_tools write_race bindfs fusermount
tessaly=$build/app/tessaly
cli=$build/tools/tessaly-cli/tessaly-cli
[ -x "$tessaly" ] || { echo "write_race: build Tessaly first ($tessaly)" >&2; exit 1; }
[ -x "$cli" ] || { echo "write_race: build tessaly-cli first ($cli)" >&2; exit 1; }

make_work
start_x "$work/display"
profile=$work/profile
vault=$work/vault
if [ "$fuse" = 1 ]; then
    mkdir -p "$work/backing" "$vault"
    bindfs "$work/backing" "$vault" || { echo "write_race: bindfs could not mount (is /dev/fuse there?)" >&2; exit 1; }
    trap 'fusermount -u "$vault" 2>/dev/null; end_work' EXIT
fi
make_profile "$profile" "$vault"
database=$profile/data/Tessaly/db.sqlite
mixed_note "$lines" >"$vault/Alpha.tessaly"
printf 'Sentinel\n' >"$vault/Sentinel.tessaly"
start_session "$profile"
show_note "$tessaly" "$cli" "$profile" "$vault" 2 Alpha write_race || exit 1
uuid=$note_uuid
window=$note_window
sleep 0.5

echo "display $DISPLAY; $rounds rounds; $lines lines; the other program's $way 0..$jitter ms after the write's read$([ "$fuse" = 1 ] && echo "; the vault on a bindfs mount")"
python3 - "$vault" "$database" "$uuid" "$window" "$rounds" "$way" "$jitter" "$work" <<'PY'
import ctypes, os, random, select, sqlite3, struct, subprocess, sys, time

vault, database, uuid, window, rounds, way, jitter, work = sys.argv[1:9]
rounds, jitter = int(rounds), float(jitter)
path = os.path.join(vault, 'Alpha.tessaly')
libc = ctypes.CDLL('libc.so.6', use_errno=True)
IN_CLOSE_NOWRITE = 0x10
fd = libc.inotify_init1(os.O_NONBLOCK | os.O_CLOEXEC)
libc.inotify_add_watch(fd, vault.encode(), IN_CLOSE_NOWRITE)

def events(timeout):
    """The names closed after reading within the timeout (none: [])."""
    ready, _, _ = select.select([fd], [], [], timeout)
    if not ready:
        return []
    names = []
    try:
        data = os.read(fd, 65536)
    except BlockingIOError:
        return []
    at = 0
    while at < len(data):
        _, mask, _, length = struct.unpack_from('iIII', data, at)
        names.append(data[at + 16:at + 16 + length].rstrip(b'\0').decode(errors='replace'))
        at += 16 + length
    return names

def drain(seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        events(max(0.0, end - time.monotonic()))

def row_texts():
    db = sqlite3.connect(database, timeout=5)
    try:
        return db.execute('SELECT title, rawText, uuid FROM note').fetchall()
    finally:
        db.close()

def folder_texts():
    texts = []
    for name in os.listdir(vault):
        full = os.path.join(vault, name)
        if os.path.isfile(full):
            with open(full, encoding='utf-8', errors='replace') as f:
                texts.append(f.read())
    return texts

def row_text():
    for title, text, id_ in row_texts():
        if id_ == uuid:
            return text
    return None

def banner_up():
    db = sqlite3.connect(database, timeout=5)
    try:
        return db.execute("SELECT count(*) FROM noteFileBanner WHERE fileName = 'Alpha'").fetchone()[0] > 0
    finally:
        db.close()

def file_text():
    try:
        with open(path, encoding='utf-8', errors='replace') as f:
            return f.read()
    except FileNotFoundError:
        return None

def write_back(text):
    hidden = os.path.join(vault, '.Alpha.back')
    with open(hidden, 'w', encoding='utf-8') as f:
        f.write(text)
    os.replace(hidden, path)

lost = undone = missed = false_banners = 0
# How long after the keys the write's read came in round 1.
lag = None
for number in range(1, rounds + 1):
    line = '+ outside line %d' % number
    drain(0.2)
    held = os.open(path, os.O_WRONLY | os.O_APPEND) if way == 'held' else None
    subprocess.run(['xdotool', 'type', '--window', window, ' w%d' % number], check=True)
    typed = time.monotonic()
    early = way == 'early-delete' and lag is not None
    if early:
        time.sleep(max(0.0, typed + lag - random.uniform(0, 0.25) - time.monotonic()))
        try:
            os.unlink(path)
        except FileNotFoundError:
            pass
    deadline = time.monotonic() + (3 if early else 15)
    seen = False
    while time.monotonic() < deadline and not seen:
        seen = 'Alpha.tessaly' in events(deadline - time.monotonic())
    if seen and lag is None:
        lag = time.monotonic() - typed
    if early:
        # The delete came first: the write finds no file to read, or the
        # delete came late and met the read.
        seen = True
    elif not seen:
        missed += 1
        print('round %d: no write came' % number, flush=True)
    else:
        time.sleep(random.uniform(0, jitter) / 1000)
        if way == 'append':
            with open(path, 'a', encoding='utf-8') as f:
                f.write('\n' + line)
        elif way == 'held':
            time.sleep(2)
            os.write(held, ('\n' + line).encode())
        elif way == 'moved':
            time.sleep(0.5)
            away = os.path.join(work, 'Alpha.away')
            os.rename(path, away)
            time.sleep(random.uniform(0.3, 0.8))
            os.rename(away, path)
        elif way == 'rename':
            with open(path, encoding='utf-8') as f:
                text = f.read()
            hidden = os.path.join(vault, '.Alpha.other')
            with open(hidden, 'w', encoding='utf-8') as f:
                f.write(text + '\n' + line)
            os.replace(hidden, path)
        else:
            try:
                os.unlink(path)
            except FileNotFoundError:
                pass
    if held is not None:
        os.close(held)
    drain(3)
    if seen:
        if way == 'moved':
            text = file_text()
            false = banner_up() and text is not None and text == row_text()
            false_banners += false
            print('round %d: %s' % (number, 'a false banner' if false else
                  'no banner' if not banner_up() else 'a banner, the file holding another text'), flush=True)
        elif way in ('delete', 'early-delete'):
            back = os.path.exists(path)
            undone += back
            print('round %d: %s' % (number, 'the delete was undone' if back else 'the file stays deleted'), flush=True)
        else:
            kept = [t for t, text, _ in row_texts() if line in (text or '')]
            in_files = any(line in text for text in folder_texts())
            gone = not kept and not in_files
            lost += gone
            print('round %d: %s' % (number, 'the line was lost' if gone else
                  'the line is in %s' % ', '.join((['the file'] if in_files else []) + ['row "%s"' % t for t in kept])),
                  flush=True)
    # In step again: the file removed (the banner, for a removal), then back
    # at the row's text, which lowers it; the write that follows is waited for.
    try:
        os.unlink(path)
    except FileNotFoundError:
        pass
    drain(1.0)
    text = row_text()
    if text is not None:
        write_back(text)
    drain(4.0)
print('%s: %d rounds; lost lines %d; deletes undone %d; false banners %d; rounds without a write %d' % (
    way, rounds, lost, undone, false_banners, missed), flush=True)
PY
# What the program says it met: another program's change or delete during
# its write (an older build says nothing of it).
echo "changes met while writing, as the program's log tells: $(grep -c 'while it was written' "$profile/log")"

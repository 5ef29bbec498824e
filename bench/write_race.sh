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
#   it open across the write and the rest of the round (a logger, an editor
#   that appends late) while the user keeps typing (a letter every 0.15 s),
#   and appends three lines through that descriptor: 0.3 s and 2 s after
#   the write's read, and the third either 5 s after it or, every other
#   round, 2 s after the program was ended (kill -9, or SIGTERM every
#   fourth round) and started again, the file still held open across it;
#   or, way moved, moves Alpha.tessaly out of the folder 0.5 s after the
#   write's read and back 0.3..0.8 s later (around the watcher's delay,
#   within the 2 s a write's echo lasts), bytes and all;
# - with --fuse the vault folder is a bindfs mount (FUSE, which refuses to
#   swap two names: the door's road without the swap) of a folder beside it;
# - 3 s later (the write, the watcher and the banner done) the round is
#   judged: a line is lost when it is in no file of the folder (a hidden
#   one included), no note's row and no kept "(changed on disk)" copy; a
#   delete is undone when Alpha.tessaly is there again; a banner is false
#   when the note's banner is on record while the file holds the note's
#   row; the door's hidden files (".Alpha.tessaly.door.*") still there are
#   counted as left;
# - the note is brought back in step for the next round: its file removed,
#   then written back with the row's text, the note's own, which lowers
#   the banner; the write the note then makes is waited for.
# One line per round, then the totals for the way and the file system:
# lost lines, deletes undone, false banners, hidden files left (all should
# be 0), and how many of the changes met a write as the program's log tells.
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
# With WRITE_RACE_LOGS set, the program's logs of every run are copied
# there when the bench ends.
keep_logs() {
    [ -n "${WRITE_RACE_LOGS:-}" ] || return 0
    mkdir -p "$WRITE_RACE_LOGS"
    cat "$work/earlier.log" "$profile/log" >"$WRITE_RACE_LOGS/program.log" 2>/dev/null
}
trap 'keep_logs; end_work' EXIT
start_x "$work/display"
profile=$work/profile
vault=$work/vault
if [ "$fuse" = 1 ]; then
    mkdir -p "$work/backing" "$vault"
    bindfs "$work/backing" "$vault" || { echo "write_race: bindfs could not mount (is /dev/fuse there?)" >&2; exit 1; }
    # The program goes before the mount it holds.
    trap '[ -n "$app_pid" ] && { kill -9 -- "-$app_pid"; wait "$app_pid"; } 2>/dev/null; app_pid=
          fusermount -u "$vault" 2>/dev/null; keep_logs; end_work' EXIT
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

# What ends the program and starts it again (way held): the new process
# and window, on one line; the log of the run before is kept.
declare -p run_env >"$work/run_env.sh"
cat >"$work/restart.sh" <<RESTART
. "$here/bench/session.sh"
. "$work/run_env.sh"
cat "$profile/log" >>"$work/earlier.log"
show_note "$tessaly" "$cli" "$profile" "$vault" 2 Alpha write_race >&2 || exit 1
sleep 0.5
echo "\$app_pid \$note_window"
RESTART
echo "$app_pid" >"$work/app_pid"
filesystem=$([ "$fuse" = 1 ] && echo bindfs || findmnt -no FSTYPE -T "$vault")
echo "display $DISPLAY; $rounds rounds; $lines lines; the other program's $way 0..$jitter ms after the write's read$([ "$fuse" = 1 ] && echo "; the vault on a bindfs mount")"
python3 - "$vault" "$database" "$uuid" "$window" "$rounds" "$way" "$jitter" "$work" "$filesystem" "$profile/log" <<'PY'
import ctypes, os, random, select, shutil, signal, sqlite3, struct, subprocess, sys, threading, time

vault, database, uuid, window, rounds, way, jitter, work, filesystem, log = sys.argv[1:11]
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

def door_files():
    """The door's hidden files left, each told with what the program's log
    says of it."""
    left = [name for name in os.listdir(vault) if name.startswith('.Alpha.tessaly.door.')]
    for name in left:
        for logged in (os.path.join(work, 'earlier.log'), log):
            if os.path.exists(logged):
                with open(logged, encoding='utf-8', errors='replace') as f:
                    for entry in f:
                        if name in entry:
                            print('    %s' % entry.rstrip(), flush=True)
    return left

def false_banner():
    text = file_text()
    return banner_up() and text is not None and text == row_text()

def in_step():
    """In step again: the file removed (the banner, for a removal), then back
    at the row's text, which lowers it; the write that follows is waited for."""
    try:
        os.unlink(path)
    except FileNotFoundError:
        pass
    drain(1.0)
    text = row_text()
    if text is not None:
        write_back(text)
    drain(4.0)

app = int(open(os.path.join(work, 'app_pid')).read())
restarts = 0

def restart(number):
    """Ends the program (kill -9, or SIGTERM every fourth round) and starts
    it again on the same profile; the window then shows Alpha again."""
    global app, window, restarts
    how = signal.SIGTERM if number % 4 == 0 else signal.SIGKILL
    try:
        os.killpg(app, how)
    except ProcessLookupError:
        pass
    end = time.monotonic() + 20
    while time.monotonic() < end:
        try:
            os.killpg(app, 0)
        except ProcessLookupError:
            break
        time.sleep(0.05)
    else:
        os.killpg(app, signal.SIGKILL)
    started = subprocess.run(['bash', os.path.join(work, 'restart.sh')], capture_output=True, text=True)
    fields = started.stdout.split()
    if started.returncode != 0 or len(fields) != 2:
        print('round %d: the program did not start again: %s' % (number, started.stderr.strip()), flush=True)
        sys.exit(1)
    app, window = int(fields[0]), fields[1]
    with open(os.path.join(work, 'app_pid'), 'w') as f:
        f.write(str(app))
    restarts += 1

def type_text(text):
    """Types into the window showing Alpha, found again by its name when
    the one known went (a start after a quit may make it anew)."""
    global window
    if subprocess.run(['xdotool', 'type', '--window', window, text], stderr=subprocess.DEVNULL).returncode == 0:
        return True
    found = subprocess.run(['xdotool', 'search', '--onlyvisible', '--name', '^Alpha$'], capture_output=True, text=True)
    if not found.stdout.split():
        return False
    window = found.stdout.split()[0]
    return subprocess.run(['xdotool', 'type', '--window', window, text], stderr=subprocess.DEVNULL).returncode == 0

class Typist:
    """The user typing on, a letter every 0.15 s, into the window shown."""
    def __init__(self):
        self.stop = threading.Event()
        self.go = threading.Event()
        self.go.set()
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()
    def run(self):
        letters = 'typingon'
        at = 0
        while not self.stop.is_set():
            self.go.wait()
            type_text(letters[at % len(letters)])
            at += 1
            self.stop.wait(0.15)
    def end(self):
        self.stop.set()
        self.go.set()
        self.thread.join()

lost = undone = missed = false_banners = hidden_left = windows_lost = 0
# How long after the keys the write's read came in round 1.
lag = None
for number in range(1, rounds + 1):
    line = '+ outside line %d' % number
    drain(0.2)
    if way == 'held':
        # The held way's round of its own: three late lines, the user typing
        # across them, and every other round a restart between the second
        # and the third.
        lines = ['%s.%d' % (line, k) for k in (1, 2, 3)]
        held = os.open(path, os.O_WRONLY | os.O_APPEND)
        if not type_text(' w%d ' % number):
            # Seen after a start that followed SIGTERM: the program's window
            # went; it is started again, and the round goes on.
            windows_lost += 1
            print('round %d: no window shows Alpha; the program is started again' % number, flush=True)
            restart(number + 1)
            if not type_text(' w%d ' % number):
                sys.exit(1)
        typist = Typist()
        deadline = time.monotonic() + 15
        seen = False
        while time.monotonic() < deadline and not seen:
            seen = 'Alpha.tessaly' in events(deadline - time.monotonic())
        if not seen:
            missed += 1
            print('round %d: no write came' % number, flush=True)
            typist.end()
            os.close(held)
            continue
        read_at = time.monotonic()
        time.sleep(0.3)
        os.write(held, ('\n' + lines[0]).encode())
        time.sleep(max(0.0, read_at + 2 - time.monotonic()))
        os.write(held, ('\n' + lines[1]).encode())
        restarted = number % 2 == 0
        if restarted:
            typist.go.clear()
            restart(number)
            typist.go.set()
            time.sleep(2)
        else:
            time.sleep(max(0.0, read_at + 5 - time.monotonic()))
        os.write(held, ('\n' + lines[2]).encode())
        time.sleep(1)
        typist.end()
        os.close(held)
        drain(3)
        gone = [l for l in lines if not any(l in (text or '') for _, text, _ in row_texts())
                and not any(l in text for text in folder_texts())]
        lost += len(gone)
        false = false_banner()
        false_banners += false
        left = door_files()
        hidden_left += len(left)
        print('round %d%s: %d of 3 lines lost%s%s%s' % (number, ', restarted' if restarted else '', len(gone),
              ' (%s)' % ', '.join(l[len(line):] for l in gone) if gone else '', '; a false banner' if false else '', '; hidden files left: %s' % ' '.join(left) if left else ''),
              flush=True)
        in_step()
        continue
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
            # As mv moves it: renamed, or, out of a FUSE mount to the
            # folder beside it, copied with its times and removed.
            away = os.path.join(work, 'Alpha.away')
            shutil.move(path, away)
            time.sleep(random.uniform(0.3, 0.8))
            shutil.move(away, path)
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
        left = door_files()
        hidden_left += len(left)
        if left:
            print('round %d: hidden files left: %s' % (number, ' '.join(left)), flush=True)
        if way == 'moved':
            false = false_banner()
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
    in_step()
print('%s on %s: %d rounds%s; lost lines %d; deletes undone %d; false banners %d; hidden files left %d; '
      'rounds without a write %d%s' % (way, filesystem, rounds, ', %d restarts' % restarts if restarts else '', lost,
                                       undone, false_banners, hidden_left, missed,
                                       '; windows gone after a start %d' % windows_lost if windows_lost else ''),
      flush=True)
PY
app_pid=$(cat "$work/app_pid")
# What the program says it met: another program's change or delete during
# its write (an older build says nothing of it).
echo "changes met while writing, as the program's log tells: $(cat "$work/earlier.log" "$profile/log" 2>/dev/null | grep -c 'while it was written')"

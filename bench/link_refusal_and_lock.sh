#!/bin/bash
# What a tessaly: link from another program does in the real program when
# the user refuses its question, and when it adds text to a note while
# another process holds the database.
#
#     bench/link_refusal_and_lock.sh [--hold SECONDS] [--long-hold SECONDS] [BUILD_DIR]
#
# One private X server, session bus and XDG folders. The vault holds
# "Alpha" (the note the window shows) and "Hidden" (shown nowhere); answers
# the program sends go to a recorder (TESSALY_URL_OPENER). Three parts:
#   1. refusal: for add-text (append and prepend, to Alpha and Hidden) and
#      create, `tessaly URL` with an answer to "feed:..." (so the question
#      comes) and an error answer to "caller://x-callback-url/err"; once the
#      question has shown for a second, Return (its default, "Don't
#      Allow") is pressed through XTEST; then every note's row and every
#      vault file are compared with before, and the answers listed;
#   2. lock: another process takes "BEGIN EXCLUSIVE" on db.sqlite and
#      holds it HOLD seconds (12); half a second in, `tessaly` sends
#      add-text to Hidden with both answers to caller://x-callback-url/...;
#      reported: the launcher's exit status and time, when the text landed
#      (after the release), how often it is in the row and in the file,
#      the answers, the longest round trip of a bus call the main thread
#      answers (TypeOptions, every 0.2 s) while the lock was held, and the
#      program's log lines about the text;
#   3. long lock: the same held LONG_HOLD seconds (40), past the program's
#      longest wait: reported as above, whether the text ever landed (10 s
#      watched after the release), and whether a "Text Not Added" window
#      showed.
# Run by hand, never in CI.
set -u
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/bench/session.sh"
hold=12
long_hold=40
build=$here/build
while [ $# -gt 0 ]; do
    case $1 in
    --hold) hold=$2; shift 2 ;;
    --long-hold) long_hold=$2; shift 2 ;;
    -*) echo "usage: $0 [--hold SECONDS] [--long-hold SECONDS] [BUILD_DIR]" >&2; exit 2 ;;
    *) build=$(cd "$1" && pwd); shift ;;
    esac
done
need_tools link_refusal_and_lock Xvfb xwininfo xdotool dbus-daemon dbus-send sqlite3 setsid python3
tessaly=$build/app/tessaly
[ -x "$tessaly" ] || { echo "link_refusal_and_lock: build Tessaly first ($tessaly)" >&2; exit 1; }

make_work
profile=$work/profile
vault=$work/vault
make_profile "$profile" "$vault"
printf 'Alpha\nthe note the window shows\n' >"$vault/Alpha.tessaly"
printf 'Hidden\nshown nowhere\n' >"$vault/Hidden.tessaly"
cat >"$work/opener" <<EOF
#!/bin/sh
printf '%s %s\n' "\$(date +%s.%N)" "\$1" >>"$work/answers"
EOF
chmod +x "$work/opener"
: >"$work/answers"

# No key repeats: a key pressed while the machine is busy is one key, not
# a row of them in whatever has the focus next.
start_x "$work/display" -ardelay 3600000
start_session "$profile"
export DBUS_SESSION_BUS_ADDRESS=$bus_address
run_env+=(TESSALY_URL_OPENER="$work/opener")
"${run_env[@]}" setsid "$tessaly" >"$profile/log" 2>&1 &
app_pid=$!

python3 - "$work" "$profile/data/Tessaly/db.sqlite" "$vault" "$profile/log" "$hold" "$long_hold" \
    "${run_env[@]}" "$tessaly" <<'PY'
import os, re, sqlite3, subprocess, sys, threading, time, urllib.parse

work, database, vault, log, hold, long_hold = sys.argv[1:7]
hold, long_hold = float(hold), float(long_hold)
launch = sys.argv[7:]


def rows():
    db = sqlite3.connect(database, timeout=30)
    try:
        return sorted(db.execute('SELECT id, title, rawText, deletedAt IS NOT NULL FROM note').fetchall())
    finally:
        db.close()


def files():
    found = {}
    for folder, _, names in os.walk(vault):
        for name in names:
            path = os.path.join(folder, name)
            with open(path, 'rb') as f:
                found[os.path.relpath(path, vault)] = f.read()
    return found


def answers():
    with open(os.path.join(work, 'answers')) as f:
        return [line.strip() for line in f if line.strip()]


def shown_answer(line, since=None):
    when, url = line.split(' ', 1)
    parts = urllib.parse.urlsplit(url)
    items = dict(urllib.parse.parse_qsl(parts.query))
    what = items.get('errorMessage') or ','.join(sorted(items))
    shown = '%s://%s%s (%s)' % (parts.scheme, parts.netloc, parts.path, what)
    if since is not None:
        shown += ' %.1f s after the link' % (float(when) - since)
    return shown


def window_ids(title):
    out = subprocess.run(['xwininfo', '-root', '-tree'], capture_output=True, text=True).stdout
    return [line.split()[0] for line in out.splitlines() if '"%s"' % title in line]


def wait_for(check, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if check():
            return True
        time.sleep(0.05)
    return False


def tessaly(url):
    began = time.monotonic()
    status = subprocess.run(launch + [url], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
    return status, time.monotonic() - began


def log_lines(pattern):
    with open(log, errors='replace') as f:
        return [line.rstrip() for line in f if re.search(pattern, line)]


if not wait_for(lambda: os.path.exists(database) and len([r for r in rows() if not r[3]]) >= 2, 60):
    sys.exit('link_refusal_and_lock: the vault was not taken in')
if not wait_for(lambda: window_ids('Alpha') or window_ids('Hidden'), 60):
    sys.exit('link_refusal_and_lock: no window')
tessaly('tessaly://x-callback-url/open?title=Alpha')
if not wait_for(lambda: window_ids('Alpha'), 20):
    sys.exit('link_refusal_and_lock: the window does not show Alpha')
time.sleep(1)

print('1. refusal: the question answered with Return (its default, "Don\'t Allow")')
asked = '&x-success=feed%3Ahttps%3A%2F%2Fevil.example%2Fx&x-error=caller%3A%2F%2Fx-callback-url%2Ferr'
for action in ['add-text?title=Alpha&text=INJECTED', 'add-text?title=Alpha&text=INJECTED&mode=prepend',
               'add-text?title=Hidden&text=INJECTED', 'create?title=Made&text=INJECTED']:
    before_rows, before_files, before_answers = rows(), files(), len(answers())
    status, _ = tessaly('tessaly://x-callback-url/' + action + asked)
    if not wait_for(lambda: window_ids('Run Link Action'), 20):
        print('   %-48s no question showed' % action)
        continue
    # Past the question's quiet time; a press it did not take (a busy
    # machine showed it late) is made again. Keys cannot reach the window
    # under it while it is up.
    presses = 0
    closed = False
    while not closed and presses < 5:
        time.sleep(1.0)
        for window in window_ids('Run Link Action'):
            subprocess.run(['xdotool', 'windowfocus', '--sync', window], stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
        subprocess.run(['xdotool', 'key', 'Return'], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        presses += 1
        closed = wait_for(lambda: not window_ids('Run Link Action'), 3)
    time.sleep(2.5)  # past the editor's delayed store and file write
    changed_rows = [r for r in rows() if r not in before_rows]
    after_files = files()
    changed_files = sorted(set(k for k in set(before_files) | set(after_files) if before_files.get(k) != after_files.get(k)))
    print('   %-48s launcher %d, question %s after %d Return(s); rows changed: %s; files changed: %s; answers: %s' % (
        action, status, 'closed' if closed else 'still up', presses,
        ['%s: %r' % (r[1], r[2]) for r in changed_rows] or 'none', changed_files or 'none',
        [shown_answer(a) for a in answers()[before_answers:]] or 'none'))
    if not closed:
        subprocess.run(['xdotool', 'key', 'Escape'])


def locked_add(seconds, text):
    before_answers = len(answers())
    before_log = len(log_lines(''))
    taken = threading.Event()
    released = {}

    def holder():
        db = sqlite3.connect(database, timeout=30, isolation_level=None)
        db.execute('BEGIN EXCLUSIVE')
        taken.set()
        time.sleep(seconds)
        db.execute('ROLLBACK')
        released['at'] = time.monotonic()
        db.close()

    thread = threading.Thread(target=holder)
    thread.start()
    taken.wait()
    start = time.monotonic()
    time.sleep(0.5)
    pings = []
    stop = threading.Event()

    def pinger():
        while not stop.is_set():
            began = time.monotonic()
            subprocess.run(['dbus-send', '--session', '--print-reply', '--reply-timeout=60000',
                            '--dest=com.orvend.Tessaly', '/com/orvend/Tessaly',
                            'com.orvend.Tessaly.Automation.TypeOptions'],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            pings.append((began, time.monotonic() - began))
            time.sleep(0.2)

    ping = threading.Thread(target=pinger)
    ping.start()
    sent = time.time()
    status, took = tessaly('tessaly://x-callback-url/add-text?title=Hidden&text=' + text
                           + '&x-success=caller%3A%2F%2Fx-callback-url%2Fok&x-error=caller%3A%2F%2Fx-callback-url%2Ferr')
    landed = None
    while time.monotonic() < start + seconds + 40:
        row = [r for r in rows() if r[1] == 'Hidden'][0][2]
        if landed is None and text in row:
            landed = time.monotonic()
        if 'at' in released and time.monotonic() > released['at'] + 10 and (landed or time.monotonic() > start + seconds + 12):
            break
        time.sleep(0.1)
    stop.set()
    ping.join()
    thread.join()
    row = [r for r in rows() if r[1] == 'Hidden'][0][2]
    with open(os.path.join(vault, 'Hidden.tessaly')) as f:
        file_text = f.read()
    during = [took for began, took in pings if began < released['at']]
    print('   launcher: status %d after %.2f s' % (status, took))
    if landed is None:
        print('   the text never landed (watched 10 s past the release)')
    else:
        print('   landed %+.2f s from the release' % (landed - released['at']))
    print('   in the row %d time(s), in the file %d time(s)' % (row.count(text), file_text.count(text)))
    print('   answers: %s' % ([shown_answer(a, sent) for a in answers()[before_answers:]] or 'none'))
    print('   the lock was released %.1f s after the link' % (seconds - 0.5))
    print('   bus round trips while held: %d, longest %.2f s, median %.3f s' % (
        len(during), max(during) if during else 0, sorted(during)[len(during) // 2] if during else 0))
    print('   "Text Not Added" window: %s' % ('shown' if window_ids('Text Not Added') else 'none'))
    for line in log_lines('')[before_log:]:
        if re.search(text_pattern, line):
            print('   log: ' + line[:200])


text_pattern = r'not stored|waits for the database|stored after its wait|URL action failed|Handling URL action: /add-text'
print('2. lock: another process holds the database %.0f s; add-text to Hidden 0.5 s in' % hold)
locked_add(hold, 'LOCKED')
print('3. long lock: held %.0f s' % long_hold)
locked_add(long_hold, 'LONGLOCKED')
PY

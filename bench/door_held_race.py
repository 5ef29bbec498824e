#!/usr/bin/env python3
"""The door alone against a program that holds a note's file open and
appends to it while the door writes it in place.

    bench/door_held_race.py [--writes 100] [--gap-s 0.15] [--fuse] [BUILD_DIR]

A folder (with --fuse, a bindfs mount of one beside it) holds Alpha.tessaly,
a note of 20,000 lines (0.9 MB). Another program opens it for appending and
appends a line "+ outside line N" every 0..GAP s; meanwhile
`tessaly-dev vault-write` writes the note WRITES times through the door
(the note's text and 0..4 typed lines: the file grows and shrinks), each
time keeping what the other program appended as a trashed copy. After each
write, with the other program paused, a line is lost when it is neither in
the file nor in a row of the database. Prints each loss, then the totals:
writes, writes refused (the file kept changing), lines, lines lost (should
be 0) and hidden files left.
"""
import os, random, shutil, sqlite3, subprocess, sys, tempfile, threading, time

args = sys.argv[1:]
writes, gap, fuse = 100, 0.15, False
build = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'build')
while args:
    a = args.pop(0)
    if a == '--writes': writes = int(args.pop(0))
    elif a == '--gap-s': gap = float(args.pop(0))
    elif a == '--fuse': fuse = True
    else: build = a
dev = os.path.join(build, 'tools', 'tessaly-dev', 'tessaly-dev')
if not os.access(dev, os.X_OK):
    sys.exit('door_held_race: build tessaly-dev first (%s)' % dev)
work = tempfile.mkdtemp()
backing, vault, profile = work + '/backing', work + '/vault', work + '/profile'
for d in (backing, vault, profile + '/data', profile + '/config', profile + '/run'):
    os.makedirs(d)
os.chmod(profile + '/run', 0o700)
if fuse:
    subprocess.run(['bindfs', backing, vault], check=True)
else:
    os.rmdir(vault)
    os.symlink(backing, vault)
try:
    base = ''.join('+ note line %d with some words to fill it\n' % i for i in range(20000))
    path = os.path.join(vault, 'Alpha.tessaly')
    with open(path, 'w') as f:
        f.write(base)
    env = dict(os.environ, XDG_DATA_HOME=profile + '/data', XDG_CONFIG_HOME=profile + '/config',
               XDG_RUNTIME_DIR=profile + '/run', HOME=profile)
    held = os.open(path, os.O_WRONLY | os.O_APPEND)
    appended, lock, stop = [], threading.Lock(), threading.Event()

    def other_program():
        number = 0
        while not stop.is_set():
            time.sleep(random.uniform(0, gap))
            with lock:
                number += 1
                os.write(held, ('\n+ outside line %d' % number).encode())
                appended.append('+ outside line %d' % number)

    thread = threading.Thread(target=other_program)
    thread.start()
    refused = 0
    lost, kept = set(), set()
    rows_seen = 0
    database = None
    for number in range(writes):
        text = base + ('typed %d\n' % number) * (number % 5)
        done = subprocess.run([dev, 'vault-write', vault, '--title', 'Alpha'], input=text.encode(), env=env,
                              capture_output=True)
        refused += done.returncode != 0
        with lock:
            if database is None:
                database = sqlite3.connect(profile + '/data/Tessaly/db.sqlite')
            # Rows are only added here (the kept copies): each is read once.
            rows = database.execute('SELECT id, rawText FROM note WHERE id > ?', (rows_seen,)).fetchall()
            rows_seen = max([rows_seen] + [r[0] for r in rows])
            texts = '\n'.join(r[1] or '' for r in rows) + '\n'
            kept |= {l for l in appended if l + '\n' in texts}
            with open(path, encoding='utf-8', errors='replace') as f:
                in_file = f.read() + '\n'
            for line in appended:
                if line not in kept and line not in lost and line + '\n' not in in_file:
                    lost.add(line)
                    print('write %d: "%s" lost' % (number + 1, line), flush=True)
    stop.set()
    thread.join()
    os.close(held)
    hidden = [n for n in os.listdir(vault) if n.startswith('.Alpha.tessaly.door.')]
    print('%s: %d writes, %d refused; %d lines, lost %d; hidden files left %d'
          % ('bindfs' if fuse else 'local', writes, refused, len(appended), len(lost), len(hidden)), flush=True)
finally:
    if fuse:
        subprocess.run(['fusermount', '-u', vault])
    shutil.rmtree(work, ignore_errors=True)

#!/bin/bash
# Time and peak memory of every road that takes a file from outside, on the
# files that cost most for their size:
#
#     bench/outside_files.sh [BUILD_DIR]     (default: build)
#
# blank.tessaly        15 MiB of empty lines
# tasks.tessaly        16,000,000 bytes of task lines
# fence-table.tessaly  1.4 MB of code fences and table lines, alternating
# blank4.tessaly       4 MiB of empty lines (open-files, import-note)
# over.tessaly         one byte over 16 MiB: refused (status 1)
#
# Each run is stopped after 120 s and may use at most 6 GB; one line per run:
# file, road, seconds, peak resident kilobytes, exit status.
set -u
build=$(cd "${1:-build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"

python3 - "$work" <<'PY'
import sys, os
d = sys.argv[1]
def write(name, data):
    with open(os.path.join(d, name), 'wb') as f:
        f.write(data)
write('blank.tessaly', b'\n' * (15 * 1024 * 1024))
lines, size, i = [], 0, 0
while True:
    line = b'+ task number %d\n' % i
    if size + len(line) > 16_000_000:
        break
    lines.append(line); size += len(line); i += 1
write('tasks.tessaly', b''.join(lines))
unit = b'`\n& a | b | c\n'
write('fence-table.tessaly', unit * (1_400_000 // len(unit)))
write('blank4.tessaly', b'\n' * (4 * 1024 * 1024))
write('over.tessaly', b'a' * (16 * 1024 * 1024 + 1))
PY

run() { # FILE ROAD COMMAND...
    local file=$1 road=$2
    shift 2
    (ulimit -v 6000000; /usr/bin/time -v timeout 120 "$@" >/dev/null 2>"$work/time.txt")
    local elapsed rss status
    elapsed=$(awk -F': ' '/Elapsed/ {print $2}' "$work/time.txt")
    rss=$(awk -F': ' '/Maximum resident/ {print $2}' "$work/time.txt")
    status=$(awk -F': ' '/Exit status/ {print $2}' "$work/time.txt")
    printf '%-20s %-12s %10s %10s KB  status %s\n' "$file" "$road" "$elapsed" "$rss" "$status"
}

for file in blank.tessaly tasks.tessaly fence-table.tessaly over.tessaly; do
    run $file thumbnailer "$build/app/tessaly-thumbnailer" -s 256 "$work/$file" "$work/out.png"
    run $file metadata "$build/app/tessaly-metadata" "$work/$file"
    run $file preview "$build/app/tessaly-preview" "$work/$file" --png "$work/out.png"
done
for file in blank4.tessaly over.tessaly; do
    rm -rf "$work/config" "$work/data"
    run $file open-files "$build/tools/tessaly-dev/tessaly-dev" open-files "$work/$file"
    rm -rf "$work/config" "$work/data"
    run $file import-note "$build/tools/tessaly-dev/tessaly-dev" import-note "$work/$file"
done

#!/bin/bash
# The two fetchers of a note's web pictures against the hostile hosts of
# bench_hostile_quotes (an endless body, head or chunk-size line, one chunk
# of 2^62 bytes, a compression bomb, redirects without end, one byte a
# second, silence, a body short of its length).
#
#     bench/hostile_pictures.sh [--dev PATH] [--case NAME]... [BUILD_DIR]
#
# For each case `build/bench/bench_hostile_quotes --serve CASE` plays the
# host, and under /usr/bin/time -v
#   - `tessaly-dev media-download URL` downloads the flooded address into a
#     vault (the editor's download of a note's pictures), and
#   - `tessaly-dev pane NOTE dump` shows a note of one line "@ URL" with
#     remote pictures allowed: the pane's loader asks for the picture while
#     the editor's sync pass downloads it, and the command dumps the pane
#     once that pass has settled.
# One line per case and command: how the fetch ended (the download's
# failure; what the pane's picture shows), the command's wall time in
# seconds and its peak resident memory in MiB.
#
# Then the picture bombs the same way: as a web picture (served by a plain
# local host) shown by the pane and downloaded by the editor, as a local
# media file shown by the pane, and as the media library's thumbnail
# (`tessaly-dev media-thumbnail`). The pane's line ends once the picture
# shows what it shows, so its wall time bounds the time to the failure
# symbol; the peak is the largest process's, the program's or its picture
# decoder's. The bombs: a progressive JPEG of 282 bytes whose header
# declares 32000 x 32000 pixels; one of 66 KB declaring 11000 x 11000 whose
# last scan is repeated 2,000 times; a gzip-compressed drawing of 510 KB
# that inflates to 512 MiB; a drawing of 45 MB, 760,000 rectangles,
# declaring 400 x 300. `--case bomb` runs these alone.
set -u
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/bench/session.sh"
build=$here/build
dev=
cases=()
while [ $# -gt 0 ]; do
    case $1 in
    --dev) dev=$2; shift 2 ;;
    --case) cases+=("$2"); shift 2 ;;
    -*) echo "usage: $0 [--dev PATH] [--case NAME]... [BUILD_DIR]" >&2; exit 2 ;;
    *) build=$(cd "$1" && pwd); shift ;;
    esac
done
need_tools hostile_pictures /usr/bin/time
[ -n "$dev" ] || dev=$build/tools/tessaly-dev/tessaly-dev
server=$build/bench/bench_hostile_quotes
for program in "$dev" "$server"; do
    [ -x "$program" ] || { echo "hostile_pictures: build it first ($program)" >&2; exit 1; }
done
bombs=yes
if [ ${#cases[@]} -eq 1 ] && [ "${cases[0]}" = bomb ]; then
    cases=("-")
elif [ ${#cases[@]} -gt 0 ]; then
    bombs=
elif [ ${#cases[@]} -eq 0 ]; then
    cases=("endless chunked body" "endless body until close" "endless status line" "endless header lines"
        "endless chunk-size digits" "endless chunk extension" "one chunk of 2^62 bytes" "compression bomb"
        "redirects without end" "one byte a second" "silence" "body short of its length")
fi

make_work
# The field of /usr/bin/time -v's report in $1.
time_field() { sed -n "s/^[[:space:]]*$2: //p" "$1"; }
wall() { awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; printf "%.1f", s }' <<<"$1"; }
# A fresh profile in $profile with web pictures allowed, the command's
# environment in env, and report COMMAND ENDED printing the line of $name.
new_profile() {
    profile=$(mktemp -d "$work/profile.XXXX")
    make_profile "$profile"
    echo '{"allowRemoteMedia": true}' >"$profile/config/Tessaly/settings.json"
    env=(env -i PATH="$PATH" HOME="$profile/home" XDG_CONFIG_HOME="$profile/config" XDG_DATA_HOME="$profile/data"
        XDG_CACHE_HOME="$profile/cache" XDG_RUNTIME_DIR="$profile/run" LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen)
    mkdir -p "$profile/vault"
}
report() {
    printf '%-27s %-15s %-58s %8s %9s\n' "$name" "$1" "$2" \
        "$(wall "$(time_field "$profile/time" 'Elapsed (wall clock) time (h:mm:ss or m:ss)')")" \
        "$(mib "$(time_field "$profile/time" 'Maximum resident set size (kbytes)')")"
}

printf '%-27s %-15s %-58s %8s %9s\n' "host" "command" "ended as" "wall s" "peak MiB"
for name in "${cases[@]}"; do
    [ "$name" = - ] && continue
    serve_hostile "$name"
    url="$(head -1 "$work/server")/v8/finance/chart/TEST"
    new_profile
    "${env[@]}" /usr/bin/time -v -o "$profile/time" "$dev" media-download "$url" --vault "$profile/vault" \
        >"$profile/out" 2>"$profile/err"
    ended=$(grep -v '^$' "$profile/err" | tail -1 | sed 's/^tessaly-dev media-download: //' | cut -c1-58)
    [ -s "$profile/out" ] && ended="stored"
    report media-download "$ended"

    printf '@ %s\n' "$url" >"$profile/note.txt"
    "${env[@]}" /usr/bin/time -v -o "$profile/time" "$dev" pane "$profile/note.txt" dump \
        >"$profile/out" 2>"$profile/err"
    report pane "$(grep -o '"shows":"[a-z]*"' "$profile/out" | head -1 | cut -d'"' -f4)"
    kill "$server_pid" 2>/dev/null
    wait "$server_pid" 2>/dev/null
    server_pid=
done

[ -n "$bombs" ] || exit 0
# The 282 bytes: start of image, a quantisation table of ones, a progressive
# frame of one colour declaring 32000 x 32000, a DC table of one code, the
# first scan, zeros, end of image. The scan JPEG: the same frame declaring
# 11000 x 11000, then 2,000 times the table, the scan's header and one byte.
mkdir -p "$work/bomb"
python3 - "$work/bomb" <<'PY'
import sys, zlib
folder = sys.argv[1]
def be16(v): return bytes([(v >> 8) & 255, v & 255])
def frame(side):
    return (b'\xff\xd8' + b'\xff\xdb\x00\x43\x00' + bytes([1] * 64)
            + b'\xff\xc2' + be16(11) + bytes([8]) + be16(side) + be16(side) + bytes([1, 1, 0x11, 0]))
scan = b'\xff\xc4\x00\x14\x00\x01' + bytes(16) + b'\xff\xda' + be16(8) + bytes([1, 1, 0, 0, 0, 0])
j = frame(32000) + scan
j += bytes(280 - len(j)) + b'\xff\xd9'
open(folder + '/bomb.jpg', 'wb').write(j)
open(folder + '/scans.jpg', 'wb').write(frame(11000) + (scan + bytes(1)) * 2000 + b'\xff\xd9')
head = b'<svg xmlns="http://www.w3.org/2000/svg" width="400" height="300">'
compress = zlib.compressobj(9, zlib.DEFLATED, 16 + 15, 9)
parts = [compress.compress(head)]
spaces = b' ' * (1 << 20)
for _ in range(512):
    parts.append(compress.compress(spaces))
parts.append(compress.compress(b'<rect width="400" height="300" fill="red"/></svg>') + compress.flush())
open(folder + '/inflating.svgz', 'wb').write(b''.join(parts))
with open(folder + '/rectangles.svg', 'wb') as out:
    out.write(head + b'\n')
    for i in range(760000):
        out.write(b'<rect x="%d" y="%d" width="3" height="2" fill="#%06x"/>\n' % (i % 400, i % 300, 0x100000 + i))
    out.write(b'</svg>\n')
PY
# A plain host serving them, its port in $work/bomb.port.
python3 - "$work/bomb" >"$work/bomb.port" 2>/dev/null <<'PY' &
import functools, http.server, sys
handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=sys.argv[1])
server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), handler)
print(server.server_address[1], flush=True)
server.serve_forever()
PY
server_pid=$!
for _ in $(seq 100); do
    [ -s "$work/bomb.port" ] && break
    sleep 0.05
done
run() { "${env[@]}" /usr/bin/time -v -o "$profile/time" "$dev" "$@" >"$profile/out" 2>"$profile/err"; }
shows() { grep -o '"shows":"[a-z]*"' "$profile/out" | head -1 | cut -d'"' -f4; }
for file in bomb.jpg scans.jpg inflating.svgz rectangles.svg; do
    case $file in
    bomb.jpg) name="32000x32000 progressive" ;;
    scans.jpg) name="scan JPEG 66 KB" ;;
    inflating.svgz) name="svgz 510 KB to 512 MiB" ;;
    rectangles.svg) name="drawing 45 MB" ;;
    esac
    bomb=$work/bomb/$file
    url="http://127.0.0.1:$(head -1 "$work/bomb.port")/$file"
    new_profile
    run media-download "$url" --vault "$profile/vault"
    ended=$(grep -v '^$' "$profile/err" | tail -1 | sed 's/^tessaly-dev media-download: //' | cut -c1-58)
    [ -s "$profile/out" ] && ended="stored"
    report media-download "$ended"
    printf '@ %s\n' "$url" >"$profile/web.txt"
    run pane "$profile/web.txt" dump
    report "pane (web)" "$(shows)"
    printf '@ %s\n' "$bomb" >"$profile/local.txt"
    run pane "$profile/local.txt" dump
    report "pane (local)" "$(shows)"
    run media-thumbnail "$bomb"
    ended=$(grep -v '^$' "$profile/err" | tail -1 | sed 's/^tessaly-dev media-thumbnail: //' | cut -c1-58)
    report media-thumbnail "${ended:-thumbnail made}"
done

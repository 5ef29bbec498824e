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
if [ ${#cases[@]} -eq 0 ]; then
    cases=("endless chunked body" "endless body until close" "endless status line" "endless header lines"
        "endless chunk-size digits" "endless chunk extension" "one chunk of 2^62 bytes" "compression bomb"
        "redirects without end" "one byte a second" "silence" "body short of its length")
fi

make_work
# The field of /usr/bin/time -v's report in $1.
time_field() { sed -n "s/^[[:space:]]*$2: //p" "$1"; }
wall() { awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; printf "%.1f", s }' <<<"$1"; }

printf '%-27s %-15s %-58s %8s %9s\n' "host" "command" "ended as" "wall s" "peak MiB"
for name in "${cases[@]}"; do
    serve_hostile "$name"
    url="$(head -1 "$work/server")/v8/finance/chart/TEST"
    profile=$(mktemp -d "$work/profile.XXXX")
    make_profile "$profile"
    echo '{"allowRemoteMedia": true}' >"$profile/config/Tessaly/settings.json"
    env=(env -i PATH="$PATH" HOME="$profile/home" XDG_CONFIG_HOME="$profile/config" XDG_DATA_HOME="$profile/data"
        XDG_CACHE_HOME="$profile/cache" XDG_RUNTIME_DIR="$profile/run" LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen)
    report() {
        printf '%-27s %-15s %-58s %8s %9s\n' "$name" "$1" "$2" \
            "$(wall "$(time_field "$profile/time" 'Elapsed (wall clock) time (h:mm:ss or m:ss)')")" \
            "$(mib "$(time_field "$profile/time" 'Maximum resident set size (kbytes)')")"
    }

    mkdir -p "$profile/vault"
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

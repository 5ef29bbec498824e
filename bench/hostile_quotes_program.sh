#!/bin/bash
# The real program against hostile quote hosts: how its memory goes while a
# stock row asks a host that answers the chart with an endless head, an
# endless chunk-size line, one chunk of 2^62 bytes, a compression bomb, and
# the other hosts of bench_hostile_quotes (the cookie page and the crumb
# answer as the service does; in the "proxy" cases the quote hosts are
# https and asked through the hostile host as the proxy, set in the
# environment as https_proxy and http_proxy).
#
#     bench/hostile_quotes_program.sh [--seconds 90] [--shots DIR] [--tessaly PATH] [--case NAME]... [BUILD_DIR]
#
# For each case (every case of bench_hostile_quotes when none is named):
# `build/bench/bench_hostile_quotes --serve CASE` plays the host; `tessaly`
# starts with a private X server, session bus and XDG folders, the advanced
# types unlocked, and the quote hosts pointed at that host; xdotool types
# "$ TEST" into its first note, and for SECONDS the program's resident
# memory is read once a second. One line per case: the resident memory
# when the line was typed, its most and its last over the run, and the
# program's peak (VmHWM), in MiB. With --shots, a picture of the screen at
# the end of each case goes to DIR (the row says "Unavailable" once the
# stock service has given up on the ticker: at once for an answer past a
# bound, after its three attempts otherwise).
set -u
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/bench/session.sh"
seconds=90
shots=
build=$here/build
tessaly=
cases=()
while [ $# -gt 0 ]; do
    case $1 in
    --seconds) seconds=$2; shift 2 ;;
    --shots) shots=$2; shift 2 ;;
    --tessaly) tessaly=$2; shift 2 ;;
    --case) cases+=("$2"); shift 2 ;;
    -*) echo "usage: $0 [--seconds S] [--shots DIR] [--tessaly PATH] [--case NAME]... [BUILD_DIR]" >&2; exit 2 ;;
    *) build=$(cd "$1" && pwd); shift ;;
    esac
done
need_tools hostile_quotes_program Xvfb xdotool dbus-daemon setsid
[ -n "$tessaly" ] || tessaly=$build/app/tessaly
server=$build/bench/bench_hostile_quotes
for program in "$tessaly" "$server"; do
    [ -x "$program" ] || { echo "hostile_quotes_program: build it first ($program)" >&2; exit 1; }
done
if [ ${#cases[@]} -eq 0 ]; then
    cases=("endless chunked body" "endless body until close" "endless status line" "endless header lines"
        "endless chunk-size digits" "endless chunk extension" "one chunk of 2^62 bytes" "compression bomb"
        "redirects without end" "one byte a second" "silence" "body short of its length"
        "name of 340,000 marks" "status-like header lines" "proxy refusal without end" "proxy endless header lines"
        "proxy silence")
fi
[ -n "$shots" ] && mkdir -p "$shots"

make_work
stop_case() {
    [ -n "$app_pid" ] && kill -9 -- "-$app_pid" 2>/dev/null
    [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null
    [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null
    app_pid= server_pid= bus_pid=
}
start_x "$work/display"

# A field of /proc/PID/status in KiB; empty once the process is gone.
status_kib() { awk -v f="$2:" '$1 == f { print $2 }' "/proc/$1/status" 2>/dev/null; }

printf '%-27s %10s %10s %10s %10s\n' "host" "typed MiB" "most MiB" "last MiB" "peak MiB"
for name in "${cases[@]}"; do
    serve_hostile "$name"
    base=$(sed -n 1p "$work/server")
    # A proxy case names the host to ask through it.
    hosts=$(sed -n 2p "$work/server")
    proxy_env=()
    if [ -n "$hosts" ]; then
        proxy_env=(https_proxy="$base" http_proxy="$base")
    else
        hosts=$base
    fi
    profile=$(mktemp -d "$work/profile.XXXX")
    make_profile "$profile"
    # Stock lines are an advanced type, locked on a first start.
    echo '{"disabledPrefixes": "[]", "migratedFeatureSetV2": true}' >"$profile/config/Tessaly/settings.json"
    start_session "$profile"
    "${run_env[@]}" "${proxy_env[@]}" TESSALY_QUOTE_PRIMARY_URL="$hosts" TESSALY_QUOTE_FALLBACK_URL="$hosts" \
        TESSALY_QUOTE_COOKIE_URL="$hosts" setsid "$tessaly" >"$profile/log" 2>&1 &
    app_pid=$!
    # Killed at the end without a word from the shell.
    disown "$app_pid"
    window=$(xdotool search --sync --onlyvisible --name 'Tessaly|[0-9]' 2>/dev/null | head -1)
    # Settled: the dated note stored and the window drawn.
    sleep 3
    eval "$(xdotool getwindowgeometry --shell "$window")"
    xdotool mousemove --window "$window" $((WIDTH / 4)) $((HEIGHT / 2)) click 1
    sleep 0.5
    xdotool key --delay 100 End Return dollar space T E S T Return
    typed=$(status_kib "$app_pid" VmRSS)
    most=$typed
    last=$typed
    for _ in $(seq "$seconds"); do
        sleep 1
        now=$(status_kib "$app_pid" VmRSS)
        [ -n "$now" ] || break
        last=$now
        [ "$now" -gt "$most" ] && most=$now
    done
    peak=$(status_kib "$app_pid" VmHWM)
    [ -n "$shots" ] && import -window root "$shots/$(echo "$name" | tr ' ^' '_x').png" 2>/dev/null
    printf '%-27s %10s %10s %10s %10s\n' "$name" "$(mib "$typed")" "$(mib "$most")" "$(mib "$last")" \
        "$(mib "${peak:-0}")"
    stop_case
done

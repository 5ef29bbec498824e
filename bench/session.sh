# Shared by the bench scripts that run the real programs (peers.sh,
# heap_by_part.sh, steady_typing.sh, ...); sourced, not run.

# The mixed note of bench/BenchSupport.h (mixedNoteLines), n lines.
mixed_note() {
    awk -v n="$1" 'BEGIN {
        c = 0; s = 0
        while (c < n) {
            line[c++] = "# Section " s
            for (i = 0; i < 6; ++i) {
                line[c++] = "+ task " s "." i " with some words"
                line[c++] = "* bullet " s "." i " and more text here"
                line[c++] = "plain line " s "." i " of ordinary prose"
                line[c++] = "! highlight " s "." i
            }
            line[c++] = "`cpp"; line[c++] = "int f" s "() {"; line[c++] = "  return " s ";"
            line[c++] = "}"; line[c++] = "`"
            line[c++] = "& a | b | c"; line[c++] = "& 1 | 2 | 3"; line[c++] = ""
            while (c % 50 != 0) { line[c] = "* filler " c; ++c }
            ++s
        }
        for (i = 0; i < n; ++i) printf "%s%s", line[i], (i + 1 < n ? "\n" : "")
    }'
}

# A private X server without a window manager, its display number written
# to the file named, with any further arguments as options of its own:
# sets DISPLAY and xvfb_pid (the caller stops it).
start_x() {
    local fd_file=$1
    shift
    Xvfb -displayfd 1 -screen 0 1600x1000x24 -nolisten tcp "$@" >"$fd_file" 2>/dev/null &
    xvfb_pid=$!
    for _ in $(seq 100); do
        [ -s "$fd_file" ] && break
        sleep 0.05
    done
    export DISPLAY=:$(head -1 "$fd_file")
}

# Stops the script named $1 with a message when one of the tools after it is
# missing.
need_tools() {
    local name=$1 tool
    shift
    for tool; do
        command -v "$tool" >/dev/null || { echo "$name: $tool is missing" >&2; exit 1; }
    done
}

# A work folder (work), removed when the script ends, with whatever it still
# runs: the program's process group (app_pid), the typist (typist_pid), a
# server (server_pid), the session bus (bus_pid) and the X server
# (xvfb_pid).
make_work() {
    work=$(mktemp -d)
    work=$(cd "$work" && pwd -P)
    xvfb_pid= bus_pid= app_pid= typist_pid= server_pid=
    trap end_work EXIT
}
end_work() {
    [ -n "$typist_pid" ] && kill "$typist_pid" 2>/dev/null
    [ -n "$app_pid" ] && { kill -9 -- "-$app_pid"; wait "$app_pid"; } 2>/dev/null
    [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null
    [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}

# Starts the hostile host `$server --serve $1` (a bench's local server) in
# the background as $server_pid, its addresses in $work/server once it
# listens (the first line its base address).
serve_hostile() {
    : >"$work/server"
    "$server" --serve "$1" >"$work/server" 2>/dev/null &
    server_pid=$!
    for _ in $(seq 100); do
        [ -s "$work/server" ] && break
        sleep 0.05
    done
}
# KiB as MiB with one decimal.
mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }

# The private folders of one run of the program under $1: home, the XDG
# config, data, cache and runtime folders. With a vault folder $2, made too,
# the settings name it as the vault.
make_profile() {
    local profile=$1 vault=${2:-}
    mkdir -p "$profile/home" "$profile/config/Tessaly" "$profile/data" "$profile/cache" "$profile/run"
    chmod 700 "$profile/run"
    if [ -n "$vault" ]; then
        mkdir -p "$vault"
        printf '{\n    "vaultBookmarkData": {\n        "$data": "%s"\n    }\n}\n' "$(printf '%s' "$vault" | base64 -w0)" \
            >"$profile/config/Tessaly/settings.json"
    fi
}

# A session bus of its own for a run of the program in the profile $1: sets
# bus_pid (the caller stops it), bus_address and run_env, the environment the
# run's programs start in (a command follows it: "${run_env[@]}" tessaly).
start_session() {
    local profile=$1 bus
    bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1 --nopidfile)
    bus_pid=$(echo "$bus" | sed -n 2p)
    bus_address=$(echo "$bus" | sed -n 1p)
    run_env=(env -i PATH="$PATH" DISPLAY="$DISPLAY" HOME="$profile/home" XDG_CONFIG_HOME="$profile/config"
        XDG_DATA_HOME="$profile/data" XDG_CACHE_HOME="$profile/cache" XDG_RUNTIME_DIR="$profile/run"
        DBUS_SESSION_BUS_ADDRESS="$bus_address" LANG=C.UTF-8)
}

# Starts the program $1 (its tessaly-cli $2) in the profile $3 (make_profile,
# start_session done) over the vault $4, which holds $5 note files,
# Sentinel.tessaly among them, and shows the note titled $6 with the caret at
# the end of its text, once the watcher follows the folder. A session and
# process group of its own: a kill of -app_pid takes the program and every
# helper it started. Sets app_pid, note_uuid and note_window; says why
# (prefixed with $7) and fails when a step does not come.
show_note() {
    local program=$1 cli=$2 profile=$3 vault=$4 notes=$5 title=$6 label=$7
    local database=$profile/data/Tessaly/db.sqlite
    "${run_env[@]}" setsid "$program" >"$profile/log" 2>&1 &
    app_pid=$!
    local q=(sqlite3 -cmd '.timeout 5000' "$database")
    for _ in $(seq 600); do
        [ -f "$database" ] && [ "$("${q[@]}" "SELECT count(*) FROM note WHERE deletedAt IS NULL" 2>/dev/null)" = "$notes" ] && break
        sleep 0.1
    done
    note_uuid=$("${q[@]}" "SELECT uuid FROM note WHERE title = '$title' AND deletedAt IS NULL" 2>/dev/null)
    [ -n "$note_uuid" ] || { echo "$label: the vault was not taken in" >&2; return 1; }
    local shown=
    for _ in $(seq 600); do
        if "${run_env[@]}" "$cli" open "$note_uuid" >/dev/null 2>&1 && xwininfo -root -tree 2>/dev/null | grep -q "\"$title\""; then
            shown=1
            break
        fi
        sleep 0.1
    done
    [ -n "$shown" ] || { echo "$label: the window does not show $title" >&2; return 1; }
    # The watcher follows the folder once the vault's pass is done.
    printf 'Sentinel\nseen\n' >"$vault/.sentinel" && mv "$vault/.sentinel" "$vault/Sentinel.tessaly"
    for _ in $(seq 300); do
        [ "$("${q[@]}" "SELECT rawText LIKE '%seen%' FROM note WHERE title = 'Sentinel'" 2>/dev/null)" = 1 ] && break
        sleep 0.1
    done
    note_window=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -1)
    [ -n "$note_window" ] || { echo "$label: no window named $title" >&2; return 1; }
    local WIDTH HEIGHT X Y SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$note_window")"
    # The editor is the window's left half; a click there puts the caret in
    # the text.
    xdotool mousemove --window "$note_window" $((WIDTH / 4)) $((HEIGHT / 2)) click 1
    sleep 0.5
    xdotool key --window "$note_window" ctrl+End
}

# Shared by the bench scripts that run the real programs on a long note
# (peers.sh, heap_by_part.sh); sourced, not run.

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

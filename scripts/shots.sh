#!/usr/bin/env bash
# Draws every view `tessaly-dev shot` knows, so that all of them can be looked
# at together: each view about 420 and 1200 pixels wide, in System Light and
# System Dark, over a note that holds every item type; the main window in
# every built-in theme. One contact sheet per view goes to OUT_DIR as
# VIEW.png (the settings one sheet per panel), the single pictures beside
# them in OUT_DIR/shots/. The printed note's pages make the sheet print.png.
#
#   scripts/shots.sh OUT_DIR
#
# The pictures are drawn offscreen, over settings and data in a temporary
# folder: the user's notes and settings are never read or written. Builds
# tessaly-dev in build/ when it is missing (BUILD_DIR names another folder).
# Needs ImageMagick's montage (scripts/install-deps.sh installs it).
set -euo pipefail

if [ $# -ne 1 ] || [ -z "$1" ]; then
  echo "usage: scripts/shots.sh OUT_DIR" >&2
  exit 2
fi
root="$(cd "$(dirname "$0")/.." && pwd)"
mkdir -p "$1"
out="$(cd "$1" && pwd)"
build="${BUILD_DIR:-$root/build}"
dev="$build/tools/tessaly-dev/tessaly-dev"

if ! command -v montage >/dev/null 2>&1; then
  echo "shots: ImageMagick's montage is missing (scripts/install-deps.sh installs it)" >&2
  exit 1
fi
if [ ! -x "$dev" ]; then
  [ -f "$build/build.ninja" ] || cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" --parallel 3 --target tessaly-dev
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/runtime"
export QT_QPA_PLATFORM=offscreen
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR" "$out/shots"
chmod 700 "$XDG_RUNTIME_DIR"

# Every item type shown: no type switched off, blocks and inline formatting on.
# (The note leaves out the hard break "~": the rendered pane shows nothing
# above one, so it would hide the rest.)
"$dev" setting disabledPrefixes --text '[]' >/dev/null
"$dev" setting multiLineBlocksDisabled false >/dev/null
"$dev" setting inlineFormattingDisabled false >/dev/null

note="$work/Every Item Type.tessaly"
cat >"$note" <<'EOF'
# Every item type
Plain text with **bold**, *italic*, `code` and a link to https://example.org
+ Write the first draft of the travel plan before the weekend
- Sent the report
! Deploy **today**, before the freeze starts
? Is the server up?
" Simplicity is prerequisite for reliability
* Milk
* Bread and butter
% Preheat the oven
% Bake for twenty minutes
`python
def greet(name):
    return f"Hello, {name}"
`
= 2 + 3 * 4
= 5 km to mi
=
budget = 100
budget * 2
=
: 25m Focus
; 5m Short break
&
Host | Port | Notes
a.example | 80 | the public site
b.example | 443 |
&
$ AAPL
> Move this line to the end
/ A comment only the editor shows
^ draft | final draft
@ media/photo.png
+ Packing
socks
passport
+
# Later
Another section with a plain line of text that is long enough to wrap at the narrow width. Pack SPF 50.
EOF
# The picture the note's media line names, in the internal media folder.
mkdir -p "$XDG_DATA_HOME/Tessaly/media"
convert -size 480x300 gradient:'#ff9a44-#fc6076' "$XDG_DATA_HOME/Tessaly/media/photo.png"

# A vault with pictures for the media views, and notes for the browser.
vault="$work/vault"
mkdir -p "$vault/media"
convert -size 640x400 gradient:'#3a7bd5-#00d2ff' "$vault/media/sky.png"
convert -size 400x600 gradient:'#f7971e-#ffd200' "$vault/media/sunset.jpg"
convert -size 500x500 plasma:fractal -seed 7 "$vault/media/garden.png" 2>/dev/null \
  || convert -size 500x500 xc:'#4caf50' "$vault/media/garden.png"
for title in "Groceries" "Trip to Rome" "Reading list" "Meeting notes from the long planning session" "Ideas"; do
  "$dev" note-create --title "$title" >/dev/null
done
trashed="$("$dev" note-create --title "Old draft" | sed -n 's/.*"id":\([0-9]*\).*/\1/p')"
"$dev" note-delete "$trashed" >/dev/null

themes=$("$dev" themes | sed -n 's/.*"id":"\([^"]*\)".*/\1/p')
[ -n "$themes" ] || { echo "shots: tessaly-dev themes listed no theme" >&2; exit 1; }

failed=0
# shot FILE VIEW OPTION...: one picture; a failure is reported and counted.
shot() {
  local file="$1"
  shift
  if ! "$dev" shot "$@" --png "$out/shots/$file.png" >/dev/null 2>"$work/err"; then
    echo "shots: shot $* failed: $(cat "$work/err")" >&2
    failed=$((failed + 1))
  fi
}

# sheet NAME: the pictures NAME-*.png side by side, labelled with their names.
sheet() {
  local name="$1" files
  files=("$out/shots/$name"-*.png)
  [ -e "${files[0]}" ] || return 0
  montage -label '%t' "${files[@]}" -tile 4x -geometry '+12+12' -background '#808080' -fill white -font DejaVu-Sans \
    -pointsize 14 "$out/$name.png"
  echo "$out/$name.png"
}

narrow=420
lookalike_link="tessaly://x-callback-url/add-text?title=B%D0%B0nk&text=x&x-success=caller://x-callback-url/done"
cut_link="tessaly://x-callback-url/get?title=$(printf 'a%.0s' $(seq 93))m$(printf 'z%.0s' $(seq 92))&x-success=caller://x-callback-url/done"
wide=1200
for mode in light dark; do
  flag=()
  [ "$mode" = dark ] && flag=(--dark)
  for width in $narrow $wide; do
    at="$mode-$width"
    shot "rendered-$at" rendered --note "$note" --width "$width" --height 2200 "${flag[@]}"
    shot "rendered-$at-toolbar" rendered --note "$note" --width "$width" --height 500 --toolbar "${flag[@]}"
    shot "editor-$at" editor --note "$note" --width "$width" --height 900 "${flag[@]}"
    shot "editor-$at-toolbar" editor --note "$note" --width "$width" --height 600 --toolbar --banner "${flag[@]}"
    shot "cheat-sheet-$at" cheat-sheet --width "$width" --height 900 "${flag[@]}"
    shot "browser-$at" browser --width "$width" --height 640 --trash-expanded --toolbar "${flag[@]}"
    shot "browser-$at-search" browser --width "$width" --height 400 --search "Trip" "${flag[@]}"
    shot "browser-$at-new-note" browser --width "$width" --height 400 --new-note "${flag[@]}"
    shot "browser-$at-rename" browser --width "$width" --height 400 --rename \
      --typed "Ẫu ăn ❤️ 🏳️‍🌈 1️⃣" "${flag[@]}"
    shot "chrome-$at" chrome --width "$width" --height 560 "${flag[@]}"
    shot "export-settings-$at" export-settings --preset obsidian --width "$width" --height 360 "${flag[@]}"
    shot "media-browser-$at" media-browser --vault "$vault" --select sky.png --width "$width" --height 600 "${flag[@]}"
    shot "media-browser-$at-empty" media-browser --vault "$work" --width "$width" --height 400 "${flag[@]}"
    shot "media-preview-$at" media-preview --vault "$vault" --select sky.png --width "$width" --height 600 "${flag[@]}"
    for panel in appearance markup shortcuts data privacy about; do
      shot "settings-$panel-$at" settings "$panel" --width "$width" --height 900 "${flag[@]}"
    done
  done
  # Views with a smallest size of their own.
  shot "split-pane-$mode-600" split-pane --width 600 --height 500 "${flag[@]}"
  shot "split-pane-$mode-$wide" split-pane --width "$wide" --height 700 "${flag[@]}"
  shot "split-pane-$mode-$narrow-text" split-pane --panes text --width "$narrow" --height 500 "${flag[@]}"
  shot "capture-panel-$mode" capture-panel --text "+ buy milk" "${flag[@]}"
  shot "capture-panel-$mode-waiting" capture-panel --text "+ buy milk" --waiting "${flag[@]}"
  shot "capture-panel-$mode-refused" capture-panel \
    --refused "The picture is larger than 6000 × 6000 pixels and was not added" "${flag[@]}"
  shot "capture-panel-$mode-no-target" capture-panel --no-target "${flag[@]}"
  shot "question-$mode-link" question "${flag[@]}"
  shot "question-$mode-launched" question --launched "${flag[@]}"
  # Titles that pass for others: a Cyrillic letter among Latin ones, and
  # one cut in the middle, which says its length and fingerprint.
  shot "question-$mode-lookalike" question --url "$lookalike_link" "${flag[@]}"
  shot "question-$mode-cut" question --url "$cut_link" "${flag[@]}"
  shot "question-$mode-clipboard" question --kind clipboard "${flag[@]}"
  shot "question-$mode-notice" question --kind notice "${flag[@]}"
  shot "main-window-$mode-600" main-window --note "$note" --width 600 --height 400 "${flag[@]}"
  shot "main-window-$mode-$narrow-text" main-window --note "$note" --panes text --width "$narrow" --height 600 "${flag[@]}"
  shot "main-window-$mode-settings" main-window --note "$note" --settings --toolbar --width "$wide" --height 800 "${flag[@]}"
done
# The printed note: its pages as the printer gets them, each with the page's
# edge drawn, so that the margins show.
for mode in light dark; do
  theme=system-$mode
  if "$dev" rendered-html --inline-formatting <"$note" >"$work/note.html" \
    && "$dev" print-pdf --title "Every Item Type" --theme "$theme" --pdf "$work/note-$mode.pdf" <"$work/note.html" >/dev/null; then
    pdftoppm -r 60 -png "$work/note-$mode.pdf" "$work/page-$mode"
    for page in "$work/page-$mode"-*.png; do
      convert "$page" -bordercolor '#404040' -border 1 "$out/shots/print-$mode-$(basename "$page" .png | sed 's/.*-//').png"
    done
  else
    echo "shots: printing the note failed" >&2
    failed=$((failed + 1))
  fi
done
for theme in $themes; do
  shot "main-window-theme-$theme" main-window --note "$note" --theme "$theme" --width "$wide" --height 800
done

for name in rendered editor cheat-sheet browser chrome export-settings media-browser media-preview split-pane \
  capture-panel question main-window settings-appearance settings-markup settings-shortcuts settings-data \
  settings-privacy settings-about print; do
  sheet "$name"
done
if [ "$failed" -gt 0 ]; then
  echo "shots: $failed pictures failed" >&2
  exit 1
fi

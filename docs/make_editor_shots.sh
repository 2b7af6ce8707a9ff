#!/usr/bin/env bash
# Takes the screenshots of the window as an editor in docs/ with the real desktop application on
# a virtual X display, driven from the keyboard: the window made larger with its numbered faces
# (screenshot.png), the larger view with a replaced face beside its original (larger-view.png),
# the summary of Replace From Folder (replace-from-folder.png), and the question before unwritten
# faces are discarded (unwritten-question.png).
# Usage: docs/make_editor_shots.sh BUILD_DIR (which holds src/visograft-cli and src/ui/visograft)
set -euo pipefail
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export VISOGRAFT_CACHE_DIR=$work/cache
export XDG_CONFIG_HOME=$work/config
cli=$build/src/visograft-cli
"$cli" sample -o "$work/sample.pj" --textures 60 --seed 7 >/dev/null
# Another sample's faces have the same sizes at the same numbers: pictures that fit.
"$cli" sample -o "$work/other.pj" --textures 60 --seed 8 >/dev/null
"$cli" extract "$work/other.pj" -o "$work/other" >/dev/null
mkdir "$work/edited"
cp "$work/other/face-0005.bmp" "$work/other/face-0006.bmp" "$work/other/face-0012.bmp" "$work/edited/"
cp "$work/other/face-0000.bmp" "$work/edited/face-0001.bmp"   # another face's size: refused
cp "$work/other/face-0000.bmp" "$work/edited/face-0300.bmp"   # no such face in the load

cat >"$work/session.sh" <<'INNER'
set -euo pipefail
app=$1 sample=$2 work=$3 out=$4
"$app" --open "$sample" >"$work/app.log" 2>&1 &
pid=$!
fail() { echo "editor shots: $*" >&2; cat "$work/app.log" >&2; kill "$pid" 2>/dev/null; exit 1; }
about=$(timeout 30 xdotool search --sync --onlyvisible --name '^About$' | head -1) || fail "no About box"
xdotool windowfocus --sync "$about" key Return
main=$(timeout 30 xdotool search --sync --onlyvisible --name '^sample.pj - Combined Visograft V1.0$' | head -1) ||
  fail "the sample was not loaded"
xdotool windowsize --sync "$main" 820 520 windowmove --sync "$main" 0 0
sleep 1
xdotool windowfocus --sync "$main" key Home Right Right Right
sleep 0.5
import -window "$main" "$out/screenshot.png"

# The larger view (F4), then face 3 replaced from the keyboard: the face menu, Replace With Bitmap.
xdotool key F4
sleep 0.5
xdotool key Menu
sleep 0.5
xdotool key Down Down Return
sleep 1
xdotool type --delay 10 "$work/other/face-0003.bmp"
xdotool key Return
sleep 1
import -window "$main" "$out/larger-view.png"

# File > Replace From Folder..., the folder typed into its dialog.
xdotool windowfocus --sync "$main" key alt+f
sleep 0.5
xdotool key o
sleep 1
xdotool type --delay 10 "$work/edited"
xdotool key Return
timeout 30 xdotool search --sync --onlyvisible --name '^Replace From Folder$' >/dev/null || fail "no summary"
sleep 1
import -window root -crop 1100x560+0+0 "$out/replace-from-folder.png"

# Its OK, then Escape: the window asks before the replaced faces go.
xdotool key Return
sleep 0.5
xdotool windowfocus --sync "$main" key Escape
sleep 1
import -window root -crop 1100x560+0+0 "$out/unwritten-question.png"
kill "$pid"
wait "$pid" 2>/dev/null || true
INNER

xvfb-run -a -s "-screen 0 1280x800x24" bash "$work/session.sh" "$build/src/ui/visograft" "$work/sample.pj" "$work" "$here"
echo "written: $here/screenshot.png $here/larger-view.png $here/replace-from-folder.png $here/unwritten-question.png"

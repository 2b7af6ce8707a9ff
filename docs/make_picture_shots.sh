#!/usr/bin/env bash
# Takes the screenshots of the picture commands in docs/ with the real desktop application on a
# virtual X display: the preview of "Replace With Picture...", the right-click menu of the
# replaced face offering "Revert to Original", and the window once the face is reverted.
# Usage: docs/make_picture_shots.sh BUILD_DIR (which holds src/visograft-cli and src/ui/visograft)
set -euo pipefail
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export VISOGRAFT_CACHE_DIR=$work/cache
export XDG_CONFIG_HOME=$work/config
"$build/src/visograft-cli" sample -o "$work/sample.pj" --textures 15 --seed 7 >/dev/null
convert rose: -resize 400x "$work/photo.png"

cat >"$work/session.sh" <<'INNER'
set -euo pipefail
app=$1 sample=$2 photo=$3 out=$4
"$app" --open "$sample" >/dev/null 2>&1 &
pid=$!
about=$(timeout 30 xdotool search --sync --onlyvisible --name '^About$' | head -1)
xdotool windowfocus --sync "$about" key Return
main=$(timeout 30 xdotool search --sync --onlyvisible --name 'Combined Visograft V1.0$' | head -1)
for _ in $(seq 100); do [[ -e "$VISOGRAFT_CACHE_DIR/output14.bmp" ]] && break; sleep 0.1; done
sleep 1
# The second face of the first row: right click, the fourth entry, the picture's path.
xdotool mousemove --window "$main" 110 60 click 1 sleep 0.3 click 3 sleep 0.5
xdotool key Down Down Down Return
sleep 1
xdotool type --delay 20 "$photo"
xdotool key Return
preview=$(timeout 30 xdotool search --sync --onlyvisible --name '^Replace With Picture$' | head -1)
sleep 1
import -window "$preview" "$out/fit-preview.png"
xdotool windowfocus --sync "$preview" key Return
sleep 1
xdotool mousemove --window "$main" 110 60 click 1 sleep 0.3 click 3 sleep 0.5
import -window root -crop 640x420+0+0 "$out/revert-menu.png"
xdotool key Up Return
sleep 1
import -window "$main" "$out/reverted.png"
xdotool windowfocus --sync "$main" key Escape
sleep 0.5
# Discard the question would come only for unwritten faces; there are none after the revert.
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill "$pid" 2>/dev/null || true
INNER

xvfb-run -a -s "-screen 0 640x480x24" bash "$work/session.sh" "$build/src/ui/visograft" "$work/sample.pj" \
  "$work/photo.png" "$here"
echo "written: $here/fit-preview.png $here/revert-menu.png $here/reverted.png"

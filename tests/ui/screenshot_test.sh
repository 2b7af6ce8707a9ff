#!/usr/bin/env bash
# Runs the real desktop application on a virtual X display: answers the About box with Enter,
# lets it load a sample save state named with --open, makes the window larger, takes a
# screenshot of it, then closes the window and checks that its cache bitmaps went with it.
# Usage: screenshot_test.sh VISOGRAFT VISOGRAFT_CLI OUTPUT.png
set -euo pipefail
app=$1 cli=$2 shot=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export VISOGRAFT_CACHE_DIR=$work/cache
export XDG_CONFIG_HOME=$work/config
"$cli" sample -o "$work/sample.pj" --textures 40 --seed 7 >/dev/null

cat >"$work/session.sh" <<'INNER'
set -euo pipefail
app=$1 sample=$2 shot=$3 log=$4
"$app" --open "$sample" >"$log" 2>&1 &
pid=$!
fail() { echo "screenshot test: $*" >&2; cat "$log" >&2; kill "$pid" 2>/dev/null; exit 1; }
# The About box comes first; Enter presses its OK button.
about=$(timeout 30 xdotool search --sync --onlyvisible --name '^About$' | head -1) || fail "no About box"
xdotool windowfocus --sync "$about" key Return || fail "cannot answer the About box"
main=$(timeout 30 xdotool search --sync --onlyvisible --name 'Combined Visograft V1.0$' | head -1) || fail "no main window"
# Loaded, the caption names the file.
timeout 30 xdotool search --sync --onlyvisible --name '^sample.pj - Combined Visograft V1.0$' >/dev/null ||
  fail "the save state was not loaded"
# Larger than its template: the grid takes the room.
xdotool windowsize --sync "$main" 780 560 || fail "cannot resize the window"
sleep 1
import -window "$main" "$shot" || fail "no screenshot"
width=$(identify -format '%w' "$shot")
((width >= 700)) || fail "the window is $width pixels wide, not resized"
xdotool windowfocus --sync "$main" key Escape || fail "cannot close the window"
for _ in $(seq 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "the window did not close"
wait "$pid" || fail "visograft ended with status $?"
INNER

xvfb-run -a -s "-screen 0 1024x768x24" bash "$work/session.sh" "$app" "$work/sample.pj" "$shot" "$work/app.log"

# A picture of the window, not of an empty screen: many colours (the faces) in it.
colours=$(identify -format '%k' "$shot")
if ((colours < 50)); then
  echo "screenshot test: the screenshot holds only $colours colours" >&2
  exit 1
fi
# Closing the window removed the cache bitmaps of the load.
left=$(find "$VISOGRAFT_CACHE_DIR" -name 'output*.bmp' | wc -l)
if ((left != 0)); then
  echo "screenshot test: $left cache bitmaps are left after closing" >&2
  exit 1
fi
echo "screenshot test: $shot, $colours colours"

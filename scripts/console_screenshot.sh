#!/usr/bin/env bash
# Takes the screenshot of a console load in progress for the desktop notes: the real binary on a
# virtual X display, a sample save state opened first, then a load from a slow simulated console
# (a pause of SLEEP_MS before every seventh texture, the value box turned off), photographed
# while the progress bar and Cancel show.
# Usage: scripts/console_screenshot.sh VISOGRAFT VISOGRAFT_CLI OUTPUT.png
set -euo pipefail
app=$1 cli=$2 shot=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sleep_ms=${SLEEP_MS:-600}

# The settings file lives beside the executable: run a copy in a folder of our own.
cp "$app" "$work/visograft"
printf '[COMMS]\nSleep=%s\nShowSleep=0\n' "$sleep_ms" >"$work/quillface.ini"
"$cli" sample -o "$work/shown.pj" --textures 18 --seed 7 >/dev/null
"$cli" sample -o "$work/console.pj" --textures 60 --seed 11 >/dev/null
export VISOGRAFT_CACHE_DIR=$work/cache
export XDG_CONFIG_HOME=$work/config
export VISOGRAFT_LINK="sim,ack-delay=4:$work/console.pj"

cat >"$work/session.sh" <<'INNER'
set -euo pipefail
app=$1 sample=$2 shot=$3 log=$4
"$app" --open "$sample" >"$log" 2>&1 &
pid=$!
fail() { echo "console screenshot: $*" >&2; cat "$log" >&2; kill "$pid" 2>/dev/null; exit 1; }
about=$(timeout 30 xdotool search --sync --onlyvisible --name '^About$' | head -1) || fail "no About box"
xdotool windowfocus --sync "$about" key Return || fail "cannot answer the About box"
main=$(timeout 30 xdotool search --sync --onlyvisible --name 'Combined Visograft V1.0$' | head -1) || fail "no main window"
for _ in $(seq 100); do
  [[ -e "$VISOGRAFT_CACHE_DIR/output17.bmp" ]] && break
  sleep 0.1
done
sleep 1
# From the list, Tab reaches the Emulator button and Right checks Console; Ctrl+O loads.
xdotool windowfocus --sync "$main" key Tab key Right key ctrl+o || fail "cannot start the console load"
sleep 2.5
import -window "$main" "$shot" || fail "no screenshot"
kill "$pid"
wait "$pid" 2>/dev/null || true
INNER

xvfb-run -a -s "-screen 0 640x480x24" bash "$work/session.sh" "$work/visograft" "$work/shown.pj" "$shot" "$work/app.log"
echo "console screenshot: $shot"

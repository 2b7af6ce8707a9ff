#!/usr/bin/env bash
# Times the desktop window from the load command to the 1280 thumbnails shown (offscreen
# platform) against visograft-cli extract of the same second-game sample in the same run, and
# prints the ratio (medians, warm page cache, each extract and each window load into a new folder).
# Usage: bench/window_ratio.sh [path/to/visograft-cli] [path/to/window_load_bench] [runs]
set -euo pipefail
cli=${1:-build/src/visograft-cli}
bench=${2:-build/bench/window_load_bench}
runs=${3:-11}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$cli" sample -o "$work/s.pj" --game second --textures 1280 --seed 3 >/dev/null
[[ $("$cli" info "$work/s.pj" | tail -n 1) == "textures: 1280" ]] || { echo "sample is not as expected" >&2; exit 1; }
md5sum "$work/s.pj" >/dev/null  # warm the page cache

times=()
for ((i = 0; i < runs; i++)); do
  start=${EPOCHREALTIME/./}
  "$cli" extract "$work/s.pj" -o "$work/faces-$i" >/dev/null
  end=${EPOCHREALTIME/./}
  times+=($((end - start)))
done
extract=$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p")

window=$(QT_QPA_PLATFORM=offscreen "$bench" "$work/s.pj" "$work/window" "$runs" | awk '/^median/ { print $2 }')

awk -v e="$extract" -v w="$window" 'BEGIN {
  printf "extract        %7.2f ms\n", e / 1e3
  printf "window load    %7.2f ms   %.2f x extract (target at most 2)\n", w, w * 1e3 / e
}'

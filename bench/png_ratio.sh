#!/usr/bin/env bash
# Times visograft-cli extract --format png against extract (BMP) of the 1280-texture
# second-game sample, in one run (median of several runs, each into a new folder).
# Target: PNG at most 1.5x BMP.
# Usage: bench/png_ratio.sh [path/to/visograft-cli] [runs]
set -euo pipefail
cli=${1:-build/src/visograft-cli}
runs=${2:-11}
here=$(dirname "$0")
source "$here/median_us.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$cli" sample -o "$work/bench.pj" --game second --textures 1280 --seed 3
cat "$work/bench.pj" >/dev/null
bmp=$(median_us "$runs" "$cli" extract "$work/bench.pj" -o "$work/bmp-{run}")
png=$(median_us "$runs" "$cli" extract "$work/bench.pj" -o "$work/png-{run}" --format png)
awk -v b="$bmp" -v p="$png" 'BEGIN {
  printf "extract (BMP)  %7.2f ms\n", b / 1e3
  printf "extract (PNG)  %7.2f ms   %.2f x BMP (target at most 1.5)\n", p / 1e3, p / b
}'

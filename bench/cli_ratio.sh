#!/usr/bin/env bash
# Times visograft-cli list and extract on an 8 MiB second-game sample with 1280 textures against
# md5sum of the same file, and prints the ratios (median of several runs each, warm page cache).
# Usage: bench/cli_ratio.sh [path/to/visograft-cli] [runs]
set -euo pipefail
cli=${1:-build/src/visograft-cli}
runs=${2:-21}
source "$(dirname "$0")/median_us.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$cli" sample -o "$work/bench.pj" --game second --textures 1280 --seed 3
[[ $("$cli" info "$work/bench.pj" | grep "^textures:") == "textures: 1280" ]] || { echo "sample is not as expected" >&2; exit 1; }

md5sum "$work/bench.pj" >/dev/null  # warm the page cache
md5=$(median_us "$runs" md5sum "$work/bench.pj")
list=$(median_us "$runs" "$cli" list "$work/bench.pj")
# Each run extracts into a new folder, as a user would; removing them waits until the end, so
# that no run pays for the removal of the one before.
extract=$(median_us "$runs" "$cli" extract "$work/bench.pj" -o "$work/faces-{run}")

awk -v m="$md5" -v l="$list" -v e="$extract" 'BEGIN {
  printf "md5sum   %7.2f ms\n", m / 1e3
  printf "list     %7.2f ms   %.2f x md5sum (target at most 0.5)\n", l / 1e3, l / m
  printf "extract  %7.2f ms   %.2f x md5sum (target at most 2)\n", e / 1e3, e / m
}'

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
cat=$(median_us "$runs" cat "$work/bench.pj")
# What starting each program costs, taken off both sides of the comparison with cat.
cat_launch=$(median_us "$runs" cat /dev/null)
cli_launch=$(median_us "$runs" "$cli" --help)
list=$(median_us "$runs" "$cli" list "$work/bench.pj")
# Each run extracts into a new folder, as a user would; removing them waits until the end, so
# that no run pays for the removal of the one before.
extract=$(median_us "$runs" "$cli" extract "$work/bench.pj" -o "$work/faces-{run}")

awk -v m="$md5" -v c="$cat" -v cl="$cat_launch" -v ll="$cli_launch" -v l="$list" -v e="$extract" 'BEGIN {
  printf "md5sum   %7.2f ms\n", m / 1e3
  printf "cat      %7.2f ms   (start %.2f ms)\n", c / 1e3, cl / 1e3
  printf "list     %7.2f ms   %.2f x md5sum (target at most 0.5)\n", l / 1e3, l / m
  printf "         %7.2f ms without its start (%.2f ms)   %.2f x cat without its start (target at most 1)\n",
         (l - ll) / 1e3, ll / 1e3, (l - ll) / (c - cl)
  printf "extract  %7.2f ms   %.2f x md5sum (target at most 2)\n", e / 1e3, e / m
}'

#!/usr/bin/env bash
# The figures of cli_ratio.sh, with the commands taken in turn: each round runs md5sum, cat, the
# two starts, list and extract once, so that a machine whose load changes weighs on all alike.
# Prints the median of each and the ratios. Usage: bench/cli_interleaved.sh [path/to/visograft-cli] [rounds]
set -euo pipefail
cli=${1:-build/src/visograft-cli}
rounds=${2:-41}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$cli" sample -o "$work/bench.pj" --game second --textures 1280 --seed 3
md5sum "$work/bench.pj" >/dev/null  # warm the page cache

took() {
  local start end
  start=${EPOCHREALTIME/./}
  "$@" >/dev/null
  end=${EPOCHREALTIME/./}
  echo $((end - start))
}
for ((i = 0; i < rounds; i++)); do
  echo "md5 $(took md5sum "$work/bench.pj")"
  echo "cat $(took cat "$work/bench.pj")"
  echo "cat_start $(took cat /dev/null)"
  echo "cli_start $(took "$cli" --help)"
  echo "list $(took "$cli" list "$work/bench.pj")"
  echo "extract $(took "$cli" extract "$work/bench.pj" -o "$work/faces-$i")"
done >"$work/times"

median() { awk -v k="$1" '$1 == k { print $2 }' "$work/times" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
awk -v m="$(median md5)" -v c="$(median cat)" -v cl="$(median cat_start)" -v ll="$(median cli_start)" \
    -v l="$(median list)" -v e="$(median extract)" 'BEGIN {
  printf "md5sum   %7.2f ms\n", m / 1e3
  printf "cat      %7.2f ms   (start %.2f ms)\n", c / 1e3, cl / 1e3
  printf "list     %7.2f ms   %.2f x md5sum; %.2f ms without its start (%.2f ms), %.2f x cat without its start\n",
         l / 1e3, l / m, (l - ll) / 1e3, ll / 1e3, (l - ll) / (c - cl)
  printf "extract  %7.2f ms   %.2f x md5sum\n", e / 1e3, e / m
}'

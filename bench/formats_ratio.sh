#!/usr/bin/env bash
# Times visograft-cli list of an 8 MiB second-game sample with 1280 textures in each compressed
# save-state kind against the standard tool decompressing the same file to /dev/null, in the
# same run (median of several runs each, warm page cache). Target: at most 1.3x.
# Usage: bench/formats_ratio.sh [path/to/visograft-cli] [runs]
set -euo pipefail
cli=${1:-build/src/visograft-cli}
runs=${2:-11}
here=$(dirname "$0")
source "$here/median_us.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# RetroArch's RZIP: a header, then chunks of a 32-bit length and zlib data.
cat >"$work/rzip_to_null.py" <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
start = data.index(b"#RZIPv")
at = start + 8 + 4 + 8
out = 0
while at < len(data):
    (length,) = struct.unpack_from("<I", data, at)
    at += 4
    out += len(zlib.decompress(data[at:at + length]))
    at += length
PY

printf '%-12s %10s %10s %8s\n' kind list tool ratio
for kind in pj.zip pj4.zip mupen64plus retroarch; do
  file="$work/bench.$kind"
  "$cli" sample -o "$file" --format "$kind" --game second --textures 1280 --seed 3
  [[ $("$cli" info "$file" | grep '^textures:') == "textures: 1280" ]] || { echo "$kind sample is not as expected" >&2; exit 1; }
  case $kind in
    pj.zip | pj4.zip) tool=(unzip -p "$file") ;;
    mupen64plus) tool=(gzip -dc "$file") ;;
    retroarch) tool=(python3 "$work/rzip_to_null.py" "$file") ;;
  esac
  cat "$file" >/dev/null  # warm the page cache
  list=$(median_us "$runs" "$cli" list "$file")
  reference=$(median_us "$runs" "${tool[@]}")
  awk -v k="$kind" -v l="$list" -v t="$reference" \
    'BEGIN { printf "%-12s %7.2f ms %7.2f ms %7.2f x (target at most 1.3)\n", k, l / 1e3, t / 1e3, l / t }'
done

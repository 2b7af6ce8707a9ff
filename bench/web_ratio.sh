#!/usr/bin/env bash
# Times the web page in headless Chromium from choosing the file to the 1280 thumbnails shown
# against visograft-cli extract of the same 8 MiB second-game sample in the same run, prints the
# ratio (medians, warm page cache, each extract into a new folder) and the WebAssembly heap.
# Usage: bench/web_ratio.sh [path/to/visograft-cli] [runs] [screenshot.png]
set -euo pipefail
cd "$(dirname "$0")/.."
cli=${1:-build/src/visograft-cli}
runs=${2:-11}
screenshot=${3:-}
source bench/median_us.sh
work=$(mktemp -d)
server=
trap '[[ -n $server ]] && kill "$server"; rm -rf "$work"' EXIT

bash scripts/web.sh --build-only >/dev/null
"$cli" sample -o "$work/x.pj" --game second --textures 1280 --seed 3 >/dev/null
[[ $("$cli" info "$work/x.pj" | grep "^textures:") == "textures: 1280" ]] || { echo "sample is not as expected" >&2; exit 1; }
md5sum "$work/x.pj" >/dev/null  # warm the page cache

extract=$(median_us "$runs" "$cli" extract "$work/x.pj" -o "$work/faces-{run}")

python3 scripts/web_serve.py build-web/site --port 0 --quiet >"$work/server.txt" &
server=$!
for _ in $(seq 100); do grep -q http "$work/server.txt" && break; sleep 0.05; done
url=$(grep -o 'http://[^ ]*/' "$work/server.txt")
node bench/web_ratio.mjs "$url" "$work/x.pj" "$runs" ${screenshot:+"$(realpath -m "$screenshot")"} | tee "$work/web.txt" >&2

awk -v e="$extract" '
  /^first/ { first = $2 } /^median/ { web = $2 } /^heap/ { heap = $2 }
  END {
    printf "extract          %8.2f ms\n", e / 1e3
    printf "page, first load %8.2f ms   %.2f x extract\n", first, first * 1e3 / e
    printf "page             %8.2f ms   %.2f x extract (target at most 2)\n", web, web * 1e3 / e
    printf "wasm heap        %8.1f MiB (target under 128)\n", heap / 1048576
  }' "$work/web.txt"

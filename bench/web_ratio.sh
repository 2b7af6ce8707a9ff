#!/usr/bin/env bash
# Times the web page in headless Chromium from choosing the file to the 1280 thumbnails shown
# against visograft-cli extract of the same 8 MiB second-game sample in the same run, runs of the
# two taking turns (bench/web_ratio.mjs), and prints the ratios of the medians (warm page cache,
# each extract into a new folder) for a first load in a freshly opened page and for a further
# load in the same page, and the WebAssembly heap.
# Usage: bench/web_ratio.sh [path/to/visograft-cli] [runs] [screenshot.png]
set -euo pipefail
cd "$(dirname "$0")/.."
cli=${1:-build/src/visograft-cli}
runs=${2:-11}
screenshot=${3:-}
work=$(mktemp -d)
server=
trap '[[ -n $server ]] && kill "$server"; rm -rf "$work"' EXIT

bash scripts/web.sh --build-only >/dev/null
"$cli" sample -o "$work/x.pj" --game second --textures 1280 --seed 3 >/dev/null
[[ $("$cli" info "$work/x.pj" | grep "^textures:") == "textures: 1280" ]] || { echo "sample is not as expected" >&2; exit 1; }
md5sum "$work/x.pj" >/dev/null  # warm the page cache

python3 scripts/web_serve.py build-web/site --port 0 --quiet >"$work/server.txt" &
server=$!
for _ in $(seq 100); do grep -q http "$work/server.txt" && break; sleep 0.05; done
url=$(grep -o 'http://[^ ]*/' "$work/server.txt")
node bench/web_ratio.mjs "$url" "$work/x.pj" "$runs" "$(realpath "$cli")" "$work" \
  ${screenshot:+"$(realpath -m "$screenshot")"} >"$work/web.txt"
grep -q '^shown 1280 1280 Textures Found.$' "$work/web.txt" || { echo "the page did not show the 1280 faces" >&2; exit 1; }

awk '
  /^extract/ { e = $2 } /^first/ { first = $2 } /^again/ { again = $2 } /^heap/ { heap = $2 }
  END {
    printf "extract            %8.2f ms\n", e
    printf "page, first load   %8.2f ms   %.2f x extract (target at most 2)\n", first, first / e
    printf "page, another load %8.2f ms   %.2f x extract\n", again, again / e
    printf "wasm heap          %8.1f MiB (target under 128)\n", heap / 1048576
  }' "$work/web.txt"

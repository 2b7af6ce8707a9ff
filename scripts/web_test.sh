#!/usr/bin/env bash
# Builds the web page and runs its tests: the WebAssembly core against visograft-cli under node,
# and the whole job in headless Chromium. Usage: scripts/web_test.sh [path/to/visograft-cli]
# (without one, a release build of the tool is made in build-web/native).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/web.sh --build-only >/dev/null
cli=${1:-}
if [[ -z $cli ]]; then
  cmake -S . -B build-web/native -G Ninja -DCMAKE_BUILD_TYPE=Release -DVISOGRAFT_BUILD_TESTS=OFF \
    -DVISOGRAFT_BUILD_GUI=OFF -DVISOGRAFT_BUILD_BENCH=OFF >/dev/null
  cmake --build build-web/native --target visograft-cli >/dev/null
  cli=build-web/native/src/visograft-cli
fi
export VISOGRAFT_CLI=$(realpath "$cli") VISOGRAFT_WEB_SITE=$PWD/build-web/site
# Each test bounds its own time; this bounds the whole, should a browser hang.
timeout 900 node --test tests/web/core.test.mjs tests/web/page.test.mjs

#!/usr/bin/env bash
# Builds the web page into one static folder, build-web/site, and serves it at
# http://127.0.0.1:8064/. Any static server can serve that folder, given the type
# application/wasm for .wasm files. With --build-only, builds and stops.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/web_deps.sh
export NODE_PATH=/usr/share/nodejs  # emscripten's optimizer finds Debian's acorn only here
cmake -S src/web -B build-web/core -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/src/web/toolchain.cmake" >/dev/null
cmake --build build-web/core --target visograft_web

site=build-web/site
rm -rf "$site.new"
mkdir -p "$site.new"
cp web/*.html web/*.css web/*.js "$site.new/"
cp build-web/core/visograft_core.mjs build-web/core/visograft_core.wasm "$site.new/"
rm -rf "$site"
mv "$site.new" "$site"
echo "web: the page is in $site"

if [[ ${1:-} == --build-only ]]; then exit 0; fi
exec python3 scripts/web_serve.py "$site" --port "${VISOGRAFT_WEB_PORT:-8064}"

#!/usr/bin/env bash
# Redraws the window icon and the About box banner of the desktop application into
# src/ui/resources/. The results are committed; run this only to change the artwork.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build-art}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVISOGRAFT_BUILD_TESTS=OFF -DVISOGRAFT_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target visograft-make-art
QT_QPA_PLATFORM=offscreen "$build/src/ui/visograft-make-art" src/ui/resources
identify src/ui/resources/face_icon.bmp src/ui/resources/banner.bmp 2>/dev/null || true

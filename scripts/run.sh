#!/usr/bin/env bash
# Sets up, builds, and runs the tool's main job on a sample save state.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DVISOGRAFT_BUILD_TESTS=OFF >/dev/null
cmake --build build
out=build/demo
mkdir -p "$out"
build/src/visograft-cli sample -o "$out/sample.pj" --seed 7
build/src/visograft-cli info "$out/sample.pj"
build/src/visograft-cli list "$out/sample.pj"
build/src/visograft-cli extract "$out/sample.pj" -o "$out/faces"
echo "The faces are in $out/faces."

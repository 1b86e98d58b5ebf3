#!/usr/bin/env bash
# Installs the dependencies, builds the viewer and the sample medium, and opens the viewer on it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --parallel "$(nproc)"
exec build/medium/ZELVANO/bin/zelvano

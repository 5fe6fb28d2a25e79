#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test. Extra arguments go to ctest.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/build-dir.sh"

"$root/scripts/setup.sh"
"$root/scripts/check-layers.sh"
"$root/scripts/build.sh"

jobs=$(nproc 2>/dev/null || echo 2)
cd "$build"
ctest --output-on-failure --timeout 300 -j "$jobs" "$@"

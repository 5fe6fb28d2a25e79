#!/usr/bin/env bash
# Configures and builds into build/ (or $KALOVEX_BUILD_DIR). Extra arguments go to the build tool.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KALOVEX_BUILD_DIR:-$root/build}"

# Let a cache warmed in another checkout serve this one.
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime

# A development build: play and tests on this machine. A tree configured before the option
# existed is configured again with it.
if [[ ! -f "$build/build.ninja" ]] || ! grep -q '^ZP_DEVELOPMENT_BUILD:' "$build/CMakeCache.txt" 2>/dev/null; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${KALOVEX_BUILD_TYPE:-RelWithDebInfo}" \
    -DZP_DEVELOPMENT_BUILD=ON >/dev/null
fi
cmake --build "$build" -- "$@"

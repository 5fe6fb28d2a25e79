#!/usr/bin/env bash
# Configures and builds into build/ (or $KALOVEX_BUILD_DIR). Extra arguments go to the build tool.
# CXX=clang++ builds with clang into build-clang/ (docs/testing.md); CC follows CXX when unset.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/build-dir.sh"

# A tree keeps the compiler it was configured with, whatever CXX says later: a different one
# asked for is an error, not a quiet build with the old one.
if [[ -n "${CXX:-}" && -f "$build/CMakeCache.txt" ]]; then
  configured="$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")"
  wanted="$(command -v "$CXX" || true)"
  if [[ -n "$configured" && -n "$wanted" && "$(readlink -f "$configured")" != "$(readlink -f "$wanted")" ]]; then
    echo "build.sh: $build was configured with $configured, not $CXX: use another KALOVEX_BUILD_DIR" >&2
    exit 1
  fi
fi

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

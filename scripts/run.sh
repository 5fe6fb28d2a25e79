#!/usr/bin/env bash
# Sets up the machine, builds the game and starts it. Arguments go to the program.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KALOVEX_BUILD_DIR:-$root/build}"

"$root/scripts/setup.sh"
"$root/scripts/build.sh" Kalovex >/dev/null

export KALOVEX_BUNDLE="${KALOVEX_BUNDLE:-$root/Resources}"
exec "$build/Classes/Kalovex" "$@"

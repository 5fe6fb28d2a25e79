#!/usr/bin/env bash
# Sets up the machine, builds the game and starts it. Arguments go to the program.
# Unless the arguments name a server (--game-server FILE), a local game server is started
# first in a fresh private folder, and stopped (its folder removed) when the game ends.
# The start-up ends on the home screen; --demo-gun KEY ends it on the firing screen of that gun.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# The tree build.sh builds in (build-clang/ under CXX=clang++).
source "$root/scripts/build-dir.sh"

"$root/scripts/setup.sh"
"$root/scripts/build.sh" Kalovex kalovex-game-server >/dev/null

# The assembled bundle beside the program: the source Resources/ lack the generated files.
export KALOVEX_BUNDLE="${KALOVEX_BUNDLE:-$build/Classes/Resources}"

for argument in "$@"; do
  case "$argument" in
    --game-server|--game-server=*) exec "$build/Classes/Kalovex" "$@" ;;
  esac
done

folder="$(mktemp -d "${TMPDIR:-/tmp}/kalovex-server-XXXXXX")"
server_pid=""
stop_server() {
  if [[ -n "$server_pid" ]]; then
    kill -TERM "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  rm -rf "$folder"
}
trap stop_server EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

"$build/tools/game_server/kalovex-game-server" --folder "$folder" >/dev/null &
server_pid=$!

# The descriptor appears once the server listens.
descriptor="$folder/game-server.json"
for _ in $(seq 1 600); do
  [[ -f "$descriptor" ]] && break
  if ! kill -0 "$server_pid" 2>/dev/null; then
    echo "run.sh: the local game server did not start" >&2
    exit 1
  fi
  sleep 0.1
done
if [[ ! -f "$descriptor" ]]; then
  echo "run.sh: the local game server was not ready within 60 s" >&2
  exit 1
fi

status=0
"$build/Classes/Kalovex" --game-server "$descriptor" "$@" || status=$?
exit "$status"

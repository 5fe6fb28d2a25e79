#!/usr/bin/env bash
# The idle window's cost: starts a private Xvfb, a local game server and the game in its
# default 1792 x 828 window on the home screen, waits for the home screen to settle, then
# samples the game process's CPU time (user + system, all threads, from /proc/PID/stat)
# over a window of wall time and prints it in cores.
#
#   scripts/idle-cpu.sh [--program PATH] [--settle SECONDS] [--seconds SECONDS] [--cpus LIST]
#                       [--shot PNG] [--log FILE] [--script FILE] [--screen NAME] [-- GAME OPTIONS]
#
# --program: the game binary (default build/Classes/Kalovex; a copy of an older build can be
#            named to measure before and after in one run);
# --settle:  seconds to wait after the home screen is shown (default 15);
# --seconds: the sampling window (default 10);
# --cpus:    pin the game (and its GL threads) to these cores, as taskset takes them;
# --shot:    also save the display as a PNG (ImageMagick's import) once the sampling ends;
# --log:     keep the game's log there;
# --script:  play this event script in the game (docs/formats/scripted-runs.md), e.g. a tap;
# --screen:  wait for this screen instead of the home screen (with game options after --, e.g.
#            --screen ZPInputScreen -- --demo-input Name).
# Prints one line: "idle_cpu_cores=<cores> program=<path>".
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KALOVEX_BUILD_DIR:-$root/build}"
program="$build/Classes/Kalovex"
settle=15
seconds=10
cpus=""
shot=""
log=""
script=()
screen="HomeScreen"
game_options=()
while [[ $# -gt 0 ]]; do
  case "$1" in
    --program) program="$2"; shift 2 ;;
    --settle) settle="$2"; shift 2 ;;
    --seconds) seconds="$2"; shift 2 ;;
    --cpus) cpus="$2"; shift 2 ;;
    --shot) shot="$2"; shift 2 ;;
    --log) log="$2"; shift 2 ;;
    --script) script=(--script "$2"); shift 2 ;;
    --screen) screen="$2"; shift 2 ;;
    --) shift; game_options=("$@"); break ;;
    *) echo "idle-cpu.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
server_program="$build/tools/game_server/kalovex-game-server"
export KALOVEX_BUNDLE="${KALOVEX_BUNDLE:-$build/Classes/Resources}"
export LIBGL_ALWAYS_SOFTWARE=1
export ALSOFT_DRIVERS=null

folder="$(mktemp -d "${TMPDIR:-/tmp}/kalovex-idle-XXXXXX")"
xvfb_pid="" server_pid="" game_pid=""
finish() {
  for pid in "$game_pid" "$server_pid" "$xvfb_pid"; do
    if [[ -n "$pid" ]]; then
      kill -TERM "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
    fi
  done
  if [[ -n "$log" && -f "$folder/game.log" ]]; then
    cp "$folder/game.log" "$log"
    [[ -f "$folder/journal.jsonl" ]] && cp "$folder/journal.jsonl" "$log.journal.jsonl"
  fi
  rm -rf "$folder"
}
trap finish EXIT

# A display of our own: Xvfb reports its number once it accepts clients.
exec 3> >(cat > "$folder/display")
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset >"$folder/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 1 150); do
  [[ -s "$folder/display" ]] && break
  sleep 0.1
done
[[ -s "$folder/display" ]] || { echo "idle-cpu.sh: Xvfb did not start" >&2; cat "$folder/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$folder/display")"

# The shipped content without what opens over the home screen at a first start (the welcome
# reward, the triggered offers, the declined trade's notice), as the window tests take it.
mkdir -p "$folder/server" "$folder/home" "$folder/content"
cp "$root"/tools/game_server/content/*.json "$folder/content/"
python3 - "$folder/content" <<'PY'
import json, os, sys
folder = sys.argv[1]
def edit(name, change):
    path = os.path.join(folder, name)
    if os.path.exists(path):
        with open(path) as f:
            document = json.load(f)
        change(document)
        with open(path, "w") as f:
            json.dump(document, f, indent=2)
edit("rewards.json", lambda d: d.pop("welcomeReward", None))
def offers(d):
    rows = d.get("tables", {}).get("KaloSpecialOffer")
    if isinstance(rows, list):
        d["tables"]["KaloSpecialOffer"] = [r for r in rows if not isinstance(r, dict) or r.get("trigger", "") == "event"]
edit("offers.json", offers)
def trades(d):
    for trade in d.get("trading", {}).get("trades", []) or []:
        for entry in trade.get("textStream", []) if isinstance(trade, dict) else []:
            if isinstance(entry, dict):
                entry.pop("reject", None)
edit("trading.json", trades)
PY
"$server_program" --folder "$folder/server" --content "$folder/content" >/dev/null 2>&1 &
server_pid=$!
descriptor="$folder/server/game-server.json"
for _ in $(seq 1 600); do
  [[ -f "$descriptor" ]] && break
  sleep 0.1
done
[[ -f "$descriptor" ]] || { echo "idle-cpu.sh: the game server did not start" >&2; exit 1; }


journal="$folder/journal.jsonl"
pin=()
[[ -n "$cpus" ]] && pin=(taskset -c "$cpus")
KALOVEX_HOME="$folder/home" "${pin[@]}" "$program" --no-dialogs --game-server "$descriptor" \
  --journal "$journal" "${script[@]}" "${game_options[@]}" >"$folder/game.log" 2>&1 &
game_pid=$!

for _ in $(seq 1 1800); do
  grep -q "\"screen.shown\".*$screen" "$journal" 2>/dev/null && break
  kill -0 "$game_pid" 2>/dev/null || { echo "idle-cpu.sh: the game ended" >&2; tail -20 "$folder/game.log" >&2; exit 1; }
  sleep 0.1
done
grep -q "\"screen.shown\".*$screen" "$journal" || { echo "idle-cpu.sh: no $screen" >&2; exit 1; }
sleep "$settle"

ticks() { awk '{ print $14 + $15 }' "/proc/$game_pid/stat"; }
hz="$(getconf CLK_TCK)"
before_ticks="$(ticks)"
start="$(date +%s.%N)"
sleep "$seconds"
after_ticks="$(ticks)"
end="$(date +%s.%N)"
[[ -n "$shot" ]] && import -window root "$shot"
awk -v a="$before_ticks" -v b="$after_ticks" -v hz="$hz" -v s="$start" -v e="$end" \
    -v p="$program" 'BEGIN { printf "idle_cpu_cores=%.3f program=%s\n", (b - a) / hz / (e - s), p }'

#!/usr/bin/env bash
# Frame times per screen: plays the gallery (scripts/gallery.sh), then a bot match and its
# results (MatchFrameTimesSlowTest, tests/fixtures/scripts/match-frames.txt), and leaves
# frame-times.txt (per screen the median, 95th percentile and worst main-thread time of a
# refresh) in the folder and match/frame-times.txt in its match folder. --window plays both
# in the window under a private Xvfb on the real clock.
# Usage: scripts/frame-times.sh [--window] [folder] (default: build/frame-times).
# The runs' own checks still run; their outcome is the exit status, never the times.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KALOVEX_BUILD_DIR:-$root/build}"
window=0
if [[ "${1:-}" == "--window" ]]; then
  window=1
  shift
fi
folder="${1:-$build/frame-times}"
status=0
KALOVEX_GALLERY_WINDOW="$window" "$root/scripts/gallery.sh" "$folder" || status=$?
folder="$(cd "$folder" && pwd)"
mkdir -p "$folder/match"
KALOVEX_FRAME_TIMES_DIR="$folder/match" KALOVEX_GALLERY_WINDOW="$window" LIBGL_ALWAYS_SOFTWARE=1 \
  "$build/tests/ProgramTests" --gtest_filter='MatchFrameTimesSlowTest.*' --gtest_brief=1 || status=$?
for report in "$folder/frame-times.txt" "$folder/match/frame-times.txt"; do
  echo "frame times: $report"
  cat "$report" 2>/dev/null || echo "frame times: none written"
done
exit "$status"

#!/usr/bin/env bash
# Frame times per screen: plays the gallery (scripts/gallery.sh) and leaves frame-times.txt
# (per screen the median, 95th percentile and worst main-thread time of a refresh) in the
# folder. --window plays it in the window under a private Xvfb on the real clock.
# Usage: scripts/frame-times.sh [--window] [folder] (default: build/frame-times).
# The gallery's own checks still run; their outcome is the exit status, never the times.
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
echo "frame times: $folder/frame-times.txt"
cat "$folder/frame-times.txt" 2>/dev/null || echo "frame times: none written"
exit "$status"

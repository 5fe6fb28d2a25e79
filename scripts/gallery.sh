#!/usr/bin/env bash
# The gallery: plays the game's own navigation headless through every screen the home screen
# reaches and writes one capture per screen (with its tree file) and gallery-report.txt into a
# folder, by running the gallery's slow test. Usage: scripts/gallery.sh [folder]
# (default: build/gallery). Build first (scripts/build.sh -j3).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KALOVEX_BUILD_DIR:-$root/build}"
folder="${1:-$build/gallery}"
mkdir -p "$folder"
folder="$(cd "$folder" && pwd)"
status=0
KALOVEX_GALLERY_DIR="$folder" LIBGL_ALWAYS_SOFTWARE=1 "$build/tests/ProgramTests" \
  --gtest_filter='GallerySlowTest.*' --gtest_brief=1 || status=$?
echo "gallery: captures and report in $folder (gallery-report.txt)"
# Any failed check fails the test, and so the gallery.
if [[ "$status" -ne 0 ]]; then
  echo "gallery: some checks failed (see the report)"
fi
exit "$status"

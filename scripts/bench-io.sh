#!/usr/bin/env bash
# The download and texture figures, side by side in one run on two pinned cores.
#   scripts/bench-io.sh [BEFORE_BENCH_FOLDER] [AFTER_BENCH_FOLDER]
# Each folder holds bench_DownloadBench and bench_TextureBench (after: build/bench). Prints
# curl_over_manager (goal >= 1.8) and decode + upload over libpng's plain read (goal <= 1.0),
# medians of the repetitions.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cores="${BENCH_CORES:-2,3}"
reps="${BENCH_REPETITIONS:-5}"
folders=("$@")
[[ ${#folders[@]} -gt 0 ]] || folders=("$root/build/bench")

median() { # name, json file, field
  python3 - "$1" "$2" "$3" <<'EOF'
import json, sys
name, path, field = sys.argv[1:]
rows = [b for b in json.load(open(path))["benchmarks"]
        if b.get("run_name", b["name"]).startswith(name) and b.get("aggregate_name") == "median"]
print(rows[0][field] if rows else "nan")
EOF
}

for folder in "${folders[@]}"; do
  out="$(mktemp -d)"
  taskset -c "$cores" "$folder/bench_DownloadBench" --benchmark_repetitions="$reps" \
    --benchmark_out="$out/download.json" --benchmark_out_format=json >/dev/null 2>&1
  taskset -c "$cores" "$folder/bench_TextureBench" --benchmark_repetitions="$reps" --benchmark_min_time=0.5 \
    --benchmark_out="$out/texture.json" --benchmark_out_format=json >/dev/null 2>&1
  ratio="$(median BM_Download200FilesOf100KB "$out/download.json" curl_over_manager)"
  manager="$(median BM_Download200FilesOf100KB "$out/download.json" manager_s)"
  curl="$(median BM_Download200FilesOf100KB "$out/download.json" curl_sequential_s)"
  plain="$(median BM_LibpngPlainRead "$out/texture.json" real_time)"
  decode="$(median BM_EngineDecodeOnly "$out/texture.json" real_time)"
  both="$(median BM_EngineDecodeAndUpload "$out/texture.json" real_time)"
  python3 - "$folder" "$ratio" "$manager" "$curl" "$plain" "$decode" "$both" <<'EOF'
import sys
folder, ratio, manager, curl, plain, decode, both = sys.argv[1:]
f = lambda x: float(x)
print(f"{folder}")
print(f"  download: curl_over_manager {f(ratio):.2f} (manager {f(manager)*1000:.0f} ms, curl {f(curl)*1000:.0f} ms)")
print(f"  texture: decode+upload {f(both):.1f} ms, decode {f(decode):.1f} ms, libpng plain read {f(plain):.1f} ms,"
      f" decode+upload / plain {f(both)/f(plain):.3f}, decode / plain {f(decode)/f(plain):.3f}")
EOF
  rm -rf "$out"
done

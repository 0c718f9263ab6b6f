#!/usr/bin/env bash
# Runs the benchmarks of the native build and prints each one against its floor: the
# least work the operating system needs for the same result.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset linux >/dev/null
cmake --build --preset linux --target zeb_bench >/dev/null
out=build/linux/bench/results.json
build/linux/bench/zeb_bench --benchmark_out="$out" --benchmark_out_format=json "$@"
python3 - "$out" <<'PY'
import json, sys
runs = {b["name"]: b["real_time"] for b in json.load(open(sys.argv[1]))["benchmarks"] if b.get("run_type") != "aggregate"}
pairs = [("BM_OpenAndList", "BM_FloorOneReadPerImage"), ("BM_ExtractOneImage", "BM_FloorPlainCopy")]
print("\nagainst the floor (1.00 = as fast as the operating system allows):")
for ours, floor in pairs:
    for name, t in runs.items():
        if name.startswith(ours + "/"):
            arg = name.split("/", 1)[1]
            base = runs.get(floor + "/" + arg)
            if base:
                print(f"  {name:32} {t / base:6.2f} x {floor}/{arg}")
PY
echo "results: $out"

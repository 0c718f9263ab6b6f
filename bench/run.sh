#!/usr/bin/env bash
# Runs the benchmarks of the native build and prints each scenario against its floor (the
# least work the operating system needs for the same result) and each growth, then the
# peers (bench/peers.sh). Every row is timed in pairs, the scenario and what it is held
# against in turn (bench/paired.h); its ratio is the median of the pairs' ratios, and the
# verdict is that ratio's. Arguments go to Google Benchmark (--benchmark_filter=floor/Delete);
# with any, the peers are left out.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset linux >/dev/null
cmake --build --preset linux --target zeb_bench zeb_list_memory >/dev/null
out=build/linux/bench/results.json
build/linux/bench/zeb_bench --benchmark_out="$out" --benchmark_out_format=json "$@" \
  >/dev/null 2>build/linux/bench/context.txt
memory=$(build/linux/bench/zeb_list_memory)
python3 - "$out" "$memory" <<'PY'
import json, re, sys

tables = {
    "floor": ("scenario", "ours", "floor"),
    "growth": ("growth, 65,535 against 8,192 images", "65,535", "8,192"),
    "anigrowth": (".ani growth, 4,000 against 2,000 frames", "4,000", "2,000"),
}
rows = {table: [] for table in tables}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if "error_occurred" in b:
        print(f"{b['name']}: {b.get('error_message', 'failed')}")
    elif "ratio" in b:
        rows[b["name"].split("/")[0]].append(b)

def verdict(ok):
    return "meets" if ok else "MISSES"

for table, (title, ours, against) in tables.items():
    if not rows[table]:
        continue
    print(f"\n{title:40} {ours:>9} {against:>9} {'ratio':>6} {'pairs range':>12} {'pairs':>5}  target")
    for b in rows[table]:
        spread = f"{b['ratio_low']:.2f}-{b['ratio_high']:.2f}"
        print(f"{b['label']:40} {b['ours_ms']:7.2f}ms {b['against_ms']:7.2f}ms {b['ratio']:6.2f} {spread:>12}"
              f" {b['pairs']:5.0f}  <= {b['target']:g} {verdict(b['ratio'] <= b['target'])}")

memory = sys.argv[2]
print(f"\nmemory: {memory}")
above = re.search(r"([0-9.]+) MiB above", memory)
if above:
    print(f"        target: under 16 MiB above the baseline, {verdict(float(above.group(1)) < 16)}")
PY
echo "results: $out"
if (($# == 0)); then
  echo
  bench/peers.sh
fi

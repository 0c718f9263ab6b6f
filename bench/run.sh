#!/usr/bin/env bash
# Runs the benchmarks of the native build and prints each scenario against its floor: the
# least work the operating system needs for the same result, measured in the same run.
# Each figure is the best of the repetitions (3 unless --benchmark_repetitions is given);
# further arguments go to Google Benchmark.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset linux >/dev/null
cmake --build --preset linux --target zeb_bench zeb_list_memory >/dev/null
out=build/linux/bench/results.json
build/linux/bench/zeb_bench --benchmark_repetitions=3 --benchmark_out="$out" --benchmark_out_format=json "$@" \
  >/dev/null 2>build/linux/bench/context.txt
memory=$(build/linux/bench/zeb_list_memory)
python3 - "$out" "$memory" <<'PY'
import json, re, sys

best = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("run_type") == "aggregate":
        continue
    ms = b["real_time"] * {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
    best[b["run_name"]] = min(ms, best.get(b["run_name"], ms))

def verdict(ok):
    return "meets" if ok else "MISSES"

print(f"{'scenario':38} {'ours':>10} {'floor':>10} {'ratio':>6}  target")
scenarios = [
    ("list 65,535 images (ReadHeaderEx)", "BM_List/65535", "BM_FloorList/65535", 1.2),
    ("list 65,535 images (ReadHeaderExW)", "BM_ListWide/65535", "BM_FloorList/65535", 1.2),
    ("list 1,024 images 96 KiB apart", "BM_ListLargeImages/1024", "BM_FloorListLargeImages/1024", 1.2),
    ("extract a 256 MiB image", "BM_Extract/268435456", "BM_FloorExtract/268435456", 1.2),
    ("delete one of 65,535 images", "BM_Delete/65535", "BM_FloorDelete/65535", 1.5),
    ("pack one into 65,535 images", "BM_Pack/65535", "BM_FloorPack/65535", 1.2),
    ("wcxhost list of 65,535 images", "BM_HostList/65535", "BM_ListPrinted/65535", 1.2),
    ("list an .ani of 1,000 frames", "BM_AniList/1000", "BM_FloorAniList/1000", 1.2),
    ("delete one of 1,000 .ani frames", "BM_AniDelete/1000", "BM_FloorAniDelete/1000", 1.5),
    ("list the groups of a 100 MB library", "BM_ListProgram", "BM_FloorListProgram", 1.2),
]
for title, ours, floor, target in scenarios:
    if ours in best and floor in best:
        ratio = best[ours] / best[floor]
        print(f"{title:38} {best[ours]:8.2f}ms {best[floor]:8.2f}ms {ratio:6.2f}  <= {target} {verdict(ratio <= target)}")

print(f"\n{'growth':38} {'1,024':>10} {'8,192':>10} {'65,535':>10} {'x 8,192':>8}  target")
for title, name in [("list", "BM_List"), ("delete one", "BM_Delete"), ("pack one", "BM_Pack"),
                    ("delete half, named one by one", "BM_DeleteHalfByName")]:
    times = [best.get(f"{name}/{n}") for n in (1024, 8192, 65535)]
    if None not in times:
        growth = times[2] / times[1]
        cells = " ".join(f"{t:8.2f}ms" for t in times)
        print(f"{title:38} {cells} {growth:8.2f}  <= 10 {verdict(growth <= 10)}")

print(f"\n{'.ani growth':38} {'1,000':>10} {'2,000':>10} {'4,000':>10} {'x 2,000':>8}  target")
for title, name in [("list", "BM_AniList"), ("delete one", "BM_AniDelete")]:
    times = [best.get(f"{name}/{n}") for n in (1000, 2000, 4000)]
    if None not in times:
        growth = times[2] / times[1]
        cells = " ".join(f"{t:8.2f}ms" for t in times)
        print(f"{title:38} {cells} {growth:8.2f}  <= 2.5 {verdict(growth <= 2.5)}")

memory = sys.argv[2]
print(f"\nmemory: {memory}")
above = re.search(r"([0-9.]+) MiB above", memory)
if above:
    print(f"        target: under 16 MiB above the baseline, {verdict(float(above.group(1)) < 16)}")
PY
echo "results: $out"

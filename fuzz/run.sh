#!/usr/bin/env bash
# fuzz/run.sh TARGET SECONDS: fuzzes one target (open, delete, pack, ani, resource or png)
# for that long with the saved corpus, the regression inputs, the generated seeds and the
# dictionary; then merges what it found into fuzz/corpus/TARGET, keeping only inputs that
# add coverage.
# Builds build/linux-fuzz (clang, libFuzzer, ASan, UBSan) first when needed.
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root" || exit 1

if (($# != 2)) || [[ ! $1 =~ ^(open|delete|pack|ani|resource|png)$ ]] || [[ ! $2 =~ ^[0-9]+$ ]]; then
  echo "usage: fuzz/run.sh open|delete|pack|ani|resource|png SECONDS" >&2
  exit 2
fi
target=$1
seconds=$2
build=build/linux-fuzz
work=$build/work/$target
mkdir -p "$work"

echo "fuzz $target: building $build (log: $work/build.log)"
# Several targets may be started at once: one builds, the others wait for it.
if ! (
  flock 9
  if [[ ! -f $build/build.ninja ]]; then cmake --preset linux-fuzz || exit 1; fi
  cmake --build --preset linux-fuzz
) 9>"$build/.build-lock" >"$work/build.log" 2>&1; then
  tail -n 30 "$work/build.log"
  exit 1
fi
fuzzer=$build/fuzz/fuzz_$target
seeds=$work/seeds
rm -rf "$seeds"
"$build/fuzz/fuzz_seeds" "$seeds" >/dev/null || exit 1

# Every input writes files: a folder of its own in memory when there is one, gone afterwards.
scratch_root=/dev/shm
[[ -d $scratch_root && -w $scratch_root ]] || scratch_root=${TMPDIR:-/tmp}
scratch=$(mktemp -d "$scratch_root/zeb-fuzz-$target-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

corpus=fuzz/corpus/$target
regressions=fuzz/regressions/$target
found=$work/found
artifacts=$work/artifacts
rm -rf "$found"
mkdir -p "$corpus" "$regressions" "$found" "$artifacts"
common=(-max_len=65536 -timeout=20 -dict=fuzz/icon.dict)

echo "fuzz $target: running for ${seconds}s (log: $work/fuzz.log; faults go to $artifacts/)"
TMPDIR=$scratch "$fuzzer" "${common[@]}" -max_total_time="$seconds" -print_final_stats=1 \
  -artifact_prefix="$artifacts/" "$found" "$corpus" "$regressions" "$seeds/$target" >"$work/fuzz.log" 2>&1
status=$?
grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb)|^#[0-9]+ +DONE' "$work/fuzz.log" | sed 's/^/  /'
if ((status != 0)); then
  grep -E 'fuzz invariant broken|ERROR: |SUMMARY: |Test unit written' "$work/fuzz.log" | sed 's/^/  /'
  echo "fuzz $target: a fault was found (exit $status); keep the input in $regressions/ once it is fixed"
fi

# Only what adds coverage stays: merge everything into a fresh folder and take its place.
merged=$work/merged
rm -rf "$merged"
mkdir -p "$merged"
if TMPDIR=$scratch "$fuzzer" "${common[@]}" -merge=1 "$merged" "$corpus" "$found" "$seeds/$target" \
  >"$work/merge.log" 2>&1; then
  find "$corpus" -maxdepth 1 -type f -delete
  mv "$merged"/* "$corpus"/ 2>/dev/null
  echo "fuzz $target: $corpus holds $(find "$corpus" -type f | wc -l) inputs ($(du -sh "$corpus" | cut -f1)); merge log: $work/merge.log"
else
  echo "fuzz $target: the merge failed (see $work/merge.log); $corpus left as it was"
  status=1
fi
exit $status

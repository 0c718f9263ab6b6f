#!/usr/bin/env bash
# Runs every suite on every build (linux natively, linux-aarch64 under qemu, win32 and
# win64 under Wine), the sanitizer builds' suites, the end-to-end run in Double Commander,
# the release files built twice (which must come out the same) and the format check.
# Runs all parts, then prints a summary and fails if any part failed.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/scripts/common.sh"
cd "$ZEB_ROOT" || exit 1

summary=()
any_failed=0
declare -A part_ok

# part NAME COMMAND...: runs one part and records its result and time.
part() {
  local name=$1 start=$SECONDS status
  shift
  part_name=$name
  part_detail=""
  if "$@"; then
    status=ok
    part_ok[$name]=1
  else
    status=FAILED
    any_failed=1
  fi
  summary+=("$(printf '  %-20s %-7s %4ss  %s' "$name" "$status" $((SECONDS - start)) "$part_detail")")
}

# Skips a part whose build failed, counting it as failed.
needs() {
  local build=$1
  shift
  if [[ -n ${part_ok[$build]:-} ]]; then
    "$@"
  else
    part_detail="not run: $build failed"
    echo "$part_name: $part_detail"
    return 1
  fi
}

# The part fails with ctest; its detail is ctest's own summary line.
run_ctest() {
  local preset=$1 log=$ZEB_LOGS/ctest-$1.log rc
  shift
  echo "tests $preset: ctest --preset $preset"
  mkdir -p "$ZEB_LOGS"
  env "$@" ctest --preset "$preset" --parallel "$(nproc)" --timeout 900 --no-tests=error 2>&1 | tee "$log"
  rc=${PIPESTATUS[0]}
  part_detail=$(grep -E 'tests passed, ' "$log" | tail -n 1)
  [[ -n $part_detail ]] || part_detail="ctest gave no summary (exit $rc)"
  return $rc
}

check_format() {
  local files count log=$ZEB_LOGS/format.log
  mkdir -p "$ZEB_LOGS"
  if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    part_detail="not a git work tree: the check covers tracked sources"
    echo "format: $part_detail"
    return 1
  fi
  mapfile -t files < <(git ls-files -- '*.h' '*.cpp' ':!:build/**')
  count=${#files[@]}
  echo "format: clang-format --dry-run --Werror over $count tracked sources"
  if ((count == 0)); then
    part_detail="no sources found"
    return 1
  fi
  if clang-format --dry-run --Werror "${files[@]}" >"$log" 2>&1; then
    part_detail="$count files clean"
    return 0
  fi
  mapfile -t bad < <(sed -nE 's/^([^:]+):[0-9]+:[0-9]+: (error|warning):.*/\1/p' "$log" | sort -u)
  part_detail="${#bad[@]} of $count files not formatted (clang-format -i them; see build/logs/format.log)"
  printf '  not formatted: %s\n' "${bad[@]}"
  return 1
}

sanitizer_env=(
  "ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:check_initialization_order=1:strict_init_order=1}"
  "UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
)

echo "ZEB tests: every suite on linux, linux-aarch64 (under qemu), win32 and win64 (under Wine), the sanitizer"
echo "builds, the release files built twice, the format check."
echo "Logs of each step: build/logs/"
part packages zeb_ensure_packages
if [[ -z ${part_ok[packages]:-} ]]; then
  echo "Cannot go on without the packages."
  exit 1
fi
for preset in linux linux-aarch64 win32 win64 linux-sanitize linux-tsan; do
  part "build $preset" zeb_build_preset "$preset"
done
part "wine prefix" zeb_init_wine
part "tests linux" needs "build linux" run_ctest linux
part "host e2e" needs "build linux" tests/host-e2e/run.sh
# Its preset leaves threads_test out: under qemu-user a thread is never created.
part "tests linux-aarch64" needs "build linux-aarch64" run_ctest linux-aarch64
part "tests win32" needs "build win32" needs "wine prefix" run_ctest win32
part "tests win64" needs "build win64" needs "wine prefix" run_ctest win64
part "tests linux-sanitize" needs "build linux-sanitize" run_ctest linux-sanitize "${sanitizer_env[@]}"
part "tests linux-tsan" needs "build linux-tsan" run_ctest linux-tsan "TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1}"
part reproducible scripts/reproducible-check.sh
part format check_format

echo
echo "Summary ($((SECONDS / 60))m $((SECONDS % 60))s):"
printf '%s\n' "${summary[@]}"
exit $any_failed

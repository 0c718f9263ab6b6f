#!/usr/bin/env bash
# Builds the release files twice, from two copies of the sources in folders of their own,
# and fails unless the plug-ins (Windows and Linux, both processors) and the zips are the
# same bytes. The copies hold the working tree's tracked and new files, so that the
# check covers what is about to be committed. Logs: build/logs/reproducible-*.log.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cd "$ZEB_ROOT" || exit 1

presets=(linux linux-aarch64 win32 win64)
files=(zeb.wcx zeb.wcx64 linux/zeb.wcx linux-aarch64/zeb.wcx zeb.zip zeb-linux-x86_64.zip zeb-linux-aarch64.zip)
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
export SOURCE_DATE_EPOCH

work=$(mktemp -d "${TMPDIR:-/tmp}/zeb-reproducible.XXXXXX")
trap 'rm -rf "$work"' EXIT
# Paths of different lengths: a build path that leaks into a file shows.
copies=("$work/a/zeb" "$work/second/zeb-sources")

# release COPY: the release files of one copy, in COPY/dist.
release() {
  local copy=$1 preset
  mkdir -p "$copy"
  git ls-files -z --cached --others --exclude-standard | while IFS= read -r -d '' file; do
    [[ -e $file ]] && printf '%s\0' "$file"
  done | tar -c --null -T - | tar -x -C "$copy" || return 1
  for preset in "${presets[@]}"; do
    (cd "$copy" && cmake --preset "$preset" && cmake --build --preset "$preset" --target zeb_plugin) || return 1
  done
  (cd "$copy" && scripts/package.sh)
}

echo "reproducible: building the release files twice (${presets[*]}), in ${work}"
pids=()
for i in 0 1; do
  release "${copies[$i]}" >"$ZEB_LOGS/reproducible-$i.log" 2>&1 &
  pids+=($!)
done
failed=0
for i in 0 1; do
  if ! wait "${pids[$i]}"; then
    echo "reproducible: build $((i + 1)) failed; the end of build/logs/reproducible-$i.log:"
    tail -n 30 "$ZEB_LOGS/reproducible-$i.log" | sed 's/^/  | /'
    failed=1
  fi
done
((failed == 0)) || exit 1

differ=()
for file in "${files[@]}"; do
  cmp -s "${copies[0]}/dist/$file" "${copies[1]}/dist/$file" || differ+=("$file")
done
if ((${#differ[@]} > 0)); then
  echo "reproducible: the two builds differ in ${differ[*]}"
  exit 1
fi
echo "reproducible: ${#files[@]} release files the same bytes in both builds"

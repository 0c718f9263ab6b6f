#!/usr/bin/env bash
# Times the built wcxhost with the plug-in against other tools that do the same work, each
# as a whole process (its start, the plug-in's load and its output included), the two in
# turn after a warm-up; the ratio is the median of the pairs' ratios, with the lowest and
# highest pair beside it. Each row is one line below: title, target, wcxhost's arguments,
# --vs, the peer's command; --before 'SHELL COMMAND' first runs that untimed before every
# run of either side (to clear what the last one wrote), --pairs N times N pairs, --ini FILE
# hands wcxhost that settings file.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset linux >/dev/null
cmake --build --preset linux --target wcxhost zeb_plugin zeb_process_pairs zeb_bench_files >/dev/null
files=build/linux/bench/peer-files
mkdir -p "$files"
build/linux/bench/zeb_bench_files "$files"
big=$files/whole-65535.ico
wine=/usr/lib/x86_64-linux-gnu/wine/x86_64-windows
# A real icon: Notepad's in Wine, ten images from 16 to 256 pixels, 52 KiB.
notepad=$files/notepad.ico
wrestool -x -t 14 -n 768 "$wine/notepad.exe" -o "$notepad"
# The Wine library with the most icon groups. wrestool -l lists every resource of it, of
# every type; wcxhost lists each icon and cursor group and each of their images.
shell32=$wine/shell32.dll
# icotool -l lists each image once: wcxhost lists them without the png folder.
no_png_folder=$files/no-png-folder.ini
printf '[ZEB]\nPngFolder=0\n' >"$no_png_folder"

row() {  # TITLE TARGET [--before 'SHELL COMMAND'] [--pairs N] [--ini FILE] WCXHOST-ARGUMENTS... --vs PEER...
  local title=$1 target=$2 options=() host=() figures
  shift 2
  while [[ $1 == --before || $1 == --pairs || $1 == --ini ]]; do
    if [[ $1 == --ini ]]; then host+=("--ini=$2"); else options+=("$1" "$2"); fi
    shift 2
  done
  figures=$(build/linux/bench/zeb_process_pairs "${options[@]}" dist/linux/wcxhost "${host[@]}" dist/linux/zeb.wcx "$@")
  awk -v title="$title" -v target="$target" '{
    range = sprintf("%.2f-%.2f", $4, $5)
    printf "%-40s %7.2fms %7.2fms %6.2f %12s %5d  <= %g %s\n", title, $1, $2, $3, range, $6, target,
      $3 <= target ? "meets" : "MISSES" }' <<<"$figures"
}

printf '%-40s %9s %9s %6s %12s %5s  target\n' "peer" "wcxhost" "peer" "ratio" "pairs range" "pairs"
row "list 65,535 images: icotool -l" 1 --ini "$no_png_folder" list "$big" --vs icotool -l "$big"
# Each run is mostly a process's start, which other work delays at random: many pairs.
row "list Notepad's icon: icotool -l" 1 --pairs 401 --ini "$no_png_folder" list "$notepad" --vs icotool -l "$notepad"
row "list shell32.dll: wrestool -l" 1 list "$shell32" --vs wrestool -l "$shell32"
# Every image as a PNG file: the png folder's entries copied out, and icotool writing each
# image as one, into a folder emptied before every run.
mapfile -t notepad_pngs < <(dist/linux/wcxhost dist/linux/zeb.wcx list "$notepad" | cut -f1 | grep '^png/')
out=$files/extracted
row "Notepad's icon as PNG: icotool -x" 1 --pairs 401 --before "rm -rf $out && mkdir $out" \
  extract "$notepad" "$out" "${notepad_pngs[@]}" --vs icotool -x -o "$out" "$notepad"

#!/usr/bin/env bash
# Runs the by-content test over every regular file of every installed Debian package and
# prints how many files it claims by the strict rule and now, and every claimed file with
# what `file` and icotool make of it: a claim neither calls an icon or cursor is false.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset linux >/dev/null
cmake --build --preset linux --target zeb_claim_count >/dev/null
list=build/linux/bench/package-files.txt
dpkg-query -W -f '${binary:Package}\n' | xargs dpkg -L 2>/dev/null | sort -u |
  while IFS= read -r f; do if [[ -f $f && ! -L $f ]]; then printf '%s\n' "$f"; fi; done >"$list"
echo "$(wc -l <"$list") files of $(dpkg-query -W -f '${binary:Package}\n' | wc -l) packages"
build/linux/bench/zeb_claim_count <"$list" | while IFS=$'\t' read -r kind rest; do
  if [[ $kind == claim || $kind == "new claim" ]]; then
    echo "$kind: $rest"
    echo "  file: $(file -b "$rest")"
    echo "  icotool: $(icotool -l "$rest" 2>&1 | head -n 3 | tr '\n' ' ')"
  else
    echo "$kind${rest:+ $rest}"
  fi
done

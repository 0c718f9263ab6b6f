#!/usr/bin/env bash
# Builds the plug-in for Linux (x86-64 and ARM) and both Windows targets on a Debian 12
# machine, makes the release zips and shows it
# working on a sample icon. Installs the Debian packages it needs when run as root.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/scripts/common.sh"
cd "$ZEB_ROOT" || exit 1

echo "ZEB build: Debian packages, the linux, linux-aarch64, win32 and win64 builds, the Wine prefix, a demo."
echo "Logs of each step: build/logs/"
zeb_ensure_packages || exit 1
for preset in linux linux-aarch64 win32 win64; do
  zeb_build_preset "$preset" || exit 1
done
zeb_init_wine || exit 1

# Demo: list a fresh multi-size icon through the built plug-ins, as the file manager would.
sample=build/sample/sample.ico
mkdir -p build/sample
zeb_logged sample convert -size 256x256 xc:none \
  -fill '#2f6fd0' -draw 'roundrectangle 8,8 247,247 48,48' \
  -fill white -draw 'circle 128,128 128,56' \
  -define icon:auto-resize=256,48,32,16 "$sample" || exit 1
echo "demo: made $sample (256, 48, 32 and 16 pixels)"
demo_failed=0
demo_list() {
  local label=$1
  shift
  echo "demo: $label: $*"
  if ! "$@" | sed 's/^/  /'; then
    echo "demo: $label: listing failed"
    demo_failed=1
  fi
}
if [[ -x dist/wcxhost64.exe ]]; then
  demo_list "64-bit DLL under Wine" cmake/wine-run dist/wcxhost64.exe dist/zeb.wcx64 list "$sample"
else
  echo "demo: dist/wcxhost64.exe is missing; no Windows listing"
fi
if [[ -x dist/linux/wcxhost ]]; then
  demo_list "Linux build" dist/linux/wcxhost dist/linux/zeb.wcx list "$sample"
else
  echo "demo: dist/linux/wcxhost is missing; no Linux listing"
fi
((demo_failed == 0)) || exit 1

# Release packaging (the zips in dist/) and the About-box screenshot (dist/about.png).
scripts/package.sh || exit 1
scripts/about-screenshot.sh || exit 1

echo "Done. Outputs:"
for file in dist/zeb.wcx dist/zeb.wcx64 dist/wcxhost32.exe dist/wcxhost64.exe dist/linux/zeb.wcx dist/linux/wcxhost \
  dist/linux-aarch64/zeb.wcx dist/zeb.zip dist/zeb-linux-x86_64.zip dist/zeb-linux-aarch64.zip dist/about.png; do
  [[ -e $file ]] && echo "  $file"
done
echo "  dist/debug, dist/linux/debug, dist/linux-aarch64/debug (the debug information of the stripped plug-ins)"
echo "  build/wine (the Wine prefix), build/sample, build/logs"

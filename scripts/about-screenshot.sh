#!/usr/bin/env bash
# Takes a picture of the About box as the host shows it: the built host opens the built
# plug-in's box under Wine on a private Xvfb, the picture goes to dist/about.png (64: to
# dist/about-x64.png), and the box is closed again. ZEB_DIST names another dist folder.
# Usage: scripts/about-screenshot.sh [32|64]
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cd "$ZEB_ROOT" || exit 1

width=480
height=200

# Runs on the private display. The box goes into a Wine desktop of its own, one virtual X
# window the size of the screen: the default desktop may belong to another display, or to
# none, and a desktop of our own needs no window manager. With no parent the box opens at
# the desktop's corner.
shoot() {
  local host=$1 plugin=$2 picture=$3 desktop=ZEB-about-shot-$$ tries waited shot box desktop_colour
  shot=$(mktemp --suffix=.png)
  cmake/wine-run explorer "/desktop=$desktop,${width}x$height" "$host" "$plugin" about &
  box=$!
  # The box is up once the screen holds more than the desktop's one colour, and drawn once
  # two pictures in a row agree.
  for ((tries = 0; tries < 120; tries++)); do
    sleep 0.5
    import -window root "$shot" 2>/dev/null || continue
    if (($(convert "$shot" -format '%k' info:) > 8)); then
      sleep 0.5
      import -window root "$picture" && cmp -s <(convert "$shot" rgb:-) <(convert "$picture" rgb:-) && break
    fi
  done
  # Close it as the caption's close box would (WM_CLOSE), from inside its desktop; the
  # 64-bit taskkill, as the 32-bit one cannot see a 64-bit process's name.
  cmake/wine-run explorer "/desktop=$desktop" 'C:\windows\sysnative\taskkill.exe' /im "$(basename "$host")"
  for ((waited = 0; waited < 40; waited++)); do
    kill -0 "$box" 2>/dev/null || break
    sleep 0.5
  done
  kill "$box" 2>/dev/null
  wait "$box"
  rm -f "$shot"
  if ((tries == 120)); then
    echo "screenshot: the box did not show"
    return 1
  fi
  # Cut away the desktop around the box: a border of the desktop's colour, then a trim.
  desktop_colour=$(convert "$picture" -format "%[pixel:p{$((width - 1)),$((height - 1))}]" info:)
  convert "$picture" -bordercolor "$desktop_colour" -border 1 -trim +repage "$picture"
}

if [[ ${1:-} == --on-display ]]; then
  shift
  shoot "$@"
  exit
fi

dist=${ZEB_DIST:-$ZEB_ROOT/dist}
case ${1:-32} in
  32) host=$dist/wcxhost32.exe plugin=$dist/zeb.wcx picture=$dist/about.png ;;
  64) host=$dist/wcxhost64.exe plugin=$dist/zeb.wcx64 picture=$dist/about-x64.png ;;
  *)
    echo "usage: $0 [32|64]" >&2
    exit 2
    ;;
esac
for file in "$host" "$plugin"; do
  [[ -f $file ]] || {
    echo "screenshot: $file is not built; run ./build.sh first" >&2
    exit 1
  }
done
zeb_init_wine || exit 1

echo "screenshot: opening the About box of ${plugin#"$ZEB_ROOT"/} under Wine on a private Xvfb ..."
zeb_logged "about-screenshot" xvfb-run -a -s "-screen 0 ${width}x${height}x24 -nolisten tcp" \
  "$0" --on-display "$host" "$plugin" "$picture" || exit 1
echo "screenshot: ${picture#"$ZEB_ROOT"/} ($(identify -format '%wx%h' "$picture") pixels)"

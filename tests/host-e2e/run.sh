#!/usr/bin/env bash
# The Linux build of the plug-in inside Double Commander, used as a user does: under a
# private Xvfb, with a fresh configuration that registers the plug-in for ico, cur, ani and icl, it
# opens a cursor made by icotool and an icon made by ImageMagick (Enter on the file),
# copies their images out to the other panel (F5), deletes one image (F8) and packs a
# one-image icon into the open container (F5 from the other panel). Then it works on two
# containers at once: while the images of an icon of 20,000 are copied out of one panel,
# the other panel opens a cursor. Then, in a session of its own, the same as first with an
# animated cursor's frames. Last, in another, an icon library (16-bit NE, written by the
# tests' fixture writer): a group and an image copied out, and a delete that the plug-in
# refuses, which leaves the file as it was. These sessions find a wcx.ini in the configuration
# folder that turns the png folder off. The last session has none: an icon of DIB images of
# every depth and a PNG image lists the folder, whose files are copied out and compared with
# ImageMagick's reading of the icon, and a delete in it is refused. Every result on disk is
# checked against the same operation done by wcxhost on a copy, and against what the plug-in
# promises (tests/host-e2e/e2e.py). Screenshots go to build/host-e2e/.
#
#   tests/host-e2e/run.sh [PLUGIN [WCXHOST [WRITER]]]
#
# PLUGIN, WCXHOST and WRITER default to $ZEB_E2E_PLUGIN, $ZEB_E2E_WCXHOST and
# $ZEB_E2E_WRITER, else to the linux build's dist/linux/zeb.wcx, dist/linux/wcxhost and
# build/linux/tests/write_icon_library. Where Double Commander cannot be
# installed the run is skipped, with a message, and succeeds.
#
# The run never sleeps for a fixed time: it waits, within a limit, for a window of a given
# name, for the title bar to show a folder, for the clipboard to hold what a panel shows
# (Ctrl+Shift+X copies the names of the marked entries, or of the one under the cursor),
# or for a file to become what it should be.
set -Eeuo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
plugin=${1:-${ZEB_E2E_PLUGIN:-$root/dist/linux/zeb.wcx}}
wcxhost=${2:-${ZEB_E2E_WCXHOST:-$root/dist/linux/wcxhost}}
writer=${3:-${ZEB_E2E_WRITER:-$root/build/linux/tests/write_icon_library}}
shots=$root/build/host-e2e
limit=30 # seconds any one wait may take

say() { echo "host e2e: $*"; }

if ! "$root/scripts/ensure-packages.sh" "$here/packages.txt"; then
  say "skipped: Double Commander and the tools it is driven with (${here#"$root"/}/packages.txt) cannot be installed here"
  exit 0
fi
for file in "$plugin" "$wcxhost" "$writer"; do
  if [[ ! -f $file ]]; then
    say "$file is missing: build the linux preset first (./build.sh or ./test.sh)" >&2
    exit 1
  fi
done
plugin=$(realpath "$plugin")
wcxhost=$(realpath "$wcxhost")

tmp=$(mktemp -d "${TMPDIR:-/tmp}/zeb-e2e.XXXXXX")
user=$tmp/user # what the panels show
ref=$tmp/ref   # wcxhost's results of the same operations
animated=$tmp/animated # the panels of the animated cursor's session
library=$tmp/library   # and of the icon library's
pngs=$tmp/pngs         # and of the png folder's
mkdir -p "$tmp/home" "$tmp/config" "$ref/extracted" "$ref/large" "$user/containers" "$user/extracted" "$user/to-pack" \
  "$user/large/out" "$pngs/icons" "$pngs/icons-out"
rm -rf "$shots"
mkdir -p "$shots"
xvfb=
dc=
failed=0

stop() {
  local pid=$1 i
  [[ -n $pid ]] || return 0
  kill "$pid" 2>/dev/null || return 0
  # Double Commander ignores TERM while one of its message boxes is open.
  for ((i = 0; i < 30; i++)); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}
cleanup() {
  stop "$dc"
  stop "$xvfb"
  if ((failed)); then
    mkdir -p "$shots/logs"
    cp "$tmp/doublecmd.log" "$tmp/config/doublecmd.err" "$shots/logs/" 2>/dev/null || true
    say "Double Commander's output is in ${shots#"$root"/}/logs/"
  fi
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 143' INT TERM

fail() {
  failed=1
  say "FAILED: $*" >&2
  if [[ -n ${DISPLAY:-} ]]; then
    import -window root "$shots/failure.png" 2>/dev/null && say "the screen is in ${shots#"$root"/}/failure.png" >&2
    say "windows shown: $(xdotool search --onlyvisible --name . getwindowname %@ 2>/dev/null | paste -sd '|')" >&2
  fi
  if [[ -f $tmp/config/doublecmd.err ]]; then
    say "Double Commander's error report:" >&2
    sed 's/^/  | /' "$tmp/config/doublecmd.err" >&2
  fi
  exit 1
}
trap 'fail "line $LINENO: $BASH_COMMAND"' ERR

# Debian's interpreter: python3-tk gives it tkinter, for the clipboard.
python=/usr/bin/python3
[[ -x $python ]] || python=python3
e2e() { "$python" "$here/e2e.py" "$@"; }
# Every session but the last finds a wcx.ini in its configuration folder that turns the png
# folder off, which Double Commander hands the plug-in; the references are made with it too.
png_off=$tmp/png-off.ini
printf '[ZEB]\nPngFolder=0\n' >"$png_off"
host() { "$wcxhost" --ini="$png_off" "$plugin" "$@"; }
check() { e2e "$1" --host "$wcxhost" --plugin "$plugin" --ini "$png_off" "${@:2}"; }

# wait_for WHAT COMMAND...: runs COMMAND until it succeeds, for at most $limit seconds;
# an error shown meanwhile fails the run, unless $error_expected is set.
wait_for() {
  local what=$1 end=$((SECONDS + limit))
  shift
  until "$@" >/dev/null 2>&1; do
    [[ -n ${error_expected:-} ]] || no_error_shown ||
      fail "Double Commander showed an error, or a file operation stopped on one, while waiting for $what"
    ((SECONDS < end)) || fail "no $what within ${limit}s"
    sleep 0.2
  done
}

window_shown() { xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }
gone_window() { ! window_shown "$1"; }
first_out() { [[ -n $(find "$1" -type f -print -quit) ]]; }
same_tree() { diff -r "$1" "$2"; }
# The progress window of a copy out of a container; it stays while the copy asks something.
copying='^[0-9]+% Extracting'

# An exception in the host shows the first box and stops the operation where it was; a file
# operation that hits a failing call stops and asks what to do, in its progress window.
no_error_shown() {
  ! window_shown '^Double Commander - Error$' && ! window_shown '\[Waiting for user response\]$'
}

# The main window's title shows the active panel's folder: "NAME (PATH/) - Double Commander".
folder_shown() { [[ $(xdotool getwindowname "$main") == *"($1/) - Double Commander"* ]]; }

press() {
  xdotool windowfocus --sync "$1"
  xdotool key --delay 20 "${@:2}"
}

# copied KEYS... -- LINE...: presses KEYS (ending in Ctrl+Shift+X) until the clipboard
# holds LINE... in some order; leaves the panel's order in $shown.
copied() {
  local keys=()
  while [[ $1 != -- ]]; do
    keys+=("$1")
    shift
  done
  shift
  e2e clipboard --clear
  press "$main" "${keys[@]}"
  shown=$(e2e clipboard "$@")
}

# panel_lists NAME...: waits for the active panel to list exactly these entries.
panel_lists() { wait_for "panel listing $*" copied ctrl+a ctrl+shift+x -- "$@"; }

# cursor_on NAME: unmarks everything and moves the cursor to NAME, a row of $order.
cursor_on() {
  local name=$1 row=1 line keys=(ctrl+KP_Subtract Home)
  while IFS= read -r line; do
    [[ $line == "$name" ]] && break
    row=$((row + 1))
  done <<<"$order"
  for ((; row > 0; row--)); do keys+=(Down); done
  wait_for "cursor on $name" copied "${keys[@]}" ctrl+shift+x -- "$name"
}

# confirm TITLE [TEXT]: waits for the dialog titled TITLE, types TEXT over its focused
# field if given, then presses Enter in it.
confirm() {
  local dialog
  wait_for "dialog \"$1\"" window_shown "$1"
  dialog=$(xdotool search --onlyvisible --name "$1" | head -n 1)
  if (($# > 1)); then
    press "$dialog" ctrl+a
    xdotool type --delay 5 "$2"
  fi
  press "$dialog" Return
}

entries() { host list "$1" | cut -f 1; }

screenshot() {
  import -window "$main" "$shots/$1"
  say "screenshot ${shots#"$root"/}/$1"
}

# start_session TITLE LEFT RIGHT: a fresh Double Commander with LEFT (a folder, or a file to
# put the cursor on) in the active left panel and RIGHT in the other; waits for its window,
# whose title starts with the folder's name TITLE, and leaves it in $main.
start_session() {
  # A clean environment: no desktop session, the English texts, dates in UTC.
  env -i PATH="$PATH" HOME="$tmp/home" DISPLAY="$DISPLAY" LANG=C.UTF-8 TZ=UTC \
    doublecmd --config-dir="$tmp/config" -L "$2" -R "$3" -P L >>"$tmp/doublecmd.log" 2>&1 &
  dc=$!
  wait_for "Double Commander window" window_shown "^$1 \\("
  main=$(xdotool search --onlyvisible --name "^$1 \\(" | head -n 1)
}

gone() { ! kill -0 "$1" 2>/dev/null; }
end_session() {
  press "$main" alt+x
  wait_for "Double Commander to quit" gone "$dc"
  dc=
}

# delete_refused SHOT CONTAINER COPY: F8 on the entry under the cursor, which the host reports
# refused ("Function not supported"); CONTAINER must still be COPY, byte for byte.
delete_refused() {
  press "$main" F8
  confirm '^Double Commander$'
  # The deletion stops on the refusal and asks what to do; its first choice, Skip, ends it.
  error_expected=1 wait_for "the delete refused" window_shown 'Deleting \[Waiting for user response\]$'
  import -window root "$shots/$1"
  error_expected=1 confirm '^Double Commander$'
  error_expected=1 wait_for "the deletion to end" gone_window 'Deleting'
  cmp -s "$2" "$3" || fail "the refused delete changed ${2##*/}"
}

# open_and_copy_out SHOT CONTAINER... -- ENTRY...: Enter on the container under the
# cursor, which lists ENTRY...; a screenshot of its listing; then every image out to the
# other panel (F5), where the images of every CONTAINER must now be.
open_and_copy_out() {
  local shot=$1 containers=()
  shift
  while [[ $1 != -- ]]; do
    containers+=("$1")
    shift
  done
  shift
  press "$main" Return
  panel_lists "$@"
  order=$shown
  cursor_on "$1"
  screenshot "$shot"
  press "$main" ctrl+a F5
  confirm '^Copy file\(s\)$'
  wait_for "the images extracted" check extracted --reference "$ref/extracted" "$user/extracted" "${containers[@]}"
  check extracted --reference "$ref/extracted" "$user/extracted" "${containers[@]}"
}

# --- Containers made by other programs, with a fixed time so that the listing is stable.
(
  cd "$tmp"
  convert -size 256x256 gradient:royalblue-gold \( -size 256x256 radial-gradient:white-black \) \
    -alpha off -compose copy_opacity -composite PNG32:art256.png
  convert art256.png -resize 32x32 PNG32:art32.png
  convert -size 16x16 gradient:red-blue -colors 12 PNG8:pal16.png
  convert art256.png -flip -resize 32x32 PNG32:flip32.png
  # ImageMagick stores the 256-pixel size as PNG, the others as 32-bit DIBs.
  convert art256.png -define icon:auto-resize=256,48,32,16 "$user/containers/app.ico"
  icotool -c --cursor -o "$user/containers/hand.cur" --hotspot-x=5 --hotspot-y=7 art32.png \
    --hotspot-x=3 --hotspot-y=2 pal16.png
  icotool -c -o "$user/to-pack/other32.ico" -b 32 flip32.png
  # The frames of an animated cursor, made into one by the plug-in itself.
  mkdir frames
  icotool -c --cursor -o frames/f0.cur --hotspot-x=5 --hotspot-y=7 art32.png
  icotool -c --cursor -o frames/f1.cur --hotspot-x=5 --hotspot-y=7 flip32.png
  icotool -c --cursor -o frames/f2.cur --hotspot-x=3 --hotspot-y=2 pal16.png
  # An icon of DIB images of every depth icotool writes, and a PNG image: the colours few
  # enough for each palette, the transparency all or nothing below 32 bits.
  few() { convert art256.png -resize "$1x$1" -channel A -threshold 50% +channel -background black -alpha background \
    -colors "$2" "PNG32:$3"; }
  convert art256.png -resize 48x48 PNG32:art48.png
  convert art256.png -resize 40x40 -channel A -threshold 50% +channel PNG32:opaque40.png
  few 32 200 few32.png
  few 24 14 few24.png
  few 16 2 two16.png
  convert art256.png -resize 64x64 PNG32:art64.png
  icotool -c -o "$pngs/icons/shades.ico" -b 32 art48.png -b 24 opaque40.png -b 8 few32.png -b 4 few24.png \
    -b 1 two16.png -r art64.png
) || fail "ImageMagick or icotool could not make the containers"
e2e many-images "$user/large/big.ico" 20000
cp "$user/containers/hand.cur" "$user/large/pointer.cur"
touch -d '2024-05-01 12:00:00 UTC' "$user/containers/app.ico" "$user/containers/hand.cur" "$user/to-pack/other32.ico" \
  "$user/large/big.ico" "$user/large/pointer.cur"
[[ $(icotool -l "$user/containers/app.ico" | wc -l) == 4 ]] || fail "ImageMagick made an icon of another shape"
cp -p "$user/containers/app.ico" "$user/containers/hand.cur" "$ref/"
mapfile -t app_entries < <(entries "$ref/app.ico")
mapfile -t hand_entries < <(entries "$ref/hand.cur")
host extract "$ref/app.ico" "$ref/extracted" >/dev/null
host extract "$ref/hand.cur" "$ref/extracted" >/dev/null
doomed=${app_entries[1]} # a DIB image between two others
# Entry names come from the container's file name: the copies keep it, in folders of their own.
mkdir "$ref/deleted" "$ref/packed"
cp -p "$ref/app.ico" "$ref/deleted/"
host delete "$ref/deleted/app.ico" "$doomed"
cp -p "$ref/deleted/app.ico" "$ref/packed/"
host pack "$ref/packed/app.ico" "$user/to-pack" other32.ico
mapfile -t deleted_entries < <(entries "$ref/deleted/app.ico")
mapfile -t packed_entries < <(entries "$ref/packed/app.ico")
mapfile -t big_entries < <(entries "$user/large/big.ico")
mapfile -t pointer_entries < <(entries "$user/large/pointer.cur")
host extract "$user/large/big.ico" "$ref/large" >/dev/null

# The animated cursor: copied out, a frame deleted (its steps go too), and a copied-out
# frame packed back in, where it replaces the frame now listed under its name.
mkdir -p "$animated/anim" "$animated/anim-out" "$ref/anim/extracted" "$ref/anim/deleted" "$ref/anim/packed"
host pack "$animated/anim/busy.ani" "$tmp/frames" f0.cur f1.cur f2.cur >/dev/null
touch -d '2024-05-01 12:00:00 UTC' "$animated/anim/busy.ani"
cp -p "$animated/anim/busy.ani" "$ref/anim/"
mapfile -t busy_entries < <(entries "$ref/anim/busy.ani")
[[ ${busy_entries[*]} == "busy_frame_000.cur busy_frame_001.cur busy_frame_002.cur" ]] ||
  fail "the animated cursor lists ${busy_entries[*]}"
host extract "$ref/anim/busy.ani" "$ref/anim/extracted" >/dev/null
for i in 0 1 2; do
  cmp -s "$tmp/frames/f$i.cur" "$ref/anim/extracted/busy_frame_00$i.cur" || fail "frame $i does not come out whole"
done
cp -p "$ref/anim/busy.ani" "$ref/anim/deleted/"
host delete "$ref/anim/deleted/busy.ani" busy_frame_001.cur
cp -p "$ref/anim/deleted/busy.ani" "$ref/anim/packed/"
host pack "$ref/anim/packed/busy.ani" "$ref/anim/extracted" busy_frame_001.cur

# The icon library: a group and an image of it copied out, and a delete refused.
mkdir -p "$library/lib" "$library/lib-out" "$ref/lib/extracted"
"$writer" "$library/lib/set.icl"
touch -d '2024-05-01 12:00:00 UTC' "$library/lib/set.icl"
cp -p "$library/lib/set.icl" "$ref/lib/"
host extract "$ref/lib/set.icl" "$ref/lib/extracted" >/dev/null
mapfile -t set_entries < <(entries "$ref/lib/set.icl")
[[ ${set_entries[*]:0:3} == "set_FOLDER.ico set_3.cur images/icon FOLDER/set_FOLDER_16x16_4bit.ico" ]] ||
  fail "the icon library lists ${set_entries[*]}"

# The png folder, with the plug-in's defaults: its files copied out, and a delete refused.
touch -d '2024-05-01 12:00:00 UTC' "$pngs/icons/shades.ico"
[[ $(icotool -l "$pngs/icons/shades.ico" | sed -E 's/.*--bit-depth=([0-9]+).*/\1/' | paste -sd ' ') == "32 24 8 4 1 32" ]] ||
  fail "icotool made an icon of other depths"
mkdir -p "$ref/shades"
cp -p "$pngs/icons/shades.ico" "$ref/shades/"
mapfile -t shades_entries < <("$wcxhost" "$plugin" list "$ref/shades/shades.ico" | cut -f 1)
mapfile -t shades_images < <(printf '%s\n' "${shades_entries[@]}" | grep -v '^png/')
mapfile -t shades_pngs < <(printf '%s\n' "${shades_entries[@]}" | sed -n 's|^png/||p')
"$wcxhost" "$plugin" extract "$ref/shades/shades.ico" "$ref/shades" "${shades_pngs[@]/#/png/}" >/dev/null

# --- A private X server and a fresh Double Commander.
Xvfb -displayfd 3 -screen 0 1440x900x24 -nolisten tcp 3>"$tmp/display" >"$tmp/xvfb.log" 2>&1 &
xvfb=$!
wait_for "display from Xvfb" grep -q . "$tmp/display"
DISPLAY=:$(head -n 1 "$tmp/display")
export DISPLAY
sed "s|@PLUGIN@|$plugin|" "$here/doublecmd.xml" >"$tmp/config/doublecmd.xml"
cp "$png_off" "$tmp/config/wcx.ini"
say "Double Commander $(dpkg-query -W -f='${Version}' doublecmd-gtk 2>/dev/null) on display $DISPLAY with ${plugin#"$root"/}"
start_session containers "$user/containers/hand.cur" "$user/extracted"

# --- The cursor: Enter on it, then every image out to the other panel.
order=$'app.ico\nhand.cur'
wait_for "cursor on hand.cur" copied ctrl+shift+x -- hand.cur
open_and_copy_out cursor.png "$user/containers/hand.cur" -- "${hand_entries[@]}"

# --- The icon: back to the folder, Enter on it, every image out.
press "$main" ctrl+Prior
order=$'app.ico\nhand.cur'
cursor_on app.ico
open_and_copy_out icon.png "$user/containers/hand.cur" "$user/containers/app.ico" -- "${app_entries[@]}"

# --- F8 on one image.
cursor_on "$doomed"
press "$main" F8
confirm '^Double Commander$'
wait_for "the container without $doomed" cmp -s "$user/containers/app.ico" "$ref/deleted/app.ico"
check deleted --reference "$ref/deleted/app.ico" "$user/containers/app.ico" "$ref/app.ico" "$doomed"
panel_lists "${deleted_entries[@]}"

# --- The other panel: to the folder of the file to pack, F5 into the open container.
press "$main" Tab
wait_for "the other panel active" folder_shown "$user/extracted"
press "$main" ctrl+Prior
wait_for "the parent folder shown" folder_shown "$user"
order=$'containers\nextracted\nlarge\nto-pack'
cursor_on to-pack
press "$main" Return
wait_for "to-pack shown" folder_shown "$user/to-pack"
order=other32.ico
cursor_on other32.ico
press "$main" F5
confirm '^Copy file\(s\)$'
wait_for "the container with other32.ico packed" cmp -s "$user/containers/app.ico" "$ref/packed/app.ico"
check packed --reference "$ref/packed/app.ico" "$user/containers/app.ico" "$ref/deleted/app.ico" "$user/to-pack/other32.ico"

# --- The open container as the host shows it now.
press "$main" Tab
panel_lists "${packed_entries[@]}"
order=$shown
cursor_on "${packed_entries[0]}"
screenshot edited.png

# --- Two containers at once: while the images of a large icon are copied out of one panel,
# the other panel opens a cursor and must list its own entries. Both panels wait in large/
# and the copy's destination is typed, so that the cursor opens soon after the first image
# is out. The host first spends seconds preparing a copy of this many entries.
press "$main" ctrl+Prior
wait_for "the containers shown" folder_shown "$user/containers"
press "$main" ctrl+Prior
wait_for "the parent folder shown" folder_shown "$user"
order=$'containers\nextracted\nlarge\nto-pack'
cursor_on large
press "$main" Return
wait_for "large shown" folder_shown "$user/large"
panel_lists out big.ico pointer.cur
order=$shown
cursor_on big.ico
press "$main" Tab
wait_for "the other panel active" folder_shown "$user/to-pack"
press "$main" ctrl+Prior
wait_for "the parent folder shown" folder_shown "$user"
order=$'containers\nextracted\nlarge\nto-pack'
cursor_on large
press "$main" Return
panel_lists out big.ico pointer.cur
order=$shown
cursor_on pointer.cur
# Both panels show large/: the entry under the cursor tells them apart.
press "$main" Tab
wait_for "the first panel active" copied ctrl+shift+x -- big.ico
press "$main" Return
panel_lists "${big_entries[@]}"
press "$main" ctrl+a F5
confirm '^Copy file\(s\)$' "$user/large/out/"
# The images are being written, not only counted, when the other panel opens the cursor.
limit=90 wait_for "the first of the large icon's images out" first_out "$user/large/out"
press "$main" Tab
wait_for "the other panel active" copied ctrl+shift+x -- pointer.cur
press "$main" Return
panel_lists "${pointer_entries[@]}"
written=$(find "$user/large/out" -type f | wc -l)
if ! window_shown "$copying" || ((written == ${#big_entries[@]})); then
  fail "the copy out of the large icon ended before the other panel listed the cursor: it proves nothing"
fi
say "the other panel listed the cursor while the copy had written $written of ${#big_entries[@]} images"
limit=120 wait_for "the copy out of the large icon to finish" gone_window "$copying"
no_error_shown || fail "Double Commander reported an error at the end of the copy out of the large icon"
diff -r "$ref/large" "$user/large/out" >/dev/null || fail "the large icon's images are unlike wcxhost's extraction"
say "large icon: all ${#big_entries[@]} images as wcxhost extracts them"

end_session

# --- The animated cursor, in a session of its own: Enter, every frame out, F8 on one,
# and F5 of a copied-out frame from the other panel.
start_session anim "$animated/anim" "$animated/anim-out"
order=busy.ani
cursor_on busy.ani
press "$main" Return
panel_lists "${busy_entries[@]}"
order=$shown
cursor_on busy_frame_000.cur
screenshot animated.png
press "$main" ctrl+a F5
confirm '^Copy file\(s\)$'
wait_for "the frames extracted" same_tree "$ref/anim/extracted" "$animated/anim-out"
for i in 0 1 2; do
  [[ $(icotool -l "$animated/anim-out/busy_frame_00$i.cur") == $(icotool -l "$tmp/frames/f$i.cur") ]] ||
    fail "icotool reads frame $i otherwise"
done
cursor_on busy_frame_001.cur
press "$main" F8
confirm '^Double Commander$'
wait_for "the animated cursor without a frame" cmp -s "$animated/anim/busy.ani" "$ref/anim/deleted/busy.ani"
panel_lists busy_frame_000.cur busy_frame_001.cur
press "$main" Tab
wait_for "the other panel active" folder_shown "$animated/anim-out"
panel_lists "${busy_entries[@]}"
order=$shown
cursor_on busy_frame_001.cur
press "$main" F5
confirm '^Copy file\(s\)$'
# The host asks before it overwrites an entry of that name: its first choice, Overwrite.
confirm '^Double Commander$'
wait_for "the frame packed back" cmp -s "$animated/anim/busy.ani" "$ref/anim/packed/busy.ani"
end_session

# --- The icon library, in a session of its own: Enter on it, its groups and the images'
# folder listed, a group copied out, then an image from its group's folder, and F8 on that
# image, which the host reports refused ("Function not supported") and which changes nothing.
start_session lib "$library/lib" "$library/lib-out"
order=set.icl
cursor_on set.icl
press "$main" Return
panel_lists images set_3.cur set_FOLDER.ico
order=$shown
cursor_on set_FOLDER.ico
screenshot library.png
press "$main" F5
confirm '^Copy file\(s\)$'
wait_for "the group copied out" cmp -s "$library/lib-out/set_FOLDER.ico" "$ref/lib/extracted/set_FOLDER.ico"
cursor_on images
press "$main" Return
panel_lists "cursor 3" "icon FOLDER"
order=$shown
cursor_on "icon FOLDER"
press "$main" Return
panel_lists set_FOLDER_16x16_4bit.ico set_FOLDER_32x32_4bit.ico set_FOLDER_48x48_4bit.ico
order=$shown
cursor_on set_FOLDER_32x32_4bit.ico
press "$main" F5
confirm '^Copy file\(s\)$'
wait_for "the image copied out" cmp -s "$library/lib-out/set_FOLDER_32x32_4bit.ico" \
  "$ref/lib/extracted/images/icon FOLDER/set_FOLDER_32x32_4bit.ico"
delete_refused refused.png "$library/lib/set.icl" "$ref/lib/set.icl"
[[ $(find "$library/lib-out" -type f | wc -l) == 2 ]] || fail "more than the group and the image came out"
panel_lists set_FOLDER_16x16_4bit.ico set_FOLDER_32x32_4bit.ico set_FOLDER_48x48_4bit.ico
end_session

# --- The png folder, in a session with no wcx.ini, which leaves the plug-in its defaults:
# Enter on an icon, which lists its images and the folder, Enter on the folder, every PNG
# file out to the other panel, and F8 on one of them, which the host reports refused.
rm "$tmp/config/wcx.ini"
start_session icons "$pngs/icons" "$pngs/icons-out"
order=shades.ico
cursor_on shades.ico
press "$main" Return
panel_lists "${shades_images[@]}" png
order=$shown
cursor_on png
press "$main" Return
panel_lists "${shades_pngs[@]}"
order=$shown
cursor_on "${shades_pngs[0]}"
screenshot png-folder.png
press "$main" ctrl+a F5
confirm '^Copy file\(s\)$'
wait_for "the PNG files copied out" same_tree "$ref/shades/png" "$pngs/icons-out"
e2e png-folder --host "$wcxhost" --plugin "$plugin" --reference "$ref/shades/png" "$pngs/icons-out" \
  "$pngs/icons/shades.ico"
cursor_on "${shades_pngs[2]}"
delete_refused refused-png.png "$pngs/icons/shades.ico" "$ref/shades/shades.ico"
same_tree "$ref/shades/png" "$pngs/icons-out" >/dev/null || fail "the refused delete changed the copied-out files"
panel_lists "${shades_pngs[@]}"
end_session
say "passed: listed, extracted, deleted and packed in Double Commander as wcxhost does it, .ani included, also with two containers open; an icon library copied out of and its delete refused; the png folder copied out of, its files ImageMagick's reading of the images, and its delete refused"

#!/usr/bin/env bash
# Builds the release zips from the built plug-ins and checks what went into them:
#   dist/zeb.zip                pluginst.inf, zeb.wcx, zeb.wcx64, readme.txt (flat: the host
#                               installs it when the user opens it)
#   dist/zeb-linux-x86_64.zip   the Linux zeb.wcx, its pluginst.inf, readme.txt and a doublecmd.xml
#   dist/zeb-linux-aarch64.zip  snippet that registers it for .ico, .cur, .ani, .icl and .mun; one per processor
# ZEB_DIST names another dist folder (the Linux builds are looked for in its linux/ and
# linux-aarch64/). The zips are the same bytes for the same sources: fixed order, modes and
# dates (SOURCE_DATE_EPOCH, else the last commit's time), no extra fields.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cd "$ZEB_ROOT" || exit 1

dist=${ZEB_DIST:-$ZEB_ROOT/dist}
texts=$ZEB_ROOT/scripts/package
for file in "$dist/zeb.wcx" "$dist/zeb.wcx64" "$dist/linux/zeb.wcx" "$dist/linux-aarch64/zeb.wcx"; do
  [[ -f $file ]] || {
    echo "package: ${file#"$ZEB_ROOT"/} is not built; run ./build.sh first" >&2
    exit 1
  }
done
version=$(zeb_version) || exit 1
# Without a commit to take it from, the earliest date a zip can hold.
epoch=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || echo 315532800)}

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir "$stage/windows" "$stage/linux-x86_64" "$stage/linux-aarch64"

# text TEMPLATE: the template with its version filled in.
text() { sed "s/@VERSION@/$version/g" "$texts/$1"; }
# The Windows package's texts get Windows line ends.
for name in pluginst.inf readme.txt; do
  text "$name" | sed 's/$/\r/' >"$stage/windows/$name"
done
cp "$dist/zeb.wcx" "$dist/zeb.wcx64" "$stage/windows/"
for arch in x86_64 aarch64; do
  text pluginst-linux.inf >"$stage/linux-$arch/pluginst.inf"
  text readme-linux.txt >"$stage/linux-$arch/readme.txt"
  cp "$texts/doublecmd.xml" "$stage/linux-$arch/"
done
cp "$dist/linux/zeb.wcx" "$stage/linux-x86_64/"
cp "$dist/linux-aarch64/zeb.wcx" "$stage/linux-aarch64/"

make_zip() {
  local zip=$1 folder=$2
  shift 2
  rm -f "$zip"
  (cd "$folder" && chmod 644 "$@" && touch -d "@$epoch" "$@" && TZ=UTC zip -q -X -D "$zip" "$@")
}
echo "package: writing ${dist#"$ZEB_ROOT"/}/zeb.zip, zeb-linux-x86_64.zip and zeb-linux-aarch64.zip (version $version)"
make_zip "$dist/zeb.zip" "$stage/windows" pluginst.inf zeb.wcx zeb.wcx64 readme.txt || exit 1
for arch in x86_64 aarch64; do
  make_zip "$dist/zeb-linux-$arch.zip" "$stage/linux-$arch" pluginst.inf zeb.wcx readme.txt doublecmd.xml || exit 1
done

python3 "$ZEB_ROOT/tests/package_check.py" --dist "$dist" --version "$version" || exit 1

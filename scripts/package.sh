#!/usr/bin/env bash
# Builds the release zips from the built plug-ins and checks what went into them:
#   dist/zeb.zip               pluginst.inf, zeb.wcx, zeb.wcx64, readme.txt (flat: the host
#                              installs it when the user opens it)
#   dist/zeb-linux-x86_64.zip  the Linux zeb.wcx, its pluginst.inf and a doublecmd.xml
#                              snippet that registers it for .ico and .cur
# ZEB_DIST names another dist folder (the Linux build is looked for in its linux/).
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cd "$ZEB_ROOT" || exit 1

dist=${ZEB_DIST:-$ZEB_ROOT/dist}
texts=$ZEB_ROOT/scripts/package
for file in "$dist/zeb.wcx" "$dist/zeb.wcx64" "$dist/linux/zeb.wcx"; do
  [[ -f $file ]] || {
    echo "package: ${file#"$ZEB_ROOT"/} is not built; run ./build.sh first" >&2
    exit 1
  }
done

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir "$stage/windows" "$stage/linux"

# The Windows package's texts get Windows line ends.
for name in pluginst.inf readme.txt; do
  sed 's/$/\r/' "$texts/$name" >"$stage/windows/$name"
done
cp "$dist/zeb.wcx" "$dist/zeb.wcx64" "$stage/windows/"
cp "$texts/pluginst-linux.inf" "$stage/linux/pluginst.inf"
cp "$texts/doublecmd.xml" "$dist/linux/zeb.wcx" "$stage/linux/"

make_zip() {
  local zip=$1 folder=$2
  shift 2
  rm -f "$zip"
  (cd "$folder" && zip -q -X "$zip" "$@")
}
echo "package: writing ${dist#"$ZEB_ROOT"/}/zeb.zip and zeb-linux-x86_64.zip"
make_zip "$dist/zeb.zip" "$stage/windows" pluginst.inf zeb.wcx zeb.wcx64 readme.txt || exit 1
make_zip "$dist/zeb-linux-x86_64.zip" "$stage/linux" pluginst.inf zeb.wcx doublecmd.xml || exit 1

python3 "$ZEB_ROOT/tests/package_check.py" --dist "$dist" || exit 1

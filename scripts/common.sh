# Steps shared by build.sh and test.sh; source it from bash.
# Each step's full output goes to build/logs/NAME.log; the terminal gets a line or two.

ZEB_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
ZEB_LOGS=$ZEB_ROOT/build/logs

# zeb_logged NAME COMMAND...: runs COMMAND with its output in build/logs/NAME.log and
# shows the end of that log when it fails.
zeb_logged() {
  local name=$1 rc
  shift
  mkdir -p "$ZEB_LOGS"
  "$@" >"$ZEB_LOGS/$name.log" 2>&1
  rc=$?
  if ((rc != 0)); then
    echo "  failed (exit $rc); the end of build/logs/$name.log:"
    tail -n 40 "$ZEB_LOGS/$name.log" | sed 's/^/  | /'
  fi
  return $rc
}

# The version as users see it (MAJOR.MINOR), from CMakeLists.txt's project(), its one place.
zeb_version() {
  local version
  version=$(sed -nE 's/^project\(zeb VERSION ([0-9]+)\.([0-9]+)\.[0-9]+.*/\1.\2/p' "$ZEB_ROOT/CMakeLists.txt")
  if [[ -z $version ]]; then
    echo "no version in CMakeLists.txt's project()" >&2
    return 1
  fi
  echo "$version"
}

zeb_ensure_packages() {
  "$ZEB_ROOT/scripts/ensure-packages.sh"
}

# zeb_build_preset PRESET: configures and builds one CMake preset (build/PRESET).
zeb_build_preset() {
  local preset=$1 start=$SECONDS
  echo "build $preset: configuring and compiling in build/$preset ..."
  if ! (cd "$ZEB_ROOT" && zeb_logged "configure-$preset" cmake --preset "$preset" &&
    zeb_logged "build-$preset" cmake --build --preset "$preset"); then
    # test.sh shows part_detail in its summary.
    part_detail="see build/logs/configure-$preset.log and build-$preset.log"
    return 1
  fi
  echo "build $preset: done in $((SECONDS - start))s"
}

zeb_wine_prefix() {
  # The same prefix as cmake/wine-run uses.
  echo "${WINEPREFIX:-$ZEB_ROOT/build/wine}"
}

# Sets up the Wine prefix once, so that the first test under Wine does not do it (in
# parallel with others) and no Mono or Gecko prompt appears. Ending the server that
# wine-run keeps writes the prefix to disk before it is marked ready.
zeb_init_wine() {
  local prefix start=$SECONDS
  prefix=$(zeb_wine_prefix)
  [[ -f $prefix/.zeb-ready ]] && return 0
  echo "wine: first start, setting up the prefix ${prefix#"$ZEB_ROOT"/}; this takes a minute or two ..."
  zeb_logged wine-init bash -c '"$1" wineboot -u && WINEPREFIX="$2" wineserver -k && WINEPREFIX="$2" wineserver -w' _ \
    "$ZEB_ROOT/cmake/wine-run" "$prefix" || return 1
  touch "$prefix/.zeb-ready"
  echo "wine: ready in $((SECONDS - start))s"
}

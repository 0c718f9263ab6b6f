#!/usr/bin/env bash
# Makes sure the Debian packages in scripts/packages.txt (or the list given) are installed.
# A machine that has them all does no apt work; as root the missing ones are installed,
# otherwise the command that installs them is printed and the script fails.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
list=${1:-$here/packages.txt}
log_dir=$(cd "$here/.." && pwd)/build/logs

if ! command -v dpkg-query >/dev/null 2>&1; then
  echo "packages: dpkg-query not found; the project builds on Debian 12" >&2
  exit 1
fi

mapfile -t wanted < <(sed -e 's/#.*//' -e 's/[[:space:]]//g' -e '/^$/d' "$list")

missing_packages() {
  local pkg status
  for pkg in "${wanted[@]}"; do
    # Second letter of the status is the package's state: i = installed.
    status=$(dpkg-query -W -f='${db:Status-Abbrev}' "$pkg" 2>/dev/null || true)
    [[ ${status:1:1} == i ]] || echo "$pkg"
  done
}

mapfile -t missing < <(missing_packages)
if ((${#missing[@]} == 0)); then
  echo "packages: all ${#wanted[@]} Debian packages present"
  exit 0
fi
echo "packages: missing ${missing[*]}"
# Packages of another architecture (wine32:i386, say) need it added first.
mapfile -t foreign < <(printf '%s\n' "${missing[@]}" | sed -n 's/.*:\([a-z0-9]*\)$/\1/p' | sort -u)

if [[ $(id -u) != 0 ]]; then
  echo "packages: installing them needs root; run" >&2
  steps=()
  for arch in "${foreign[@]}"; do steps+=("sudo dpkg --add-architecture $arch &&"); done
  echo "  ${steps[*]} sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi

mkdir -p "$log_dir"
log=$log_dir/packages.log
echo "packages: installing ${#missing[@]} with apt-get; on a fresh machine this takes several minutes (log: build/logs/packages.log)"
{
  for arch in "${foreign[@]}"; do
    dpkg --print-foreign-architectures | grep -qx "$arch" || dpkg --add-architecture "$arch"
  done
  export DEBIAN_FRONTEND=noninteractive
  # A fresh machine may still be running its own apt jobs: wait for the lock.
  apt-get -o DPkg::Lock::Timeout=600 update &&
    apt-get -o DPkg::Lock::Timeout=600 install -y "${missing[@]}"
} >"$log" 2>&1
rc=$?

mapfile -t still < <(missing_packages)
if ((rc != 0 || ${#still[@]} != 0)); then
  echo "packages: apt-get failed (exit $rc); still missing: ${still[*]:-none}. Last lines of the log:" >&2
  tail -n 30 "$log" >&2
  exit 1
fi
echo "packages: installed ${missing[*]}"

#!/usr/bin/env bash
# Installs the Debian packages Folivo needs to build, run and test, and only
# those that are missing: on a ready machine apt is not touched at all.
# Usage: scripts/install-deps.sh [run|test|bench]
set -euo pipefail

purpose=${1:-test}

# The package lists live in scripts/deps/: run.txt for building and running,
# for testing also test*.txt (one list per area of the test suite), and for
# the benchmarks bench.txt.
here=$(cd "$(dirname "$0")" && pwd)
lists=("$here/deps/run.txt")
if [ "$purpose" = test ]; then
  lists+=("$here"/deps/test*.txt)
elif [ "$purpose" = bench ]; then
  lists+=("$here/deps/bench.txt")
fi
packages=()
for list in "${lists[@]}"; do
  [ -f "$list" ] || continue
  while read -r line; do
    line=${line%%#*}
    for p in $line; do packages+=("$p"); done
  done < "$list"
done

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null 2>&1; then
  sudo=(sudo)
else
  echo "These packages are missing and neither root nor sudo is available: ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get -o DPkg::Lock::Timeout=900 update
"${sudo[@]}" apt-get -o DPkg::Lock::Timeout=900 install -y --no-install-recommends "${missing[@]}"

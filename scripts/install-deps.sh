#!/usr/bin/env bash
# Installs the Debian packages Folivo needs to build, run and test, and only
# those that are missing: on a ready machine apt is not touched at all.
# Usage: scripts/install-deps.sh [run|test]
set -euo pipefail

purpose=${1:-test}

# Building and running.
packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6printsupport6 qt6-qpa-plugins
  libjpeg-dev libpng-dev libtiff-dev libgif-dev zlib1g-dev
  fonts-liberation fontconfig
)
# Testing: the test framework, and independent readers of the same formats
# that the tests compare with.
if [ "$purpose" = test ]; then
  packages+=(libgtest-dev libqt6test6 xvfb xauth)
fi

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

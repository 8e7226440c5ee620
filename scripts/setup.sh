#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test, benchmark and
# screenshot. Safe to run again: apt-get skips what is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang-format
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools
  qt6-svg-dev libqt6svg6 qt6-qpa-plugins libgl-dev libglx-dev libxkbcommon-dev
  nlohmann-json3-dev libcli11-dev
  xvfb xauth fonts-wqy-microhei fonts-dejavu-core fonts-liberation2
  iproute2
  help2man desktop-file-utils appstream dpkg-dev librsvg2-bin
  clang-14 libclang-rt-14-dev
  libboost-dev liblo-dev chromium chromium-driver python3-selenium
)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -eq 0 ]; then
  echo "setup: all packages present"
  exit 0
fi

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"

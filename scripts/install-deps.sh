#!/usr/bin/env bash
# Installs the Debian packages the program and its tests need, when any is missing.
# Uses sudo only when not running as root.
set -euo pipefail
packages=(
  cmake make g++ pkg-config openssl
  qt6-base-dev qt6-base-dev-tools libqt6dbus6 qt6-translations-l10n qt6-charts-dev libqt6opengl6-dev
  libcurl4-openssl-dev zlib1g-dev libpcre2-dev libopencc-dev libsodium-dev
  libgtest-dev libgmock-dev libcpp-httplib-dev libbenchmark-dev
  clang libclang-rt-dev
  fonts-wqy-microhei xvfb xauth desktop-file-utils
  dpkg-dev file lintian appstream man-db python3-yaml
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"

#!/usr/bin/env bash
# Installs every system and npm package that building, running and testing
# Tessaly needs. Idempotent: when everything is present it only checks and exits.
set -euo pipefail
cd "$(dirname "$0")/.."

APT_PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-base-private-dev qt6-svg-dev qt6-declarative-dev
  desktop-file-utils shared-mime-info
  libsqlite3-dev libgtest-dev libgmock-dev libmd4c-dev libxkbcommon-dev xkb-data libxkbcommon-x11-dev
  xvfb xauth fonts-dejavu-core poppler-utils imagemagick
  libicu-dev publicsuffix libcurl4-openssl-dev zlib1g-dev
  libxcb1-dev libxcb-xtest0-dev libxcb-damage0-dev qt6-image-formats-plugins
  locales tzdata
  clang libclang-rt-14-dev lld
  qt6-multimedia-dev gstreamer1.0-plugins-good gstreamer1.0-libav
  fonts-dseg fonts-lmodern fonts-noto-color-emoji
  xdg-utils dbus dbus-x11 libglib2.0-bin
  python3 openssl
  bindfs xdotool x11-utils
)
# Node.js and npm may come from another source than Debian's packages;
# only ask apt for them when npm is not there at all.
command -v npm >/dev/null 2>&1 || APT_PACKAGES+=(nodejs npm)

missing=()
for p in "${APT_PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# npm packages, pinned by the committed lock file.
if [ -f package-lock.json ]; then
  if [ ! -d node_modules ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
    echo "install-deps: npm ci"
    npm ci --no-audit --no-fund --silent
  fi
fi

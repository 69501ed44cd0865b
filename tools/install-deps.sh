#!/usr/bin/env bash
# Installs the Debian packages the build needs, and only those that are missing, so a second
# run does nothing. Used by run.sh and test.sh.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config clang g++-aarch64-linux-gnu
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev qt6-l10n-tools
  libgl-dev libglu1-mesa-dev libxcb1-dev
  zlib1g-dev libpng-dev libjpeg62-turbo-dev libturbojpeg0-dev libtiff-dev
  liblapack-dev libblas-dev liblapacke-dev libcminpack-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xclip xdotool locales qt6-translations-l10n
  openbox  # a window manager for the tests of the window frame
  xdg-utils  # xdg-open: the way from the help to the user's browser
  x11-utils  # xprop: the start-up tests tell the splash screen from the main window
)

# The text-file tests check that numbers ignore a comma-decimal locale; they need one installed.
ensure_locale() {
  locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$' && return 0
  local sudo=""
  [[ $(id -u) -eq 0 ]] || sudo="sudo"
  $sudo localedef -i de_DE -f UTF-8 de_DE.UTF-8 || echo "warning: no de_DE.UTF-8 locale; locale tests skip"
}

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
if [[ ${#missing[@]} -eq 0 ]]; then
  ensure_locale
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo=""
[[ $(id -u) -eq 0 ]] || sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
ensure_locale

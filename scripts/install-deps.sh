#!/usr/bin/env bash
# Installs the Debian packages Kavenor needs to build, run, test, fuzz and package, and any named as
# arguments.
# Safe to run again: asks for nothing when nothing is missing. Otherwise names what is missing
# and installs it, through sudo when not run as root.
set -euo pipefail
packages=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev qt6-translations-l10n libqt6svg6
  fonts-liberation2
  libespeak-ng-dev espeak-ng-data espeak-ng
  libpulse-dev pulseaudio pulseaudio-utils
  libspeechd-dev speech-dispatcher speech-dispatcher-festival
  festival festival-czech festvox-czech-dita festvox-czech-machac
  dbus dbus-x11
  libavformat-dev libavcodec-dev libavutil-dev libswresample-dev
  mpv mpv-mpris ffmpeg fonts-dejavu-core
  xvfb xdotool x11-xserver-utils imagemagick sox python3-xlib
  at-spi2-core python3-pyatspi
  xdg-utils file desktop-file-utils
  dpkg-dev lintian appstream debootstrap
  clang-14 libclang-rt-14-dev
  hunspell-cs hunspell-sk hunspell-pl hunspell-hu
  "$@"
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
install="apt-get update && apt-get install -y --no-install-recommends ${missing[*]}"
echo "Missing Debian packages: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  echo "Installing them: $install"
  env DEBIAN_FRONTEND=noninteractive sh -c "$install"
elif command -v sudo >/dev/null; then
  echo "Installing them as root through sudo: sudo sh -c '$install'"
  sudo env DEBIAN_FRONTEND=noninteractive sh -c "$install"
else
  echo "There is no sudo here to install them with. Install them as root, then start again:" >&2
  echo "  su -c '$install'" >&2
  exit 1
fi

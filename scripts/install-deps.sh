#!/usr/bin/env bash
# Installs the Debian packages Kavenor needs to build, run, test, fuzz and package, and any named as
# arguments.
# Also generates the Czech UTF-8 locale, which the program's users have and the tests and
# benchmarks launch it under (Speech Dispatcher does not start under a locale that is missing).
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
  dbus dbus-x11 iso-codes
  mpv mpv-mpris ffmpeg fonts-dejavu-core
  libavformat-dev libavcodec-dev libavutil-dev libswresample-dev
  libuchardet-dev
  libtesseract-dev libleptonica-dev tesseract-ocr-ces tesseract-ocr-slk tesseract-ocr-eng
  xvfb xdotool x11-xserver-utils imagemagick sox python3-xlib
  at-spi2-core python3-pyatspi python3-dbus python3-gi
  xdg-utils file desktop-file-utils locales
  dpkg-dev lintian appstream debootstrap
  clang-14 libclang-rt-14-dev
  hunspell-cs hunspell-sk hunspell-pl hunspell-hu hunspell-fr hunspell-de-de hunspell-es hunspell-ru hunspell-lt
  "$@"
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
install=""
if [ ${#missing[@]} -ne 0 ]; then
  echo "Missing Debian packages: ${missing[*]}"
  install="apt-get update && apt-get install -y --no-install-recommends ${missing[*]}"
fi
if ! locale -a 2>/dev/null | grep -qx 'cs_CZ.utf8'; then
  echo "Missing locale: cs_CZ.UTF-8"
  generate="sed -i 's/^# *cs_CZ.UTF-8 UTF-8\$/cs_CZ.UTF-8 UTF-8/' /etc/locale.gen && { grep -qx 'cs_CZ.UTF-8 UTF-8' /etc/locale.gen || echo 'cs_CZ.UTF-8 UTF-8' >> /etc/locale.gen; } && locale-gen"
  install="${install:+$install && }$generate"
fi
[ -z "$install" ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  echo "Running: $install"
  env DEBIAN_FRONTEND=noninteractive sh -c "$install"
elif command -v sudo >/dev/null; then
  echo "Running as root through sudo: sudo sh -c \"$install\""
  sudo env DEBIAN_FRONTEND=noninteractive sh -c "$install"
else
  echo "There is no sudo here to do this with. Run it as root, then start again:" >&2
  echo "  su -c \"$install\"" >&2
  exit 1
fi

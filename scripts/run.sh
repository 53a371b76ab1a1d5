#!/usr/bin/env bash
# Installs what is missing, builds Kavenor and starts it. VLC comes along: Kavenor starts it when
# no media player is running.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh vlc
bash scripts/build.sh
exec build/kavenor

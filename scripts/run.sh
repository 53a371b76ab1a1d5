#!/usr/bin/env bash
# Installs what is missing, builds Kavenor and starts it. VLC comes along: Kavenor starts it when
# no media player is running. Kavenor starts in the repository's root, where F1 finds its
# manual kavenor.txt.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh vlc
bash scripts/build.sh
exec build/kavenor

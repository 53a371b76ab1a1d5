#!/usr/bin/env bash
# Installs what is missing, builds the program alone and starts it; the tests and benchmarks are
# built by the test command. VLC comes along, with its Czech translations: Kavenor starts it when
# no media player is running.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh vlc vlc-l10n
bash scripts/build.sh kavenor
exec build/kavenor

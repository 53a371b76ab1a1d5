#!/usr/bin/env bash
# Installs what is missing, builds everything and runs all tests. The integration tests start
# the services they use themselves (a private D-Bus bus, a PulseAudio daemon with a null sink,
# a media player, Speech Dispatcher with a Festival server), so nothing of the desktop's is
# touched.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
cd build
ctest --output-on-failure

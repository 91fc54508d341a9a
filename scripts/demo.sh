#!/usr/bin/env bash
# The main job: shows what the qor tool offers.
set -euo pipefail
cd "$(dirname "$0")/.."
./build/bin/qor --help

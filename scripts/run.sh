#!/usr/bin/env bash
# Builds the panel and starts it against its in-process demo receiver.
cd "$(dirname "$0")/.." && bash scripts/setup.sh && bash scripts/build.sh && exec build/gui/km730s-panel --demo "$@"

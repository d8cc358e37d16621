#!/usr/bin/env bash
# Starts the stitcher in samples/, where the bundled fisheye set lies, so the
# set dialog opens there. Usage: run-velmora.sh [BUILD_DIR]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-build}"
case "$build" in /*) ;; *) build="$here/$build" ;; esac
program="$build/gui/velmora"
if [ ! -x "$program" ]; then
  echo "run-velmora.sh: $program is not built; run make build first" >&2
  exit 1
fi
mkdir -p "$here/samples"
cd "$here/samples"
exec "$program"

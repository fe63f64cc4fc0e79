#!/usr/bin/env bash
# Installs what is missing, builds the application and starts it; arguments go to the application
# ("--demo" opens the demo workspace).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

headless_check=false
for argument in "$@"; do
  # The self-check, the icon command, the help and the version need no display.
  case "$argument" in
    --check-package|--show-finder-icon|--show-finder-icon=*|-h|--help|-v|--version) headless_check=true ;;
  esac
done
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ] && ! $headless_check; then
  echo "There is no display here, so Mossbridge can't show its window; to run it headless, run its self-check: bash scripts/run.sh --check-package --check-output <folder>" >&2
  exit 1
fi

"$root/scripts/setup.sh"
build="$root/build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build "$build" -j "$(nproc)" --target Mossbridge
exec "$build/Sources/MossbridgeApp/Mossbridge" "$@"

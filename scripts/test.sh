#!/usr/bin/env bash
# Installs what is missing, builds the project outside the checkout, installs it into a
# staging folder and runs the installed application's self-check headless, then runs
# every test. Under CI (CI=true) the tests are built with AddressSanitizer and
# UndefinedBehaviorSanitizer, the concurrency test also with ThreadSanitizer,
# and the fuzz targets run briefly over their seeds.
# The build folders lie beside the checkout, in "mossbridge-builds" (or the folder
# that MOSSBRIDGE_BUILDS names).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
# The application's folders keep their stack: an include that climbs it fails before anything builds.
"$root/scripts/check-includes.sh" "$root"

jobs="$(nproc)"
if [ "${CI:-}" = "true" ]; then
  echo "Free space beside the checkout: $(df -h --output=avail "$(dirname "$root")" | tail -n 1 | tr -d ' ')"
fi
# The fuzzers run first under CI, so that the test summary closes the output.
if [ "${CI:-}" = "true" ]; then
  "$root/scripts/fuzz.sh"
fi
builds="${MOSSBRIDGE_BUILDS:-$(dirname "$root")/mossbridge-builds}"
if [ "${CI:-}" = "true" ]; then
  build="$builds/ci"
  # Line tables are all a sanitizer's report needs; full debug information would take several gigabytes.
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g1" \
    -DMOSSBRIDGE_SANITIZE=ON -DMOSSBRIDGE_SHARED_LIBS=ON -DMOSSBRIDGE_BENCHMARKS=OFF
else
  build="$builds/test"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" -j "$jobs"
# Under CI the concurrency test also runs under ThreadSanitizer: a build of the core and that one program.
if [ "${CI:-}" = "true" ]; then
  tsan="$builds/tsan"
  cmake -S "$root" -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DMOSSBRIDGE_TSAN=ON \
    -DMOSSBRIDGE_BENCHMARKS=OFF -DMOSSBRIDGE_APP=OFF
  cmake --build "$tsan" -j "$jobs" --target ConcurrencyTests
  TZ=America/Los_Angeles LC_ALL=C.UTF-8 TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1" \
    "$tsan/Tests/ConcurrencyTests"
fi
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# What the font, text and desktop libraries keep until the process ends is not a leak of ours.
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/Tests/lsan.supp}"

# The installed tree: the files a desktop needs are valid, and the installed application passes its self-check
# without a display (exit status 0 after completed.json, 1 after failed.txt).
stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
DESTDIR="$stage" cmake --install "$build" --prefix /usr > /dev/null
desktop-file-validate "$stage"/usr/share/applications/*.desktop
appstreamcli validate --no-net "$stage"/usr/share/metainfo/*.metainfo.xml > /dev/null
env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen HOME="$stage/home" XDG_DATA_HOME="$stage/home/data" \
  XDG_CONFIG_HOME="$stage/home/config" TMPDIR="$stage" \
  "$stage/usr/bin/mossbridge" --check-package --check-output "$stage/self-check"
# The tests write only inside temporary folders they make and remove: they run under a temporary folder of their own,
# which must be empty again afterwards. Others may pass through it: a test meets a folder without rights as an
# ordinary user.
scratch="$(mktemp -d)"
chmod 755 "$scratch"
trap 'rm -rf "$stage" "$scratch"' EXIT
TMPDIR="$scratch" ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 300
if [ -n "$(ls -A "$scratch")" ]; then
  echo "Tests left files in the temporary folder:" >&2
  ls -A "$scratch" >&2
  exit 1
fi
# Real clicks on a real X display: the Appearance panel's popup as the pointer meets it.
xvfb-run -a "$build/Tests/App/AppearancePopupClickTests"

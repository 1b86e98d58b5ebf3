#!/usr/bin/env bash
# Installs the dependencies, builds everything and runs every test; then builds
# the tests that guard memory safety with AddressSanitizer and runs them again.
# Each phase prints a line "[ze-phase] <name> <seconds since the epoch>" at its
# start and "[ze-phase] end <seconds>" at the end (tools/ci-time.sh reads them).
set -euo pipefail
cd "$(dirname "$0")/.."
export LANG=C.UTF-8 LC_ALL=C.UTF-8
phase() { echo "[ze-phase] $1 $(date +%s)"; }
trap 'phase end' EXIT
jobs=$(nproc)
root=$PWD

phase install
bash tools/install-deps.sh

# The main build carries no debug information (a test's failure names its
# file and line through QtTest; back traces come from the sanitizer build),
# and of the benchmarks only the ones smoke-run below.
phase configure
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZE_DEBUG_INFO=OFF -DZE_BENCH_IN_ALL=OFF
phase build
cmake --build build --parallel "$jobs"
phase suite
(cd build && ctest --output-on-failure --parallel "$jobs" --timeout 600)

phase bench
cmake --build build --parallel "$jobs" --target bench_cache_worker_smoke_medium bench_cache_worker \
  bench_navigation bench_cine
# Smoke run of the cache worker benchmark (figures only, no thresholds).
DCMDICTPATH=/usr/share/libdcmtk17/dicom.dic build/bench/bench_cache_worker/bench_cache_worker --series 1 --slices 20
# The same for the wheel navigation in the real window, offscreen, a few steps.
DCMDICTPATH=/usr/share/libdcmtk17/dicom.dic QT_QPA_PLATFORM=offscreen \
  build/bench/bench_navigation/bench_navigation --slices 20 --steps 5
# Cine playback in the real window (it starts its own Xvfb), 20 frames, briefly.
DCMDICTPATH=/usr/share/libdcmtk17/dicom.dic build/bench/bench_cine/bench_cine --frames 20 --seconds 1

# The sanitizer build reuses the fixtures of the main build (it builds none of
# their makers) and compiles only the tests labelled "asan". The list that
# ctest gives also holds the fixtures' set-up checks those tests need; they
# are commands, not programs, so only names that are targets are built.
targets=$(ninja -C build -t targets all | sed -n 's/: phony$//p')
asan_tests=$(cd build && ctest -N -L asan | awk '/Test +#/ {print $3}' \
  | grep -Fxf <(printf '%s\n' "$targets") || true)
if [ -n "$asan_tests" ]; then
  phase asan-build
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZE_SANITIZE=ON \
        -DZE_BUILD_BENCH=OFF -DZE_FIXTURES_DIR="$root/build/fixtures" -DZE_PREBUILT_FIXTURES=ON \
        -DZE_MEDIUM_DIR="$root/build/medium"
  # The tools the build runs (the SVG renderer, the colour tables) are
  # sanitized too; their leaks at exit must not fail the build.
  # shellcheck disable=SC2086
  ASAN_OPTIONS=detect_leaks=0 cmake --build build-asan --parallel "$jobs" --target $asan_tests
  phase asan-suite
  # Freed memory that the sanitizer holds back (its quarantine, 256 MB by
  # default) counts in the resident size that the image budget measures
  # (800 MiB at most); a window test that opens many patients in one process
  # would have images refused for memory. A smaller quarantine keeps the
  # process within the budget.
  (cd build-asan && ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:quarantine_size_mb=32} \
     ctest --output-on-failure --parallel "$jobs" --timeout 900 -L asan)
fi

#!/usr/bin/env bash
# Times CI on a machine of two cores with an empty compiler cache: clones the
# given checkout (default: this one, its committed state) into a temporary
# folder with the shared folder beside it as ../shared, runs .ci/run there
# pinned to two cores with ccache off, and prints the wall time of each phase.
#
#   bash tools/ci-time.sh [checkout] [shared folder] [cores]
#
# The defaults are this checkout, ../shared beside it, and cores 0,1. The
# clone and its log stay in the temporary folder printed at the start (set
# ZE_CI_TIME_DIR to choose it); remove it when done.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
checkout=$(cd "${1:-$here}" && pwd)
shared=$(cd "${2:-$checkout/../shared}" 2>/dev/null && pwd) || {
  echo "ci-time: no shared folder (give it as the second argument)" >&2; exit 2; }
cores=${3:-0,1}
work=${ZE_CI_TIME_DIR:-$(mktemp -d "${TMPDIR:-/tmp}/ze-ci-time.XXXXXX")}
mkdir -p "$work"
if [ -e "$work/zelvano" ]; then
  echo "ci-time: $work/zelvano exists already" >&2; exit 2
fi
echo "ci-time: clone of $checkout in $work/zelvano, cores $cores, no compiler cache"
git clone --quiet "$checkout" "$work/zelvano"
ln -sfn "$shared" "$work/shared"
log=$work/ci.log
start=$(date +%s)
set +e
(cd "$work/zelvano" && CCACHE_DISABLE=1 taskset -c "$cores" bash .ci/run) > "$log" 2>&1
rc=$?
set -e
stop=$(date +%s)

# The phases from the time stamps of tools/test.sh.
awk -v start="$start" -v stop="$stop" -v rc="$rc" '
  function label(p) {
    if (p == "suite") return "main suite"
    if (p == "bench") return "bench smoke"
    if (p == "asan-build") return "sanitizer build"
    if (p == "asan-suite") return "sanitizer suite"
    return p
  }
  function mmss(s) { return sprintf("%3d min %02d s", int(s / 60), s % 60) }
  $1 == "[ze-phase]" {
    if (name != "") printf "%-16s %s\n", label(name), mmss($3 - at)
    name = ($2 == "end") ? "" : $2; at = $3
  }
  END {
    if (name != "") printf "%-16s %s (did not finish)\n", label(name), mmss(stop - at)
    printf "%-16s %s (exit status %d)\n", "total", mmss(stop - start), rc
  }' "$log"
echo "ci-time: log in $log"
exit "$rc"

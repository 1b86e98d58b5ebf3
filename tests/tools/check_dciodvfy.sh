#!/usr/bin/env bash
# Validates the sample medium with dciodvfy (dicom3tools): the DICOMDIR and the
# first file of every folder. Warnings are allowed; any "Error" line fails.
set -uo pipefail
medium=${1:?usage: check_dciodvfy.sh <medium>}
command -v dciodvfy >/dev/null || { echo "dciodvfy not installed (package dicom3tools)"; exit 1; }
[ -f "$medium/DICOMDIR" ] || { echo "no DICOMDIR in $medium"; exit 1; }

status=0
check() {
    local out
    out=$(dciodvfy "$1" 2>&1)
    if grep -q '^Error' <<<"$out"; then
        echo "== $1"
        grep '^Error' <<<"$out"
        status=1
    fi
}
check "$medium/DICOMDIR"
count=1
while IFS= read -r -d '' dir; do
    first=$(find "$dir" -maxdepth 1 -type f | sort | head -n 1)
    if [ -n "$first" ]; then
        check "$first"
        count=$((count + 1))
    fi
done < <(find "$medium/DICOM" -mindepth 1 -type d -print0)
echo "dciodvfy: $count objects checked"
exit $status

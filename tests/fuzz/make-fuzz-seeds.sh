#!/usr/bin/env bash
# Seed corpora of the fuzz targets, one folder each, copied from the fixtures
# the build generates. Usage: make-fuzz-seeds.sh <fixtures folder> <zegen>
set -euo pipefail
fixtures=$1
zegen=$2
cd "${ZE_OUT:-.}"
mkdir -p fuzz_dicom_file fuzz_dicomdir fuzz_jpeg2k fuzz_presentation_state fuzz_report

cp "$fixtures"/frames/*.dcm fuzz_dicom_file/
for f in ct mf palette rgb ybr422 voilut cr-mono1 signed slope ct-oblique; do
  cp "$fixtures/display/$f.dcm" fuzz_dicom_file/
done
cp "$fixtures"/damaged/*.dcm fuzz_dicom_file/

for d in std order truncated notdicomdir garbage; do
  cp "$fixtures/dicomdir/$d/DICOMDIR" "fuzz_dicomdir/$d.DICOMDIR"
done
cp "$fixtures/damaged/baddir.dcm" "$fixtures"/damaged/*deflated_nested.dcm fuzz_dicomdir/
# The nests a reader's element parse may miss: an unknown VR (deflated) and a VR that is none.
for f in deflated_unknownvr_nested badvr_nested; do
  cp "$fixtures/damaged/$f.dcm" fuzz_dicomdir/
  cp "$fixtures/damaged/$f.dcm" fuzz_presentation_state/
  cp "$fixtures/damaged/$f.dcm" fuzz_report/
done

cp "$fixtures"/j2k/*.dcm "$fixtures"/j2k/*.j2k fuzz_jpeg2k/
cp "$fixtures"/frames/*j2k*.dcm "$fixtures"/frames/*.j2k fuzz_jpeg2k/
cp "$fixtures"/damaged/j2k_*.dcm fuzz_jpeg2k/

cp "$fixtures"/display/ps-*.dcm fuzz_presentation_state/
n=0
for f in "$fixtures"/dicomdir/std/PS/*; do
  n=$((n + 1)); cp "$f" "fuzz_presentation_state/std-ps$n.dcm"
done
cp "$fixtures/display/mf.dcm" fuzz_presentation_state/not-a-state.dcm
cp "$fixtures"/damaged/*deflated_nested.dcm fuzz_presentation_state/

# Structured reports: the damaged one beside the generated sound ones.
"$zegen" sr --out fuzz_report/sr.dcm --ref "$fixtures/display/ct.dcm" --text "Finding"
"$zegen" ko --out fuzz_report/ko.dcm --ref "$fixtures/display/ct.dcm"
cp "$fixtures"/damaged/sr_nested.dcm "$fixtures"/damaged/deflated_*.dcm fuzz_report/
cp "$fixtures/display/ct.dcm" fuzz_report/not-a-report.dcm
echo "fuzz seeds done"

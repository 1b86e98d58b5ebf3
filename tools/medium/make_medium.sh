#!/usr/bin/env bash
# Lays out the sample medium: DICOM files under <medium>/DICOM and the
# <medium>/DICOMDIR that describes them. The program's own folder on the
# medium (<medium>/ZELVANO) is left alone.
#
# usage: make_medium.sh <zegen> <medium-folder>
#
# PAT1 ROSSI^MARIO
#   ST1 CT head
#     SE1  CT axial, 120 slices 512x512 signed 16-bit, explicit little endian
#     SE2  CT scout: coronal and sagittal localizers (same frame of reference)
#     SE3  CT axial 7.5 mm, 20 slices, JPEG 2000 lossless
#     SE4  grayscale softcopy presentation state over SE1/IM0060
#     SE5  key object selection (SE1/IM0040, SE1/IM0060, SE1/IM0080)
#     SE6  basic text SR
#     SE7  encapsulated PDF report
#   ST2 MR head
#     SE1  MR axial, 24 slices 256x256 12-bit, JPEG lossless SV1
#     SE2  enhanced MR sagittal, one object of 24 frames
# PAT2 MÜLLER^ANNA (ISO_IR 100)
#   ST1 ultrasound and angiography
#     SE1  US RGB, 3 images
#     SE2  US RGB cine, 30 frames, RLE
#     SE3  XA cine 8-bit 512x512, 16 frames, JPEG lossless
#     SE4  secondary capture, 8-bit
#   ST2 skull radiograph
#     SE1  CR 12-bit MONOCHROME1, JPEG extended
set -euo pipefail

zegen=$1
medium=$2
export DCMDICTPATH=${DCMDICTPATH:-/usr/share/libdcmtk17/dicom.dic}
export LANG=C.UTF-8
jobs=$(nproc 2>/dev/null || echo 2)

[ -x "$zegen" ] || { echo "make_medium: no generator at $zegen" >&2; exit 1; }
mkdir -p "$medium"
medium=$(cd "$medium" && pwd)
data=$medium/DICOM
work=$(mktemp -d "${TMPDIR:-/tmp}/zemedium.XXXXXX")
trap 'rm -rf "$work"' EXIT
rm -rf "$data" "$medium/DICOMDIR"

uid() { "$zegen" uid; }

# Compresses every file of a folder in place with the given command
# ("cmd in out"), in parallel.
compress_dir() {
    local dir=$1; shift
    local tool="$*"
    find "$dir" -type f -print0 |
        xargs -0 -P "$jobs" -I{} sh -c "$tool \"\$1\" \"\$1.tmp\" && mv \"\$1.tmp\" \"\$1\"" _ {}
}

# ---------------------------------------------------------------- patient 1
p1=(--patient "ROSSI^MARIO" --patient-id ZE1001 --birth-date 19560412 --sex M)

st=$data/PAT1/ST1
ct=(--study-uid "$(uid)" --for-uid "$(uid)" --study-id CT1 --accession ACC1001
    --study-date 20190305 --study-time 101530 --study-description "CT head")
"$zegen" series "${p1[@]}" "${ct[@]}" --modality CT --count 120 --thickness 1.5 \
    --series-number 1 --series-description "CT head axial 1.5 mm" --out-dir "$st/SE1"

scout=$(uid)
"$zegen" image "${p1[@]}" "${ct[@]}" --modality CT --series-uid "$scout" --series-number 2 \
    --series-description "Scout" --image-type 'ORIGINAL\PRIMARY\LOCALIZER' --plane coronal \
    --fov 300 --thickness 300 --instance 1 --out "$work/scout1"
"$zegen" image "${p1[@]}" "${ct[@]}" --modality CT --series-uid "$scout" --series-number 2 \
    --series-description "Scout" --image-type 'ORIGINAL\PRIMARY\LOCALIZER' --plane sagittal \
    --fov 300 --thickness 300 --instance 2 --out "$work/scout2"
mkdir -p "$st/SE2"
mv "$work/scout1" "$st/SE2/IM0001"
mv "$work/scout2" "$st/SE2/IM0002"

"$zegen" series "${p1[@]}" "${ct[@]}" --modality CT --count 20 --thickness 7.5 \
    --series-number 3 --series-description "CT head axial 7.5 mm J2K" --out-dir "$st/SE3"
# JPEG 2000 is the slowest step: it runs in the background while the rest is made.
( compress_dir "$st/SE3" gdcmconv --j2k &&
  find "$st/SE3" -type f -print0 | xargs -0 -P "$jobs" -n 8 dcmodify -q -nb -gin ) &
j2k=$!

mkdir -p "$st/SE4" "$st/SE5" "$st/SE6" "$st/SE7"
dcmpsmk "$st/SE1/IM0060" "$st/SE4/IM0001"
dcmodify -q -nb -i "Laterality=" -i "SeriesNumber=4" -i "SeriesDescription=Presentation state" \
    "$st/SE4/IM0001"

"$zegen" ko --out "$st/SE5/IM0001" --series-number 5 --series-description "Key images" \
    --text "Frontal mass and small lesion" \
    --ref "$st/SE1/IM0040" --ref "$st/SE1/IM0060" --ref "$st/SE1/IM0080"

"$zegen" sr --out "$st/SE6/IM0001" --series-number 6 --series-description "Report" \
    --title "Head phantom, routine CT" --verified \
    --text "A well-defined mass in the frontal region, 4 cm across." \
    --text "A small hyperdense lesion anterior to the lateral ventricles." \
    --text "No other findings." \
    --ref "$st/SE1/IM0060"

"$zegen" pdf --out "$work/report.pdf" --title "Report ROSSI^MARIO, CT head" \
    --line "Study date 05/03/2019" --line "A well-defined mass in the frontal region." \
    --line "A small hyperdense lesion anterior to the lateral ventricles."
pdf2dcm -q +st "$st/SE1/IM0001" +t "CT head report" -k "SeriesNumber=7" \
    -k "SeriesDescription=PDF report" -k "StudyDate=20190305" -k "StudyTime=101530" -k "StudyID=CT1" \
    -k "ContentDate=20190305" -k "ContentTime=120000" "$work/report.pdf" "$st/SE7/IM0001"

st=$data/PAT1/ST2
mr=(--study-uid "$(uid)" --for-uid "$(uid)" --study-id MR1 --accession ACC1002
    --study-date 20190410 --study-time 083000 --study-description "MR head")
"$zegen" series "${p1[@]}" "${mr[@]}" --modality MR --count 24 --thickness 4 --fov 230 \
    --series-number 1 --series-description "MR T2 axial" --out-dir "$st/SE1"
compress_dir "$st/SE1" dcmcjpeg -q +e1 &
mrjpeg=$!
mkdir -p "$st/SE2"
"$zegen" image "${p1[@]}" "${mr[@]}" --modality MR --enhanced --frames 24 --plane sagittal \
    --thickness 4 --fov 230 --series-number 2 --series-description "MR T2 sagittal multi-frame" \
    --out "$st/SE2/IM0001"

# ---------------------------------------------------------------- patient 2
p2=(--patient "$(printf 'M\334LLER^ANNA')" --patient-id ZE1002 --birth-date 19811120 --sex F
    --charset "ISO_IR 100")

st=$data/PAT2/ST1
us=(--study-uid "$(uid)" --study-id US1 --accession ACC2001 --study-date 20200115
    --study-time 143000 --study-description "Ultrasound and angiography")
"$zegen" series "${p2[@]}" "${us[@]}" --modality US --count 3 --spacing 20 \
    --series-number 1 --series-description "US colour" --out-dir "$st/SE1"
mkdir -p "$st/SE2" "$st/SE3" "$st/SE4"
"$zegen" image "${p2[@]}" "${us[@]}" --modality US --frames 30 --spacing 2 --frame-time 33 \
    --series-number 2 --series-description "US cine" --out "$work/uscine"
dcmcrle -q "$work/uscine" "$st/SE2/IM0001"
"$zegen" image "${p2[@]}" "${us[@]}" --modality XA --frames 16 --spacing 4 --frame-time 66.7 \
    --series-number 3 --series-description "XA run" --out "$work/xa"
dcmcjpeg -q +e1 "$work/xa" "$st/SE3/IM0001"
"$zegen" image "${p2[@]}" "${us[@]}" --modality SC --pattern bars --series-number 4 \
    --series-description "Secondary capture" --out "$st/SE4/IM0001"

st=$data/PAT2/ST2
mkdir -p "$st/SE1"
"$zegen" image "${p2[@]}" --study-uid "$(uid)" --study-id CR1 --accession ACC2002 \
    --study-date 20210301 --study-time 091500 --study-description "Skull radiograph" \
    --modality CR --photometric MONOCHROME1 --plane coronal --fov 350 --rows 600 --cols 512 \
    --series-number 1 --series-description "CR AP" --out "$work/cr"
dcmcjpeg -q +ee "$work/cr" "$st/SE1/IM0001"

wait "$j2k"
wait "$mrjpeg"

# ---------------------------------------------------------------- DICOMDIR
# The DVD profile with JPEG 2000 (-Pd2) names explicit little endian and JPEG
# 2000 only; -Nxc keeps the JPEG lossless, JPEG extended and RLE files of this
# medium in the DICOMDIR (with a warning) instead of leaving them out.
(cd "$medium" && dcmmkdir -q +r -Pd2 -Nxc +I +F ZELVANO_DEMO +D DICOMDIR DICOM)
files=$(find "$data" -type f | wc -l)
records=$(dcmdump -q +P ReferencedFileID "$medium/DICOMDIR" | wc -l)
if [ "$files" -ne "$records" ]; then
    echo "make_medium: DICOMDIR lists $records of $files files" >&2
    exit 1
fi
echo "make_medium: $files files and DICOMDIR in $medium"

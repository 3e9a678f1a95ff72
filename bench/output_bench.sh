#!/usr/bin/env bash
# The output benchmark: an album of 10 pages with 8 photos of 4000 x 3000 each
# (bench/make_photos.sh), made with folivo-cli album add, then
#   export-html --photos 50   against its floor, the same work done by djpeg
#                             and cjpeg: for each page the 8 photos decoded at
#                             the DCT scale the page picture needs (1/8) and
#                             the 800 x 566 page picture encoded; for each
#                             photo one full decode and the encode of its copy
#                             at 50 % (the resample, a plain pixel pick, is
#                             left to Folivo's side, so the floor is lower);
#   print-pdf                 its time, and the PDF's size against the JPEG
#                             files it shows.
# Usage: bench/output_bench.sh FOLIVO_CLI [WORK_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cli=$(realpath "$1")
work=${2:-/tmp/folivo-bench-output}
mkdir -p "$work"
"$root/bench/make_photos.sh" "$work/photos" 80

once() { # wall time of a command, in microseconds
  local t0 t1
  t0=$(date +%s%N); "$@" >/dev/null 2>&1; t1=$(date +%s%N)
  echo $(( (t1 - t0) / 1000 ))
}
lesser() { if [ -z "$1" ] || [ "$2" -lt "$1" ]; then echo "$2"; else echo "$1"; fi; }
ms() { awk -v us="$1" 'BEGIN { printf "%.1f", us / 1000 }'; }

album=$work/Bench/Bench.fvb
if [ ! -f "$album" ]; then
  rm -rf "$work/Bench"
  "$cli" album create "$work/Bench.fvb" >/dev/null
  photos=("$work"/photos/photo0*.jpg)
  for page in $(seq 1 10); do
    "$cli" album add "$album" --page "$page" "${photos[@]:$(( (page - 1) * 8 )):8}" >/dev/null
  done
fi

# The floor's inputs: a page picture and a 2000 x 1500 copy as pixmaps.
djpeg -scale 1/2 -outfile "$work/copy.ppm" "$work/photos/photo000.jpg"
convert -size 800x566 xc:white "$work/page.ppm"
floor() {
  for page in $(seq 0 9); do
    for k in $(seq 0 7); do
      djpeg -scale 1/8 -outfile /dev/null "$work/photos/photo0$(printf %02d $((page * 8 + k))).jpg"
    done
    cjpeg -quality 50 -optimize -progressive -dct float -outfile /dev/null "$work/page.ppm"
  done
  for n in $(seq 0 79); do
    djpeg -outfile /dev/null "$work/photos/photo0$(printf %02d "$n").jpg"
    cjpeg -quality 50 -outfile /dev/null "$work/copy.ppm"
  done
}

echo "Output benchmark, $(date -u +%Y-%m-%dT%H:%MZ), $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
rm -rf "$work/site"
# Ours and the floor take turns, so that the machine's other work weighs on
# both alike; the best of three of each counts.
ours= theirs= pdf=
for round in 1 2 3; do
  ours=$(lesser "$ours" "$(once "$cli" album export-html "$album" --out "$work/site" --first 1 --last 10 --photos 50)")
  theirs=$(lesser "$theirs" "$(once floor)")
  pdf=$(lesser "$pdf" "$(once "$cli" album print-pdf "$album" --out "$work/album.pdf")")
done
ours=$(ms "$ours"); theirs=$(ms "$theirs"); pdf=$(ms "$pdf")
awk -v o="$ours" -v t="$theirs" 'BEGIN {
  printf "  export-html, 10 pages x 8 photos, copies at 50 %%   %9.1f ms   djpeg/cjpeg floor %9.1f ms   ratio %.3g\n", o, t, o / t }'
pdfsize=$(stat -c %s "$work/album.pdf")
jpegs=$(cat "$work"/photos/photo0[0-7]?.jpg | wc -c)
awk -v t="$pdf" -v p="$pdfsize" -v j="$jpegs" 'BEGIN {
  printf "  print-pdf, the same 10 pages                     %9.1f ms   PDF %.1f MB, the JPEGs %.1f MB, ratio %.3f\n", t, p / 1e6, j / 1e6, p / j }'
echo "Load at the end: $(cut -d' ' -f1-3 /proc/loadavg)."

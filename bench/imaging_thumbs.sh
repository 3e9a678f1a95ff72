#!/usr/bin/env bash
# Times folivo-cli's picture work against independent tools on 200 photos of
# 4000 x 3000 pixels at JPEG quality 90, made from the photos of Debian's
# mate-backgrounds package (enlarged and cropped; nothing is committed).
#
#   bench/imaging_thumbs.sh [BUILD_DIR]     (default build/release)
#
# Measured, one core each, in the same sitting:
#   thumbnails  folivo-cli image thumb (one process for all files)
#               a shell loop of djpeg -scale 1/8 (the decode floor)
#               vipsthumbnail --size 100x100, mogrify -thumbnail 100x100
#   full decode folivo-cli image info X.jpg (decodes the whole picture)
#               /  djpeg -outfile /dev/null
#   encode      folivo-cli image convert X.ppm X.jpg --quality 90  /  cjpeg -quality 90
# with wall time, processor time (user + system) and peak memory (GNU time)
# for each. On a shared machine the processor time is the steadier figure.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
cli=$build/tools/folivo-cli
work=$root/build/bench-imaging
photos=$work/photos
count=200
mkdir -p "$work"

for tool in djpeg cjpeg vipsthumbnail /usr/bin/mogrify convert /usr/bin/time taskset; do
  command -v "$tool" >/dev/null || { echo "missing $tool (libjpeg-turbo-progs, libvips-tools, imagemagick, time, util-linux)" >&2; exit 1; }
done
[ -x "$cli" ] || { echo "build folivo-cli first: $cli" >&2; exit 1; }

"$root/bench/make_photos.sh" "$photos" $count

files=("$photos"/*.jpg)
measure() { # name command...
  local name=$1; shift
  local log=$work/time.log
  /usr/bin/time -f "%e %U %S %M" -o "$log" taskset -c 0 "$@" >/dev/null 2>&1 || { echo "$name failed" >&2; }
  read -r secs user sys kb < "$log"
  printf "%-38s %7.2f s wall %7.2f s cpu %8d KB peak\n" "$name" "$secs" "$(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }')" "$kb"
}

out=$work/out
rm -rf "$out"; mkdir -p "$out"/{folivo,vips,magick,djpeg}
echo "Thumbnails of ${#files[@]} photos of 4000 x 3000 at 100 x 100:"
measure "folivo-cli image thumb" "$cli" image thumb --out "$out/folivo" --size 100 "${files[@]}"
measure "djpeg -scale 1/8 loop" bash -c 'for f in "$@"; do djpeg -scale 1/8 -outfile /dev/null "$f"; done' _ "${files[@]}"
measure "vipsthumbnail --size 100x100" bash -c 'for f in "$@"; do vipsthumbnail --size 100x100 -o "'"$out"'/vips/%s.jpg" "$f"; done' _ "${files[@]}"
cp "${files[@]}" "$out/magick/"
measure "mogrify -thumbnail 100x100" /usr/bin/mogrify -define jpeg:size=200x200 -thumbnail 100x100 "$out/magick"/*.jpg

sample=("${files[@]:0:20}")
echo "Full-size decode of ${#sample[@]} photos:"
measure "folivo-cli image info" bash -c 'for f in "$@"; do "'"$cli"'" image info "$f"; done' _ "${sample[@]}"
measure "djpeg -outfile /dev/null" bash -c 'for f in "$@"; do djpeg -outfile /dev/null "$f"; done' _ "${sample[@]}"
djpeg -pnm -outfile "$out/e.ppm" "${files[0]}"
echo "Encode at quality 90, 20 times:"
measure "folivo-cli image convert PPM to JPEG" bash -c 'for i in $(seq 20); do "'"$cli"'" image convert "$1" "'"$out"'/e.jpg" --quality 90; done' _ "$out/e.ppm"
measure "cjpeg -quality 90" bash -c 'for i in $(seq 20); do cjpeg -quality 90 -outfile "'"$out"'/e.jpg" "$1"; done' _ "$out/e.ppm"

# In process (Google Benchmark), against the per-file cost of the peers on
# the same photo. The peers' figures include starting a process (about 1 ms).
if [ -x "$build/bench/bench_imaging" ]; then
  echo "In process, on ${files[0]##*/} (build with -DFOLIVO_BUILD_BENCHMARKS=ON):"
  FOLIVO_BENCH_PHOTO=${files[0]} taskset -c 0 "$build/bench/bench_imaging" --benchmark_repetitions=3 \
    --benchmark_report_aggregates_only=true 2>/dev/null | grep -E "_median"
  per_file() { # name runs command...
    local name=$1 runs=$2; shift 2
    /usr/bin/time -f "%e %U %S" -o "$work/time.log" taskset -c 0 bash -c 'for i in $(seq '"$runs"'); do "$@" >/dev/null 2>&1; done' _ "$@"
    read -r secs user sys < "$work/time.log"
    awk -v n="$name" -v s="$secs" -v r="$runs" 'BEGIN { printf "%-38s %7.1f ms per file\n", n, s * 1000 / r }'
  }
  per_file "djpeg -outfile /dev/null" 20 djpeg -outfile /dev/null "${files[0]}"
  per_file "djpeg -scale 1/8 -outfile /dev/null" 50 djpeg -scale 1/8 -outfile /dev/null "${files[0]}"
  per_file "cjpeg -quality 90 (from PPM)" 20 cjpeg -quality 90 -outfile "$out/c.jpg" "$out/e.ppm"
fi

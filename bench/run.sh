#!/usr/bin/env bash
# Runs the benchmarks beside their peers and prints Folivo's time, the
# peer's and their ratio (below 1: Folivo is faster) for each step:
#   table engine  bench_dbase (shapelib in the same binary) and the sqlite3
#                 command line (bench/dbase_sqlite.sh)
#   EXIF          folivo-cli exif against exiftool (bench/exif_peer.sh)
#   imaging       bench_imaging's in-process JPEG work against djpeg and
#                 cjpeg on the same photo
# Usage: bench/run.sh [BUILD_DIR]   (default build/bench; make bench builds it)
# Other programs on the machine change the figures: the load is printed too.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/bench}
out=$(mktemp -d /tmp/folivo-bench-run-XXXXXX)
trap 'rm -rf "$out"' EXIT

echo "Folivo benchmarks, $(date -u +%Y-%m-%dT%H:%MZ), $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"

# Google Benchmark's CSV: name,iterations,real_time,cpu_time,time_unit,...
# The real time of one benchmark, in milliseconds.
ms() {
  awk -F, -v name="$2" '$1 == "\"" name "\"" || $1 == name {
      t = $3; u = $5; gsub(/"/, "", u)
      if (u == "ns") t /= 1e6; else if (u == "us") t /= 1e3; else if (u == "s") t *= 1e3
      printf "%.3f", t; exit }' "$1"
}
# A row: step, Folivo's milliseconds, the peer and its milliseconds.
row() {
  awk -v step="$1" -v ours="$2" -v peer="$3" -v theirs="$4" 'BEGIN {
      ratio = (theirs > 0) ? sprintf("%.3g", ours / theirs) : "-"
      printf "  %-44s %10.3f ms   %-24s %10.3f ms   %7s\n", step, ours, peer, theirs, ratio }'
}
header() { printf "\n%s\n  %-44s %13s   %-24s %13s   %7s\n" "$1" "step" "Folivo" "peer" "" "ratio"; }
best_of() { # best wall time of a command over N runs, in milliseconds
  local n=$1 best= t0 t1 d
  shift
  for ((i = 0; i < n; i++)); do
    t0=$(date +%s%N); "$@" >/dev/null 2>&1; t1=$(date +%s%N)
    d=$(( (t1 - t0) / 1000 ))
    if [ -z "$best" ] || [ "$d" -lt "$best" ]; then best=$d; fi
  done
  awk -v us="$best" 'BEGIN { printf "%.3f", us / 1000 }'
}

# ---- the table engine ----
"$build/bench/bench_dbase" --benchmark_format=csv >"$out/dbase.csv" 2>/dev/null
"$root/bench/dbase_sqlite.sh" >"$out/sqlite.txt"
sq() { awk -v k="$1" '$1 == k { print $2 }' "$out/sqlite.txt"; }
header "Table engine, 100,000 album records"
row "append to a shared table" "$(ms "$out/dbase.csv" BM_EngineAppend/iterations:5)" \
    "shapelib append" "$(ms "$out/dbase.csv" BM_ShapelibAppend/iterations:5)"
row "read all in record order" "$(ms "$out/dbase.csv" BM_EngineReadAll/iterations:10)" \
    "shapelib scan" "$(ms "$out/dbase.csv" BM_ShapelibScanPage5/iterations:10)"
row "filter Page = 5 over all" "$(ms "$out/dbase.csv" BM_EngineFilterPage5/iterations:10)" \
    "shapelib scan" "$(ms "$out/dbase.csv" BM_ShapelibScanPage5/iterations:10)"
row "append through the data set, PAGES.NDX" "$(ms "$out/dbase.csv" BM_DataSetAppendIndexed/iterations:3)" \
    "sqlite3 insert+index" "$(sq insert_with_index_ms)"
row "BuildIndexFile on PAGE" "$(ms "$out/dbase.csv" BM_DataSetBuildIndexFile/iterations:5)" \
    "sqlite3 CREATE INDEX" "$(sq create_index_ms)"
row "walk one page with the filter on" "$(ms "$out/dbase.csv" BM_DataSetWalkPageFiltered/iterations:10)" \
    "sqlite3 query (process)" "$(sq select_page5_ms)"
echo "  (Locate by index $(ms "$out/dbase.csv" BM_DataSetLocatePageByIndex) ms, index seek" \
     "$(ms "$out/dbase.csv" BM_IndexSeek) ms, sequential Locate on PK" \
     "$(ms "$out/dbase.csv" BM_DataSetLocatePKSequential/iterations:10) ms)"

# ---- EXIF ----
header "EXIF, the camera photos of tests/data/exif, 50 reads each"
"$root/bench/exif_peer.sh" "$build/tools/folivo-cli" 50 >"$out/exif.txt"
us() { awk -v k="$1" 'index($0, k) == 1 { for (i = 1; i <= NF; i++) if ($i == "us") print $(i - 1) }' "$out/exif.txt"; }
row "per file, folivo-cli exif --fields" "$(us folivo-cli | awk '{ print $1 / 1000 }')" \
    "exiftool -fast" "$(us exiftool | awk '{ print $1 / 1000 }')"

# ---- imaging ----
"$build/bench/bench_imaging" --benchmark_format=csv >"$out/imaging.csv" 2>/dev/null
photo=${FOLIVO_BENCH_PHOTO:-/tmp/folivo-bench-photo.jpg} # the one bench_imaging used (it makes it when unset)
djpeg -pnm -outfile "$out/photo.ppm" "$photo"
header "Imaging, a 4000 x 3000 JPEG at quality 90"
row "full decode" "$(ms "$out/imaging.csv" FullDecode)" \
    "djpeg" "$(best_of 5 djpeg -outfile /dev/null "$photo")"
row "thumbnail (1/8 decode and reduction)" "$(ms "$out/imaging.csv" Thumbnail)" \
    "djpeg -scale 1/8" "$(best_of 5 djpeg -scale 1/8 -outfile /dev/null "$photo")"
row "encode at quality 90" "$(ms "$out/imaging.csv" EncodeQuality90)" \
    "cjpeg -quality 90" "$(best_of 5 cjpeg -quality 90 -outfile /dev/null "$out/photo.ppm")"

# ---- output ----
echo
"$root/bench/output_bench.sh" "$build/tools/folivo-cli"

# ---- the data table window, album check and repair ----
"$build/bench/bench_table" --benchmark_format=csv >"$out/table.csv" 2>/dev/null
goal() { awk -v step="$1" -v ours="$2" -v aim="$3" 'BEGIN { printf "  %-44s %10.3f ms   goal under %g ms\n", step, ours, aim }'; }
header "Data table window on 100,000 records; album check and repair of 10,000 objects"
goal "window, first rows (record order)" "$(ms "$out/table.csv" TableWindowFirstRows/0/iterations:5)" 100
goal "window, first rows (PAGES index order)" "$(ms "$out/table.csv" TableWindowFirstRows/1/iterations:5)" 100
goal "window, scrolled to the end (index order)" "$(ms "$out/table.csv" TableWindowScrollToEnd/1/iterations:5)" 300
goal "folivo-cli album check" "$(ms "$out/table.csv" CliCheck10k/iterations:5/manual_time)" 2000
goal "folivo-cli album repair (sound album)" "$(ms "$out/table.csv" CliRepairSound10k/iterations:5/manual_time)" 2000
goal "folivo-cli album repair (index, counter, count, 100 copies lost)" "$(ms "$out/table.csv" CliRepairDamaged10k/iterations:5/manual_time)" 2000

echo
echo "Load at the end: $(cut -d' ' -f1-3 /proc/loadavg). The peers run as processes (start-up included)."

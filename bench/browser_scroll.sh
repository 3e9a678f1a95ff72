#!/usr/bin/env bash
# Times the photo browser's grid on a folder of 1,000 photos of 4000 x 3000
# at JPEG quality 90 (200 photos made by bench/make_photos.sh, each
# hard-linked five times under other names; nothing is committed) against a
# shell loop of djpeg -scale 1/8 over the same files, everything on one core:
#   first screen  listing the folder and painting the grid's first screenful
#                 in a 1280 x 800 window, against djpeg over the files shown
#   whole folder  the same, then the grid scrolled page by page to the end,
#                 every page painted, against djpeg over all 1,000
# and reports resident memory after the scroll and the thumbnail file's size.
#   bench/browser_scroll.sh [BUILD_DIR]
# BUILD_DIR (default build/bench) is configured with
# -DCMAKE_BUILD_TYPE=Release -DFOLIVO_BUILD_BENCHMARKS=ON and has bench_browser.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/bench}
bench=$build/bench/bench_browser
work=$root/build/bench-browser
folder=$work/folder
for tool in djpeg taskset python3 /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing $tool (libjpeg-turbo-progs, util-linux, python3, time)" >&2; exit 1; }
done
[ -x "$bench" ] || { echo "build bench_browser first: $bench" >&2; exit 1; }

"$root/bench/make_photos.sh" "$work/photos" 200
if [ "$(ls "$folder" 2>/dev/null | wc -l)" -lt 1000 ]; then
  rm -rf "$folder"; mkdir -p "$folder"
  for copy in a b c d e; do
    for f in "$work"/photos/*.jpg; do ln "$f" "$folder/$copy-$(basename "$f")"; done
  done
fi
mapfile -t files < <(ls "$folder" | LC_ALL=C sort -f | sed "s|^|$folder/|")

echo "load: $(uptime)"
taskset -c 0 "$bench" "$folder" --benchmark_format=json --benchmark_out="$work/bench.json" >/dev/null 2>&1
read -r first visible scrolls rss store < <(python3 - "$work/bench.json" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
first = [r for r in runs if r["name"].startswith("BM_ListAndFirstScreen") and r.get("run_type") == "iteration"]
scroll = [r for r in runs if r["name"].startswith("BM_ScrollAll") and r.get("run_type") == "iteration"]
# Processor time (the benchmark's thread): steadier than wall time on a shared machine.
print("%.3f" % (first[0]["cpu_time"] / 1000), int(first[0]["loaded"]),
      ",".join("%.2f" % (r["cpu_time"] / 1000) for r in scroll),
      "%.0f" % max(r["rss_MiB"] for r in scroll), "%.1f" % scroll[-1]["store_MiB"])
PY
)
djpeg_loop() { # files... -> processor time (user + system) of the whole loop
  /usr/bin/time -f "%U %S" -o "$work/time.log" taskset -c 0 \
    bash -c 'for f in "$@"; do djpeg -scale 1/8 -outfile /dev/null "$f"; done' _ "$@"
  awk '{ printf "%.3f", $1 + $2 }' "$work/time.log"
}
floors_first=() floors_all=()
for i in 1 2 3; do
  floors_first+=("$(djpeg_loop "${files[@]:0:$visible}")")
  floors_all+=("$(djpeg_loop "${files[@]}")")
done
echo "processor time, one core:"
echo "first screen: browser $first s for $visible thumbnails; djpeg -scale 1/8 over them: ${floors_first[*]} s"
echo "whole folder: browser ${scrolls//,/ } s; djpeg -scale 1/8 over all ${#files[@]}: ${floors_all[*]} s"
echo "resident memory after the scroll: $rss MiB; thumbnail file: $store MiB"
echo "load: $(uptime)"

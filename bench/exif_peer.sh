#!/usr/bin/env bash
# Times folivo-cli exif --fields against exiftool over the camera photos of
# tests/data/exif, each given every file ROUNDS times in one run, so that
# start-up counts once. Usage: bench/exif_peer.sh path/to/folivo-cli [ROUNDS]
set -euo pipefail
cli=${1:?usage: $0 path/to/folivo-cli [ROUNDS]}
rounds=${2:-50}
here=$(cd "$(dirname "$0")/.." && pwd)
mapfile -t photos < <(ls "$here"/tests/data/exif/*.jpg "$here"/tests/data/exif/*.tif)
args=()
for ((i = 0; i < rounds; i++)); do args+=("${photos[@]}"); done
echo "${#args[@]} file reads (${#photos[@]} photos x $rounds)"

seconds() { local start end; start=$(date +%s.%N); "$@" > /dev/null 2>&1 || true; end=$(date +%s.%N); echo "$end - $start" | bc; }

t=$(seconds "$cli" exif --fields "${args[@]}")
printf 'folivo-cli exif --fields: %.3f s, %.1f us per file\n' "$t" "$(echo "$t * 1000000 / ${#args[@]}" | bc -l)"
t=$(seconds exiftool -fast -n -IFD0:Make -IFD0:Model -IFD0:ModifyDate -ExifIFD:all "${args[@]}")
printf 'exiftool -fast -n:        %.3f s, %.1f us per file\n' "$t" "$(echo "$t * 1000000 / ${#args[@]}" | bc -l)"
t=$(seconds "$cli" exif --fields "${photos[0]}")
printf 'folivo-cli, one file:     %.3f s\n' "$t"
t=$(seconds exiftool -fast -n "${photos[0]}")
printf 'exiftool, one file:       %.3f s\n' "$t"

#!/usr/bin/env bash
# Makes COUNT photos of 4000 x 3000 at JPEG quality 90 in FOLDER from the
# photos of Debian's mate-backgrounds package (enlarged, then cropped at
# shifting places so that no two are alike), unless FOLDER holds them
# already. Nothing of it is committed.
#   bench/make_photos.sh FOLDER COUNT
set -euo pipefail
photos=$(realpath -m "$1")
count=$2
for tool in convert cjpeg apt-get dpkg-deb; do
  command -v "$tool" >/dev/null || { echo "missing $tool (imagemagick, libjpeg-turbo-progs)" >&2; exit 1; }
done
[ "$(ls "$photos" 2>/dev/null | wc -l)" -ge "$count" ] && exit 0
work=$(dirname "$photos")
mkdir -p "$work"
src=$work/src
if [ ! -d "$src" ]; then
  (cd "$work" && apt-get download mate-backgrounds >/dev/null && dpkg-deb -x mate-backgrounds_*.deb "$src")
fi
mkdir -p "$photos" "$work/base"
i=0
for f in "$src"/usr/share/backgrounds/mate/nature/{Wood,YellowFlower,TwoWings,LadyBird,Garden,Aqua,Storm}.jpg \
         "$src"/usr/share/backgrounds/mate/abstract/Elephants_5640x3172.jpg; do
  convert "$f" -resize 4400x3300^ -gravity center -extent 4400x3300 "$work/base/$i.ppm"
  i=$((i + 1))
done
for n in $(seq 0 $((count - 1))); do
  b=$((n % 8)); s=$((n / 8))
  convert "$work/base/$b.ppm" -crop 4000x3000+$((s * 15))+$((s * 11)) +repage ppm:- \
    | cjpeg -quality 90 > "$photos/photo$(printf %03d $n).jpg"
done
rm -rf "$work/base"

#!/usr/bin/env bash
# Walks through the photo browser as a first-time user, on a virtual desktop
# with a window manager (Xvfb + openbox through desktop-run), and checks the
# result in the album's table:
#   Quickstart from the welcome chooser, the Pictures folder picked in the
#   folder tree, a thumbnail clicked, a 3:2 crop dragged on the preview, the
#   photo turned clockwise, "Add" twice, "Close"; the page then shows both
#   photos, the second 10 mm further down and right. Then two photos and a
#   text file are dragged onto the page from a stand-in file manager
#   (tests/app/drag_source, when built): the photos cascade from the drop
#   point, the text file is named in the status line.
# Screenshots of every step go to the work folder (shots/).
#   scripts/browser-walkthrough.sh [BUILD_DIR]
# BUILD_DIR (default build/test) holds app/folivo and tools/folivo-cli. The
# photos are made once from Debian's mate-backgrounds (bench/make_photos.sh).
# The clicks are placed for the 1280 x 800 screen used here.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build/test}")
work=$root/build/walkthrough
desktop=${DESKTOP_RUN:-/work/shared/tools/desktop-run}
[ -x "$build/app/folivo" ] || { echo "build folivo first: $build/app/folivo" >&2; exit 1; }
[ -x "$build/tools/folivo-cli" ] || { echo "build folivo-cli first: $build/tools/folivo-cli" >&2; exit 1; }

mkdir -p "$work"
"$root/bench/make_photos.sh" "$work/photos" 8
# A short home folder, so the tree shows Pictures without scrolling sideways.
home=$(mktemp -d /tmp/folivo-walk.XXXXXX)
mkdir -p "$home/Pictures" "$home/bin" "$work/shots"
cp "$work"/photos/photo00[0-7].jpg "$home/Pictures/"
# A copy of the program of its own: Quickstart makes its album beside it.
cp -r "$build/app/folivo" "$build/app/help" "$home/bin/" 2>/dev/null || cp "$build/app/folivo" "$home/bin/"
rm -f "$work"/shots/*.png

line=$("$desktop" --hold --home "$home" -- "$home/bin/folivo")
eval "$(echo "$line" | sed -n 's/^DISPLAY=\(:[0-9]*\) PID=\([0-9]*\).*/display=\1 pid=\2/p')"
export DISPLAY=$display
trap 'kill $pid 2>/dev/null || true; sleep 1; rm -rf "$home"' EXIT

step=0
shot() { # name: a screenshot of the whole screen
  step=$((step + 1))
  import -window root "$work/shots/$(printf %02d "$step")-$1.png"
}
waitfor() { # window name, seconds
  for _ in $(seq $((${2:-20} * 10))); do
    xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "no window \"$1\"" >&2; shot "missing-window"; exit 1
}
click() { xdotool mousemove "$1" "$2" click 1; sleep "${3:-1}"; }

waitfor "Welcome to Folivo" 90
shot welcome
welcome=$(xdotool search --onlyvisible --name "^Welcome to Folivo\$" | head -1)
xdotool mousemove --window "$welcome" 40 80 click 1   # "Quickstart for first time users"
waitfor ImageView 60
sleep 2
shot quickstart

# The tree opens at ~/Pictures, its row in the middle of the tree; the rows
# may still move while the folders are read, so the name is typed as well
# (the tree jumps to the folder whose name starts with what is typed).
click 100 271 1
xdotool type --delay 80 Pictures; sleep 3
shot folder
click 65 540 3          # the second thumbnail
shot photo

click 1220 424 1        # the ratio list, then "3:2" (the eighth item)
xdotool key Home; for _ in 1 2 3 4 5 6 7; do xdotool key Down; done; xdotool key Return; sleep 1
xdotool mousemove 300 150 mousedown 1; sleep 0.2
xdotool mousemove 500 250; sleep 0.2; xdotool mousemove 800 300; sleep 0.2; xdotool mouseup 1; sleep 1
shot crop
click 1193 252 2        # turn clockwise
shot turned
click 1220 35 2         # Add
click 1220 35 2         # Add again
shot added
click 1220 63 3         # Close
shot page

# What the album holds: two photo records on page 1, cascaded by 10 mm.
album=$home/bin/QuickStart/QuickStart.fvb
"$build/tools/folivo-cli" album page "$album" 1 | tee "$work/page1.txt"
if awk -F'\t' '$2 == "photo" { n++; l[n] = $3 + 0; t[n] = $4 + 0; w[n] = $5 + 0; h[n] = $6 + 0 }
    END { exit !(n == 2 && l[1] == 10 && t[1] == 10 && l[2] == 20 && t[2] == 20 && w[1] == 80 && h[1] == 120) }' \
    "$work/page1.txt"; then
  echo "OK: two 80 x 120 mm photos (a turned 3:2 crop), at 10 and 20 mm"
else
  echo "FAILED: the page does not hold the two cascaded photos" >&2; exit 1
fi

# Two photos and a text file dragged from a stand-in file manager onto the
# page: the photos land from the drop point on, the text file is named in
# the status line.
if [ -x "$build/tests/app/drag_source" ]; then
  echo "a note, not a photo" > "$home/notes.txt"
  XDG_RUNTIME_DIR=$home/run "$build/tests/app/drag_source" "$home/Pictures/photo003.jpg" "$home/notes.txt" \
    "$home/Pictures/photo004.jpg" &
  source_pid=$!
  trap 'kill $source_pid $pid 2>/dev/null || true; sleep 1; rm -rf "$home"' EXIT
  waitfor "Drag source" 60
  xdotool search --onlyvisible --name "^Drag source\$" windowmove 1000 640; sleep 1
  xdotool mousemove 1100 690 mousedown 1; sleep 0.3
  for p in "1080 680" "1000 600" "800 450" "650 330" "600 300"; do xdotool mousemove $p; sleep 0.3; done
  xdotool mouseup 1
  for _ in $(seq 60); do
    "$build/tools/folivo-cli" album page "$album" 1 > "$work/page1-dropped.txt" 2>/dev/null || true
    [ "$(grep -c $'\tphoto\t' "$work/page1-dropped.txt")" -ge 4 ] && break
    sleep 0.5
  done
  sleep 1
  shot dropped
  cat "$work/page1-dropped.txt"
  if awk -F'\t' '$2 == "photo" { n++; l[n] = $3 + 0; t[n] = $4 + 0 }
      END { exit !(n == 4 && l[4] - l[3] == 10 && t[4] - t[3] == 10 && l[3] > 100) }' "$work/page1-dropped.txt"; then
    echo "OK: the two dropped photos cascade from the drop point"
  else
    echo "FAILED: the dropped photos are not on the page as expected" >&2; exit 1
  fi
fi
echo "screenshots: $work/shots"

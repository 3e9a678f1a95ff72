#!/usr/bin/env bash
# The sqlite3 command line on the album schema, for comparison with
# bench_dbase: 100,000 INSERT statements in one transaction into a table with
# an index on PAGE, CREATE INDEX on PAGE over 100,000 rows, and queries by
# PAGE. Prints milliseconds per step (best of three).
set -euo pipefail
n=${1:-100000}
dir=$(mktemp -d /tmp/folivo-bench-sqlite-XXXXXX)
trap 'rm -rf "$dir"' EXIT
schema="CREATE TABLE album(PK INTEGER, PAGE INTEGER, DATUM TEXT, KEYWORDS TEXT, LEFT REAL, TOP REAL, WIDTH REAL, HEIGHT REAL, OWIDTH REAL, OHEIGHT REAL, ZORDER INTEGER, IMAGE TEXT, THUMB TEXT);"
{
  echo "$schema"
  echo "CREATE INDEX pages ON album(PAGE);"
  echo "BEGIN;"
  awk -v n="$n" 'BEGIN { for (i = 0; i < n; i++) printf "INSERT INTO album VALUES(%d,%d,NULL,'"'"'Holiday'"'"',10.5,20.25,80,60,4000,3000,0,'"'"'00000042.jpg'"'"','"'"'00000043.bmp'"'"');\n", i + 1, i % 20 + 1 }'
  echo "COMMIT;"
} > "$dir/insert.sql"
{
  echo "$schema"
  echo "BEGIN;"
  awk -v n="$n" 'BEGIN { for (i = 0; i < n; i++) printf "INSERT INTO album VALUES(%d,%d,NULL,'"'"'Holiday'"'"',10.5,20.25,80,60,4000,3000,0,'"'"'00000042.jpg'"'"','"'"'00000043.bmp'"'"');\n", i + 1, i % 20 + 1 }'
  echo "COMMIT;"
} > "$dir/plain.sql"

ms() { date +%s%N; }
best() { # best of three runs of a command, in milliseconds
  local best=
  for _ in 1 2 3; do
    "$@" >/dev/null  # prepare
    local t0 t1
    t0=$(ms); "$@" run >/dev/null; t1=$(ms)
    local d=$(( (t1 - t0) / 1000000 ))
    if [ -z "$best" ] || [ "$d" -lt "$best" ]; then best=$d; fi
  done
  echo "$best"
}
insert_step() {
  if [ "${1:-}" = run ]; then sqlite3 "$dir/a.db" < "$dir/insert.sql"; else rm -f "$dir/a.db"; fi
}
create_index_step() {
  if [ "${1:-}" = run ]; then sqlite3 "$dir/b.db" "CREATE INDEX pages ON album(PAGE);"
  else rm -f "$dir/b.db"; sqlite3 "$dir/b.db" < "$dir/plain.sql"; fi
}
count_step() {
  if [ "${1:-}" = run ]; then sqlite3 "$dir/a.db" "SELECT count(*) FROM album WHERE PAGE=5;"; else :; fi
}
query_step() {
  if [ "${1:-}" = run ]; then
    sqlite3 "$dir/a.db" "SELECT PK FROM album WHERE PAGE=5;"
  else :; fi
}
empty_step() {
  if [ "${1:-}" = run ]; then sqlite3 "$dir/a.db" "SELECT 1;"; else :; fi
}
echo "sqlite3 $(sqlite3 --version | cut -d' ' -f1), $n rows"
echo "insert_with_index_ms	$(best insert_step)"
echo "create_index_ms	$(best create_index_step)"
echo "count_page5_ms	$(best count_step)"
echo "select_page5_ms	$(best query_step)"
echo "process_start_ms	$(best empty_step)"

#!/bin/sh
# The four-writer stress run of the table engine at length: the suite's
# SharedStress test with its rounds multiplied (default 50: 7,500 data set
# rounds per process and 2,000 per command-line worker).
#   tests/dbase/stress-long.sh [BUILD_DIR] [SCALE]
set -eu
build=${1:-build/dev}
scale=${2:-50}
report=$(mktemp)
trap 'rm -f "$report"' EXIT
start=$(date +%s)
FOLIVO_STRESS_SCALE=$scale "$build/tests/dbase/test_dbase" \
    --gtest_filter='SharedStress.*' --gtest_output="json:$report"
end=$(date +%s)
python3 - "$report" <<'PY'
import json, sys
t = json.load(open(sys.argv[1]))["testsuites"][0]["testsuite"][0]
print("records at the end:", t.get("records"), " packs:", t.get("packs"))
PY
echo "scale $scale: $((end - start)) s; load: $(cut -d' ' -f1-3 /proc/loadavg)"

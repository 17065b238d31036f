#!/usr/bin/env bash
# Runs test executables again and again to show they are deterministic: each executable N times in
# a row (the whole executable in one process, as a developer runs it), then a line per executable
# with its passes, failures and slowest run. Failing runs' output is kept in BUILD_DIR/repeat-logs/.
# Usage: scripts/repeat-tests.sh BUILD_DIR N EXECUTABLE_NAME...
#   e.g. scripts/repeat-tests.sh build/release 20 audio_PxInputTest cli_listen_command_test
set -uo pipefail
build_dir=${1:?usage: scripts/repeat-tests.sh BUILD_DIR N EXECUTABLE_NAME...}
runs=${2:?usage: scripts/repeat-tests.sh BUILD_DIR N EXECUTABLE_NAME...}
shift 2
logs=$build_dir/repeat-logs
mkdir -p "$logs"
status=0
for name in "$@"; do
  exe=$(find "$build_dir/tests" -type f -executable -name "$name" | head -1)
  if [[ -z $exe ]]; then
    echo "$name: not built" >&2
    status=1
    continue
  fi
  passed=0 failed=0 slowest=0
  for ((i = 1; i <= runs; i++)); do
    started=$(date +%s%N)
    if QT_QPA_PLATFORM=offscreen "$exe" >"$logs/$name.last" 2>&1; then
      passed=$((passed + 1))
    else
      failed=$((failed + 1))
      cp "$logs/$name.last" "$logs/$name.failed-$i"
    fi
    ms=$((($(date +%s%N) - started) / 1000000))
    ((ms > slowest)) && slowest=$ms
  done
  printf '%-44s %3d passed %3d failed  slowest %6d ms\n' "$name" "$passed" "$failed" "$slowest"
  ((failed == 0)) || status=1
done
exit $status

#!/usr/bin/env bash
# Checks that every #include points down the layer order: a source folder may include from the
# folders listed before it (and itself), never from those after it. The same holds for the topic
# folders inside audiolib/ and audio/. Prints each include that points up and exits 1 if any does.
# Usage: scripts/check-layers.sh [SOURCE_ROOT]
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"
violations=0

# check_order PREFIX FOLDER...: files under PREFIX/FOLDER_i may include "PREFIX/FOLDER_j/..." only
# for j <= i. PREFIX is empty for the top-level folders.
check_order() {
  local prefix=$1
  shift
  local -a folders=("$@")
  local i j
  for ((i = 0; i < ${#folders[@]}; i++)); do
    local dir=${prefix:+$prefix/}${folders[i]}
    [[ -d $dir ]] || { echo "check-layers: missing folder $dir" >&2; violations=$((violations + 1)); continue; }
    for ((j = i + 1; j < ${#folders[@]}; j++)); do
      local above=${prefix:+$prefix/}${folders[j]}/
      local hits
      hits=$(grep -rnF --include='*.h' --include='*.cpp' "#include \"$above" "$dir" || true)
      if [[ -n $hits ]]; then
        echo "$dir may not include from $above (it sits above):"
        echo "$hits" | sed 's/^/  /'
        violations=$((violations + $(echo "$hits" | wc -l)))
      fi
    done
  done
}

check_order "" platform audiolib runtime settings netstream dtmf audio playback app cli
check_order audiolib base dsp channels mixer net streams devices plugins api
check_order audio errors dsp inputs engine

if ((violations > 0)); then
  echo "check-layers: $violations include(s) point up the layer order" >&2
  exit 1
fi
echo "check-layers: every include points down the layer order"

#!/usr/bin/env bash
# The native engine's hazards beside the KiCad engine's on KiCad's demo
# boards, for the analyses both measure (1, 2, 10, 13, 14, 15, 22).
#   bench/native-vs-kicad.sh BUILD_DIR [BOARD.kicad_pcb ...]
# Each board is imported as a KiCad job and checked by the KiCad engine
# (engines/kicad/kvr, KiCad's own checker) with the comparison scheme
# (`native-findings --scheme`: ordinary fabrication limits on every layer and
# side); its Gerber X2 and Excellon files, as kicad-cli writes them, are
# imported as a job of fabrication data and checked by the native checks with
# the same scheme (`native-findings`). bench/compare-reports.py then pairs the
# hazards and lists every difference. OUT=DIR keeps both reports and the
# comparison of each board there.
set -euo pipefail
build="$(cd "${1:?usage: $0 BUILD_DIR [BOARD...]}" && pwd)"
shift
boards=("$@")
if [ ${#boards[@]} -eq 0 ]; then
  # Every demo board but vme-wren, whose check by the KiCad engine with this
  # scheme takes more than ten minutes (name it to include it).
  mapfile -t boards < <(find /usr/share/kicad/demos -name '*.kicad_pcb' ! -name 'vme-wren*' | sort)
fi
here="$(cd "$(dirname "$0")" && pwd)"
cli="$build/apps/quillmark-cli/quillmark-cli"
kicad_engine="$build/engines/kicad/kvr/common/linux64/bin/DrcDff.exe"
findings="$build/tests/peers/native-findings"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
export TMPDIR="$scratch"
out="${OUT:-}"
[ -z "$out" ] || mkdir -p "$out"
for board in "${boards[@]}"; do
  name="$(basename "$board" .kicad_pcb)"
  key="${name// /_}"
  dir="$scratch/$key-job" data="$scratch/$key-data"
  mkdir -p "$dir" "$data"
  cp "$board" "$dir/$key.kicad_pcb"
  [ -f "${board%.kicad_pcb}.kicad_pro" ] && cp "${board%.kicad_pcb}.kicad_pro" "$dir/$key.kicad_pro"
  if ! "$cli" job import "$dir/$key.kicad_pcb" --units mm >"$scratch/log" 2>&1; then
    echo "== $name: job import refused it: $(tail -1 "$scratch/log")"
    continue
  fi
  layers=$("$cli" job show "$dir/$key.kicad_pcb" | sed -n 's/^Conductive layers: //p')
  "$findings" --scheme "$layers" "$scratch/$key.dfm"
  t0=$(date +%s.%N)
  "$kicad_engine" -rcl -p "$dir/$key.kicad_pcb" -scheme "$scratch/$key.dfm" >"$scratch/log" 2>&1 || true
  t1=$(date +%s.%N)
  kicad-cli pcb export gerbers -o "$data/" "$dir/$key.kicad_pcb" >/dev/null 2>&1
  kicad-cli pcb export drill -o "$data/" --format excellon "$dir/$key.kicad_pcb" >/dev/null 2>&1
  find "$data" -maxdepth 1 -name '*.gbr' -delete
  rm -f "$data"/*.gbrjob "$data"/*.gta "$data"/*.gba
  if ! "$cli" job import "$data" --units mm >"$scratch/log" 2>&1; then
    echo "== $name: job import of its Gerbers refused them: $(tail -1 "$scratch/log")"
    continue
  fi
  "$findings" "$data/$key-data.fabjob" "$scratch/$key.dfm" "$scratch/$key-native.json"
  t2=$(date +%s.%N)
  awk -v n="$name" -v a="$t0" -v b="$t1" -v c="$t2" \
    'BEGIN {printf "== %s (KiCad engine %.1f s; export and native checks %.1f s)\n", n, b - a, c - b}'
  report="$dir/LogFiles/DrcDffReport.json"
  if [ ! -f "$report" ]; then
    echo "the KiCad engine wrote no report: $(tail -1 "$scratch/log")"
    continue
  fi
  args=()
  [ -z "$out" ] || args=(--json "$out/$key-comparison.json")
  "$here/compare-reports.py" "$report" "$scratch/$key-native.json" "${args[@]}"
  if [ -n "$out" ]; then cp "$report" "$out/$key-kicad.json" && cp "$scratch/$key-native.json" "$out/$key-native.json"; fi
done

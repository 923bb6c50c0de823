#!/usr/bin/env bash
# KLayout's width and space checks beside the native engine's on KiCad's demo
# boards: each board's Gerbers and drill files as kicad-cli writes them,
# imported as a job of fabrication data, then `klayout-vs-native` (tests/peers)
# on it with the same limits on every copper spacing rule and layer.
#   bench/klayout-demo-boards.sh BUILD_DIR [BOARD.kicad_pcb ...]
# LIMITS="SEVERE MODERATE WARNING MIN_WIDTH" in mm (default "0.1 0.15 0.2 0.15").
# Prints, per board, the places both found alike and every difference; the
# status is that of the last board that differed (0 when none did).
set -euo pipefail
build="$(cd "${1:?usage: $0 BUILD_DIR [BOARD...]}" && pwd)"
shift
boards=("$@")
if [ ${#boards[@]} -eq 0 ]; then
  mapfile -t boards < <(find /usr/share/kicad/demos -name '*.kicad_pcb' | sort)
fi
cli="$build/apps/quillmark-cli/quillmark-cli"
compare="$build/tests/peers/klayout-vs-native"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
export TMPDIR="$scratch"
read -r -a limits <<<"${LIMITS:-0.1 0.15 0.2 0.15}"
status=0
for board in "${boards[@]}"; do
  name="$(basename "$board" .kicad_pcb)"
  data="$scratch/$name"
  mkdir -p "$data"
  if ! kicad-cli pcb export gerbers -o "$data/" "$board" >/dev/null 2>&1 ||
    ! kicad-cli pcb export drill -o "$data/" --format excellon "$board" >/dev/null 2>&1; then
    echo "$name: kicad-cli could not write its fabrication data"
    continue
  fi
  # Only the layers a check reads: the user, fabrication and courtyard layers go.
  find "$data" -maxdepth 1 -name '*.gbr' -delete
  rm -f "$data"/*.gbrjob "$data"/*.gta "$data"/*.gba
  if ! "$cli" job import "$data" --units mm >"$scratch/import.txt" 2>&1; then
    echo "$name: job import refused it: $(tail -1 "$scratch/import.txt")"
    continue
  fi
  t0=$(date +%s.%N)
  rc=0
  "$compare" "$data/$name.fabjob" "${limits[@]}" || rc=$?
  t1=$(date +%s.%N)
  awk -v a="$t0" -v b="$t1" 'BEGIN {printf "  (%.1f s)\n", b - a}'
  [ $rc -le 1 ] || echo "$name: the comparison failed (status $rc)"
  [ $rc -eq 0 ] || status=$rc
  rm -rf "$data"
done
exit $status

#!/usr/bin/env bash
# The KiCad engine's time per board beside KiCad's own check time.
#   bench/kicad-engine-bench.sh BUILD_DIR [RUNS] [BOARD.kicad_pcb ...]
# Each board is copied into a job of its own (in a temporary folder) and
# checked RUNS times (default 5) with the system scheme "KiCad Checks" of the
# engine's installation tree; the engine's report gives the times of each
# run. Printed per board, medians in seconds: the whole engine run, the KiCad
# process (Python, pcbnew, loading and checking), KiCad's check alone, and the
# engine's overhead (everything outside the KiCad process: reading the job and
# the scheme, the rules file, the copy, the classification and the reports)
# with its share of the check time.
set -euo pipefail
build="$(cd "${1:?usage: $0 BUILD_DIR [RUNS] [BOARD...]}" && pwd)"
runs="${2:-5}"
shift $(( $# >= 2 ? 2 : 1 ))
boards=("$@")
if [ ${#boards[@]} -eq 0 ]; then
  boards=(/usr/share/kicad/demos/ecc83/ecc83-pp.kicad_pcb
          /usr/share/kicad/demos/pic_programmer/pic_programmer.kicad_pcb
          /usr/share/kicad/demos/kit-dev-coldfire-xilinx_5213/kit-dev-coldfire-xilinx_5213.kicad_pcb
          /usr/share/kicad/demos/video/video.kicad_pcb)
fi
cli="$build/apps/quillmark-cli/quillmark-cli"
kvr="$build/engines/kicad/kvr"
engine="$kvr/common/linux64/bin/DrcDff.exe"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

printf '%-34s %8s %8s %8s %9s %8s %7s\n' board tracks engine kicad check overhead share
for board in "${boards[@]}"; do
  name="$(basename "$board" .kicad_pcb)"
  read -r layers tracks < <(/usr/bin/python3 -c "
import sys, pcbnew
b = pcbnew.LoadBoard(sys.argv[1])
print(len(list(b.GetEnabledLayers().CuStack())), len(b.GetTracks()))" "$board" 2>/dev/null)
  spec=""
  for ((n = 1; n <= layers; n++)); do spec="${spec:+$spec,}S:L$n"; done
  dir="$scratch/$name"
  "$cli" job create "$dir" --units mm --layers "$spec" >/dev/null
  cp "$board" "$dir/"
  cp "$kvr/etc/config/korlan/KiCad Checks.dfm" "$dir/Config/DrcDffParameters.dat"
  : >"$scratch/times"
  for ((i = 0; i < runs; i++)); do
    "$engine" -rcl -p "$dir/$name.kicad_pcb" -scheme "$dir/Config/DrcDffParameters.dat" >/dev/null || true
    /usr/bin/python3 -c "
import json, sys
t = json.load(open(sys.argv[1]))['timing']
print(t['engineSeconds'], t['kicadSeconds'], t['kicadCheckSeconds'], t['engineSeconds'] - t['kicadSeconds'])" \
      "$dir/LogFiles/DrcDffReport.json" >>"$scratch/times"
  done
  /usr/bin/python3 - "$scratch/times" "$name" "$tracks" <<'PY'
import statistics, sys
rows = [list(map(float, l.split())) for l in open(sys.argv[1]) if l.strip()]
med = [statistics.median(c) for c in zip(*rows)]
print("%-34s %8s %8.3f %8.3f %8.3f %9.4f %6.1f%%" % (sys.argv[2], sys.argv[3], med[0], med[1], med[2], med[3],
                                                    100 * med[3] / med[2]))
PY
done

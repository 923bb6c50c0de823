#!/usr/bin/env bash
# The KiCad engine's whole run beside KiCad's own check of the untouched board.
#   bench/kicad-engine-bench.sh BUILD_DIR [RUNS] [BOARD.kicad_pcb ...]
# Each board is imported into a job of its own (in a temporary folder) and
# checked RUNS times (default 3) with the system scheme "KiCad Checks" of the
# engine's installation tree, alternating with `kicad-cli pcb drc` of a plain
# copy of the board (with its project and its own rules file, as it is in its
# folder). Both are timed on every core and on one core (taskset -c 0, or CORE; the
# engine with QM_KICAD_JOBS=1). Printed per board and mode, medians in
# seconds: kicad-cli, the engine, their ratio, how many checks KiCad ran for
# the engine (one per limit level that needs one, more where a rule was
# split to stay under KiCad's report limit) and how long they took, from the
# first start to the last end. MODES="all" or "one" runs one of the two
# modes only; ZONES=as-saved has the engine check the zones as saved;
# CORE=N pins the one-core runs to core N instead of 0.
set -euo pipefail
build="$(cd "${1:?usage: $0 BUILD_DIR [RUNS] [BOARD...]}" && pwd)"
runs="${2:-3}"
shift $(( $# >= 2 ? 2 : 1 ))
boards=("$@")
if [ ${#boards[@]} -eq 0 ]; then
  boards=(/usr/share/kicad/demos/video/video.kicad_pcb /usr/share/kicad/demos/vme-wren/vme-wren.kicad_pcb)
fi
cli="$build/apps/quillmark-cli/quillmark-cli"
kvr="$build/engines/kicad/kvr"
engine="$kvr/common/linux64/bin/DrcDff.exe"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
export TMPDIR="$scratch"

now() { date +%s.%N; }

printf '%-22s %-9s %9s %9s %7s %7s %9s %8s\n' board cores kicad-cli engine ratio checks "checks s" hazards
for board in "${boards[@]}"; do
  name="$(basename "$board" .kicad_pcb)"
  project="${board%.kicad_pcb}.kicad_pro" rules="${board%.kicad_pcb}.kicad_dru"
  dir="$scratch/job-$name" plain="$scratch/plain-$name"
  mkdir -p "$dir" "$plain"
  cp "$board" "$dir/" && cp "$board" "$plain/"
  [ -f "$project" ] && cp "$project" "$dir/" && cp "$project" "$plain/"
  [ -f "$rules" ] && cp "$rules" "$plain/"
  "$cli" job import "$dir/$name.kicad_pcb" --units mm >/dev/null
  mkdir -p "$dir/Config"
  cp "$kvr/etc/config/korlan/KiCad Checks.dfm" "$dir/Config/DrcDffParameters.dat"
  for mode in ${MODES:-all one}; do
    pin=()
    jobs=()
    [ "${ZONES:-}" = as-saved ] && jobs=(QM_KICAD_ZONES=as-saved)
    if [ "$mode" = one ]; then pin=(taskset -c "${CORE:-0}"); jobs+=(QM_KICAD_JOBS=1); fi
    : >"$scratch/times"
    for ((i = 0; i < runs; i++)); do
      t0=$(now)
      "${pin[@]}" kicad-cli pcb drc --format json --severity-all --units mm -o "$plain/report.json" \
        "$plain/$name.kicad_pcb" >/dev/null 2>&1 || true
      t1=$(now)
      env "${jobs[@]}" "${pin[@]}" "$engine" -rcl -p "$dir/$name.kicad_pcb" \
        -scheme "$dir/Config/DrcDffParameters.dat" >/dev/null 2>&1 || true
      t2=$(now)
      checks=$(/usr/bin/python3 -c "
import json, sys
r = json.load(open(sys.argv[1]))
print(r['timing']['kicadChecks'], r['timing']['kicadSeconds'], len(r.get('hazards', [])))" "$dir/LogFiles/DrcDffReport.json")
      echo "$t0 $t1 $t2 $checks" >>"$scratch/times"
    done
    /usr/bin/python3 - "$scratch/times" "$name" "$mode" <<'PY'
import statistics, sys
rows = [list(map(float, l.split())) for l in open(sys.argv[1]) if l.strip()]
kicad = statistics.median(r[1] - r[0] for r in rows)
engine = statistics.median(r[2] - r[1] for r in rows)
checks = statistics.median(r[4] for r in rows)
print("%-22s %-9s %9.2f %9.2f %7.2f %7d %9.2f %8d" % (sys.argv[2], sys.argv[3], kicad, engine, engine / kicad, rows[-1][3],
                                                  checks, rows[-1][5]))
PY
  done
done

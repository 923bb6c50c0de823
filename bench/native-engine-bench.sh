#!/usr/bin/env bash
# The native engine's whole run beside KiCad's own check, and its growth on
# synthetic boards.
#   bench/native-engine-bench.sh BUILD_DIR [RUNS] [BOARD.kicad_pcb ...]
#
# Boards: each board is imported into a KiCad job of its own (in a temporary
# folder) and checked RUNS times (default 3) by the native engine with all
# 24 analyses ticked, every layer selected and the default thresholds (a new
# scheme of `quillmark-cli new`), alternating with `kicad-cli pcb drc` of a
# plain copy of the board (with its project). The engine's time counts its
# export of the fabrication data (kicad-cli pcb export gerbers and drill).
# Printed per board, medians in seconds: kicad-cli, the engine, their ratio,
# the engine's peak memory (/usr/bin/time), its hazards and what it left
# unchecked.
#
# Growth (SYNTHETIC=1, the default; SYNTHETIC=0 leaves it out): the video
# demo's Gerbers and drill file, as kicad-cli writes them, copied 1, 10 and
# 100 times side by side (bench/synthetic-board.py) and imported as
# fabrication-data jobs; each checked RUNS times as above. Printed per size:
# the Gerber and drill bytes, the features' count of the copies, the median
# wall time and its ratio to the 1x board, the peak memory and its ratio to
# the bytes. COPIES="1 10 100" sets the sizes.
#
# The engine's own timing of its steps (its report's "timing", where the
# engine writes one) is printed after each board, to show where the time goes.
# QM_NATIVE_ENGINE names the engine program when it is not the build's;
# BOARDS=0 leaves the boards out.
set -euo pipefail
build="$(cd "${1:?usage: $0 BUILD_DIR [RUNS] [BOARD...]}" && pwd)"
runs="${2:-3}"
shift $(( $# >= 2 ? 2 : 1 ))
boards=("$@")
if [ ${#boards[@]} -eq 0 ]; then
  boards=(/usr/share/kicad/demos/video/video.kicad_pcb /usr/share/kicad/demos/vme-wren/vme-wren.kicad_pcb)
fi
here="$(cd "$(dirname "$0")" && pwd)"
cli="$build/apps/quillmark-cli/quillmark-cli"
engine="${QM_NATIVE_ENGINE:-$build/engines/native/nvr/common/linux64/bin/DrcDff.exe}"
[ -x "$engine" ] || { echo "native-engine-bench: no engine at $engine (build it, or set QM_NATIVE_ENGINE)" >&2; exit 2; }
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
export TMPDIR="$scratch"

now() { date +%s.%N; }

# The scheme of a job: all analyses, every layer, the default thresholds.
scheme_for() {  # JOBPATH SCHEME
  local layers
  layers=$("$cli" job show "$1" | sed -n 's/^Conductive layers: //p')
  "$cli" new --layers "$layers" --units mm --analyses all --select all -o "$2"
}

# One engine run under /usr/bin/time: wall seconds and peak kB into $scratch/one.
engine_run() {  # JOBPATH SCHEME
  local t0 t1
  t0=$(now)
  /usr/bin/time -f '%M' -o "$scratch/rss" "$engine" -rcl -p "$1" -scheme "$2" >"$scratch/engine.out" 2>&1 || true
  t1=$(now)
  echo "$t0 $t1 $(tail -1 "$scratch/rss")" >"$scratch/one"
}

# The report's figures: hazards, analyses not checked, and its timing.
summary() {  # REPORT
  /usr/bin/python3 - "$1" <<'PY'
import json, sys
try:
    r = json.load(open(sys.argv[1]))
except Exception as e:
    print("no report (%s)" % e)
    sys.exit(0)
print("hazards %s, status %s, not checked: %s" % (r.get("hazardCount"), r.get("status"),
      ", ".join(str(n.get("analysis")) + (" " + "/".join(n["rules"]) if n.get("rules") else "") for n in r.get("notChecked", [])) or "none"))
if r.get("reason"):
    print("reason: " + r["reason"])
t = r.get("timing")
if t:
    print("timing: " + json.dumps(t))
PY
}

[ "${BOARDS:-1}" = 1 ] || boards=()
[ ${#boards[@]} -eq 0 ] || {
  echo "== boards: native engine (all 24 analyses, default thresholds) beside kicad-cli pcb drc"
  printf '%-14s %9s %9s %7s %10s\n' board kicad-cli engine ratio peak-MB
}
for board in "${boards[@]}"; do
  name="$(basename "$board" .kicad_pcb)"
  project="${board%.kicad_pcb}.kicad_pro"
  dir="$scratch/job-$name" plain="$scratch/plain-$name"
  mkdir -p "$dir" "$plain"
  cp "$board" "$dir/" && cp "$board" "$plain/"
  [ -f "$project" ] && cp "$project" "$dir/" && cp "$project" "$plain/"
  "$cli" job import "$dir/$name.kicad_pcb" --units mm >/dev/null
  scheme_for "$dir/$name.kicad_pcb" "$scratch/$name.dfm"
  : >"$scratch/times"
  for ((i = 0; i < runs; i++)); do
    t0=$(now)
    kicad-cli pcb drc --format json --severity-all --units mm -o "$plain/report.json" \
      "$plain/$name.kicad_pcb" >/dev/null 2>&1 || true
    t1=$(now)
    engine_run "$dir/$name.kicad_pcb" "$scratch/$name.dfm"
    echo "$t0 $t1 $(cat "$scratch/one")" >>"$scratch/times"
  done
  /usr/bin/python3 - "$scratch/times" "$name" <<'PY'
import statistics, sys
rows = [list(map(float, l.split())) for l in open(sys.argv[1]) if l.strip()]
kicad = statistics.median(r[1] - r[0] for r in rows)
engine = statistics.median(r[3] - r[2] for r in rows)
peak = max(r[4] for r in rows) / 1024
print("%-14s %9.2f %9.2f %7.2f %10.0f" % (sys.argv[2], kicad, engine, engine / kicad, peak))
PY
  summary "$dir/LogFiles/DrcDffReport.json" | sed 's/^/    /'
done

[ "${SYNTHETIC:-1}" = 1 ] || exit 0
echo "== growth: the video demo's fabrication data copied n times"
video=/usr/share/kicad/demos/video/video.kicad_pcb
mkdir -p "$scratch/video-data"
kicad-cli pcb export gerbers -o "$scratch/video-data/" "$video" >/dev/null 2>&1
kicad-cli pcb export drill -o "$scratch/video-data/" --format excellon "$video" >/dev/null 2>&1
printf '%6s %12s %10s %9s %8s %10s %10s\n' copies bytes objects wall x-1x peak-MB x-bytes
base=""
for n in ${COPIES:-1 10 100}; do
  data="$scratch/syn$n"
  "$here/synthetic-board.py" "$scratch/video-data" "$n" "$data" >/dev/null
  "$cli" job import "$data" --units mm >/dev/null
  job="$data/syn$n.fabjob"
  scheme_for "$job" "$scratch/syn$n.dfm"
  bytes=$(find "$data" -maxdepth 1 -type f \( -name '*.g*' -o -name '*.drl' \) ! -name '*.fabjob' -printf '%s\n' | awk '{s+=$1} END {print s}')
  objects=$(cat "$data"/*.g* "$data"/*.drl 2>/dev/null | grep -c 'D0[13]\*$\|^X[-0-9.]*Y[-0-9.]*$' || true)
  : >"$scratch/times"
  for ((i = 0; i < runs; i++)); do
    engine_run "$job" "$scratch/syn$n.dfm"
    cat "$scratch/one" >>"$scratch/times"
  done
  line=$(/usr/bin/python3 - "$scratch/times" <<'PY'
import statistics, sys
rows = [list(map(float, l.split())) for l in open(sys.argv[1]) if l.strip()]
print("%.3f %.0f" % (statistics.median(r[1] - r[0] for r in rows), max(r[2] for r in rows)))
PY
)
  wall=${line% *} peak=${line#* }
  [ -n "$base" ] || base=$wall
  awk -v n="$n" -v b="$bytes" -v o="$objects" -v w="$wall" -v base="$base" -v p="$peak" \
    'BEGIN {printf "%6d %12d %10d %9.2f %8.1f %10.0f %10.2f\n", n, b, o, w, w / base, p / 1024, p * 1024 / b}'
  summary "$data/LogFiles/DrcDffReport.json" | sed 's/^/    /'
  rm -rf "$data"
done

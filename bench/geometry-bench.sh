#!/usr/bin/env bash
# GEOS against Boost.Geometry on the Gerbers KiCad 9 writes for demo boards
# (written here with kicad-cli into a scratch folder, never kept): the union
# of every object of a layer and the pairs of features closer than 0.25 mm,
# per layer and library (bench/geometry-compare.cpp).
# Usage: bench/geometry-bench.sh [BUILD, default build-rel] [BOARD.kicad_pcb...]
#        (default: the video and vme-wren demos; copper and mask layers)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-rel}"
shift || true
boards=("$@")
if [ ${#boards[@]} -eq 0 ]; then
    boards=(/usr/share/kicad/demos/video/video.kicad_pcb /usr/share/kicad/demos/vme-wren/vme-wren.kicad_pcb)
fi
if [ ! -x "$build/bench/bench_geometry_compare" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$build" -j"${QM_JOBS:-4}" --target bench_geometry_compare
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
layers="F.Cu,In1.Cu,B.Cu,F.Mask"
for board in "${boards[@]}"; do
    out="$work/$(basename "$board" .kicad_pcb)"
    mkdir -p "$out"
    kicad-cli pcb export gerbers -o "$out" -l "$layers" "$board" >/dev/null
    files=()
    for f in "$out"/*; do
        case "$f" in *.gbrjob) ;; *) files+=("$f") ;; esac
    done
    "$build/bench/bench_geometry_compare" "${files[@]}"
done

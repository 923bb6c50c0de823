#!/usr/bin/env bash
# Every KiCad demo board: its Gerbers written by kicad-cli, each layer drawn
# by quillmark and by gerbv at 1,000 dpi on the same window, and the share of
# pixels that differ beyond edge rounding printed per layer (the test
# GerberDemoBoards takes one small board; this takes all of them).
# Known differences, gerbv's: the custom_pads_test board's F.Cu, F.Mask and
# F.Paste hold macros whose long outlines KiCad breaks across lines in the
# middle of numbers, which gerbv 2.9.6 misreads (and F.Cu and F.Mask
# differently from run to run); tests/fabdata/data/gerber/macro_line_breaks.gbr
# is the smallest case. Every other layer differs in at most 0.001 %.
# Usage: bench/gerber-vs-gerbv.sh [BUILD, default build-release]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-release}"
if [ ! -x "$build/tests/fabdata/fabdata_GerberDemoBoardsTest" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$build" -j"${QM_JOBS:-4}" --target fabdata_GerberDemoBoardsTest
fi
QM_SOURCE_DIR="$root" QM_GERBER_BOARDS=all "$build/tests/fabdata/fabdata_GerberDemoBoardsTest"

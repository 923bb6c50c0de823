#!/usr/bin/env bash
# The KiCad engine beside KiCad's own checker on every board of KiCad's
# demos: the reference test (tests/kicad/KicadReferenceTest.cpp, KiCad run
# separately at each limit) for each board, which CI leaves out for its time.
#   bench/kicad-reference-every-board.sh BUILD_DIR [PARALLEL [BOARDS]]
# Runs up to PARALLEL boards at once (default 3; each runs several KiCad
# checks of its own; BOARDS is a pattern of the test's board names, such as
# 'video:vme_wren', default every board). Prints one line per board: the
# seconds it took, how many hazards KiCad found at the three limits, and
# whether the engine's equal them; each board's test output is left in
# $TMPDIR/kicad-reference-BOARD.log.
set -euo pipefail
build="$(cd "${1:?usage: $0 BUILD_DIR [PARALLEL [BOARDS]]}" && pwd)"
parallel="${2:-3}"
boards="${3:-*}"
test="$build/tests/kicad/kicad_KicadReferenceTest"
logs="${TMPDIR:-/tmp}"
suite='DISABLED_EveryDemoBoard/KicadReferenceEveryBoard.EngineHazardsEqualKicadsRunsAtEachLimit'
"$test" --gtest_also_run_disabled_tests --gtest_list_tests --gtest_filter="$suite/${boards//:/:$suite/}" |
  sed -n 's/^  [^ /]*\/\([^ ]*\).*/\1/p' |
  xargs -P "$parallel" -I{} sh -c '
    start=$(date +%s)
    if "$0" --gtest_also_run_disabled_tests --gtest_filter="$1/{}" >"$2/kicad-reference-{}.log" 2>&1; then
      what=equal
    else
      what="differs (see $2/kicad-reference-{}.log)"
    fi
    hazards=$(sed -n "s/^\[ hazards  \] //p" "$2/kicad-reference-{}.log")
    printf "%-32s %-8s %-8s %s\n" "{}" "$(( $(date +%s) - start )) s" "${hazards:-?}" "$what"' "$test" "$suite" "$logs"

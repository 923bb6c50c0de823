# Runs KiCad's design-rule checker on one board for DrcDff.exe.
#
#   python3 kicad_drc.py BOARD REPORT SUMMARY
#
# BOARD is the engine's private copy of the board, with its custom rules file
# beside it; REPORT receives KiCad's text report in millimetres; SUMMARY a
# small JSON object: KiCad's version, the board's conductive layers top to
# bottom and the seconds each step took. On failure the reason goes to
# standard error and the exit status says which step failed:
#   3 pcbnew cannot be imported, 4 the board cannot be loaded,
#   5 the check did not complete, 6 a KiCad other than 6, whose checker and
#   report this engine does not know.
import json
import sys
import time


def fail(status, reason):
    sys.stderr.write(reason.rstrip() + "\n")
    sys.exit(status)


def main(argv):
    if len(argv) != 4:
        fail(2, "usage: kicad_drc.py BOARD REPORT SUMMARY")
    board_path, report_path, summary_path = argv[1:]
    try:
        import pcbnew
    except Exception as e:  # ImportError, or a broken installation
        fail(3, "KiCad's Python module pcbnew cannot be loaded (%s): install KiCad 6 (Debian package kicad)." % e)

    version = pcbnew.Version()
    if version.split(".")[0] != "6":
        fail(6, "KiCad %s is not supported: this engine drives KiCad 6's design-rule checker." % version)

    start = time.monotonic()
    try:
        board = pcbnew.LoadBoard(board_path)
    except Exception as e:
        fail(4, "KiCad cannot load the board: %s" % e)
    if board is None:
        fail(4, "KiCad cannot load the board.")
    loaded = time.monotonic()

    copper = []
    for layer_id in board.GetEnabledLayers().CuStack():
        copper.append({"id": int(layer_id), "name": pcbnew.LayerName(layer_id) if hasattr(pcbnew, "LayerName")
                       else board.GetStandardLayerName(layer_id), "userName": board.GetLayerName(layer_id)})

    try:
        ok = pcbnew.WriteDRCReport(board, report_path, pcbnew.EDA_UNITS_MILLIMETRES, False)
    except Exception as e:
        fail(5, "KiCad's design-rule check failed: %s" % e)
    if not ok:
        fail(5, "KiCad's design-rule check did not write its report.")
    checked = time.monotonic()

    summary = {
        "kicadVersion": version,
        "copperLayers": copper,
        "loadSeconds": loaded - start,
        "checkSeconds": checked - loaded,
    }
    with open(summary_path, "w", encoding="utf-8") as out:
        json.dump(summary, out)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

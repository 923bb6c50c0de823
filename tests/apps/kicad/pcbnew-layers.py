#!/usr/bin/python3
# Prints, for each board given, one JSON line with the layer stack KiCad
# itself reports: the copper layers top to bottom (layer number, name as
# KiCad shows it, type) and the other enabled layers in KiCad's order, or
# {"path": ..., "error": ...} when KiCad cannot open the board.
# Exit 3 when pcbnew cannot be imported.
import json
import sys

try:
    import pcbnew
except ImportError as e:
    print("pcbnew cannot be imported: %s" % e, file=sys.stderr)
    sys.exit(3)

TYPES = {pcbnew.LT_SIGNAL: "signal", pcbnew.LT_POWER: "power", pcbnew.LT_MIXED: "mixed",
         pcbnew.LT_JUMPER: "jumper"}

for path in sys.argv[1:]:
    board, error = None, "not loaded"
    try:
        board = pcbnew.LoadBoard(path)
    except Exception as e:  # KiCad raises its own IO_ERROR types
        error = str(e)
    if board is None:
        print(json.dumps({"path": path, "error": error}), flush=True)
        continue
    enabled = board.GetEnabledLayers()
    copper = [{"id": int(l), "name": board.GetLayerName(l), "type": TYPES.get(board.GetLayerType(l), "other")}
              for l in enabled.CuStack()]
    other = [{"id": int(l), "name": board.GetLayerName(l)}
             for l in enabled.Seq() if not pcbnew.IsCopperLayer(l)]
    print(json.dumps({"path": path, "copper": copper, "other": other}), flush=True)

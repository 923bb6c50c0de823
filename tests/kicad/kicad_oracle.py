# KiCad's DRC run directly, as the engine tests' reference: checks a copy of
# BOARD with the custom rules RULES and prints, as JSON, the measured values
# (mm) of the violations each rule raised.
#   python3 kicad_oracle.py BOARD RULES FOLDER
import json
import os
import re
import shutil
import sys

import pcbnew

board, rules, folder = sys.argv[1:]
name = os.path.splitext(os.path.basename(board))[0]
copy = os.path.join(folder, name + ".kicad_pcb")
shutil.copyfile(board, copy)
shutil.copyfile(rules, os.path.join(folder, name + ".kicad_dru"))
report = os.path.join(folder, "oracle-report.txt")
if not pcbnew.WriteDRCReport(pcbnew.LoadBoard(copy), report, pcbnew.EDA_UNITS_MILLIMETRES, False):
    sys.exit("no report")
values = {}
actual = None
with open(report, encoding="utf-8") as f:
    for line in f:
        m = re.search(r"; actual ([-0-9.]+) mm\)$", line.rstrip())
        if line.startswith("["):
            actual = float(m.group(1)) if m else None
        m = re.match(r"\s+Rule: ([^;]+);", line)
        if m and actual is not None:
            values.setdefault(m.group(1), []).append(actual)
print(json.dumps(values))

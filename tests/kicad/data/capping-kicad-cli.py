#!/usr/bin/python3
# A kicad-cli that cuts short, at KiCad's limit for clearances, every check
# that holds more than one scheme rule's layers, and else reports one
# clearance violation of each rule; each check's rules go to a line of
# $QM_TEST_CHECKS. For the KiCad engine's test of how it splits such checks.
import json
import os
import re
import sys

if sys.argv[1] == "version":
    print("9.0.8")
    sys.exit(0)
report, board = sys.argv[sys.argv.index("-o") + 1], sys.argv[-1]
with open(os.path.splitext(board)[0] + ".kicad_dru", encoding="utf-8") as f:
    rules = re.findall(r'\(rule "(QM_(?!BOARD_)[A-Z_]+_L[0-9]+)"', f.read())
with open(os.environ["QM_TEST_CHECKS"], "a", encoding="utf-8") as log:
    log.write(" ".join(sorted(rules)) + "\n")


def violation(rule, n):
    def item(end):
        return {"description": "Track [N%d] on F.Cu, length 1.0000 mm" % n, "uuid": "%s-%d-%s" % (rule, n, end),
                "pos": {"x": 100, "y": 100}}
    return {"type": "clearance", "severity": "error", "items": [item("a"), item("b")],
            "description": "Clearance violation (rule '%s' clearance 0.1000 mm; actual 0.0100 mm)" % rule}


capped = len({re.sub("_L[0-9]+$", "", r) for r in rules}) > 1
found = [violation(rules[0], n) for n in range(499)] if capped else [violation(r, 0) for r in rules]
with open(report, "w", encoding="utf-8") as f:
    json.dump({"coordinate_units": "mm", "kicad_version": "9.0.8", "violations": found}, f)

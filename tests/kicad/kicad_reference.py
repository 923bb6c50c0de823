# KiCad's own checker as the reference for the KiCad engine's severities:
# checks private copies of BOARD once per limit, each with its own custom
# rules file (every rule at its Severe, Moderate or Warning value), with every
# violation of each track, and grades each reported pair of items by the
# strictest run that reports it.
#   /usr/bin/python3 kicad_reference.py [--as-saved] BOARD FOLDER SEVERE.dru MODERATE.dru WARNING.dru
# Zones are refilled first, as KiCad's Design Rules Checker dialog does by
# default, with the board's own rules; --as-saved checks them as saved.
# The three rules files name the same rules; violations of the board's own
# rules and settings are left out. Prints JSON:
#   {"kicadVersion": ..., "counts": {RULE: {"severe": n, "moderate": n,
#    "warning": n}}, "capped": ["warning run: 199 clearance", ...]}
# "capped" lists each run and violation type that reached KiCad's limit of
# violations of one type per check, where the counts are not complete.
import collections
import json
import os
import re
import shutil
import subprocess
import sys

# KiCad stops reporting a type after 199 violations in one check, a
# clearance after 499.
REPORT_LIMIT = 199
LIMITS = {"clearance": 499}
STEPS = ("severe", "moderate", "warning")

args = sys.argv[1:]
as_saved = args[0] == "--as-saved"
if as_saved:
    args = args[1:]
board, folder = args[0:2]
rules_files = args[2:5]
name = os.path.splitext(os.path.basename(board))[0]
project = os.path.splitext(board)[0] + ".kicad_pro"
with open(rules_files[0], encoding="utf-8") as f:
    text = f.read()
    own_rules = set(re.findall(r'\(rule "([^"]+)"', text))
    # KiCad 9 names "board setup constraints" for a via whose hole breaks a
    # custom hole_size rule: such a violation is the board-wide hole rule's.
    hole_rule = re.search(r'\(rule "([^"]+)"[^\n]*\(constraint hole_size', text)

# The rule a violation names: "(rule 'qm_x' min 0.1 mm; ...)", or for
# silkscreen overlaps "(qm_x clearance 0.1 mm; ...)".
RULE = re.compile(r"\((?:rule ')?([A-Za-z0-9_]+)'?\s")


def private_copy(step, rules):
    """A folder of its own with the board, its project and the rules."""
    where = os.path.join(folder, step)
    os.makedirs(where, exist_ok=True)
    copy = os.path.join(where, name + ".kicad_pcb")
    shutil.copyfile(board, copy)
    shutil.copyfile(rules, os.path.join(where, name + ".kicad_dru"))
    # Nothing the board's project ignores or excludes may hide a violation.
    settings = {}
    if os.path.exists(project):
        with open(project, encoding="utf-8") as f:
            settings = json.load(f)
    design = settings.setdefault("board", {}).setdefault("design_settings", {})
    severities = design.setdefault("rule_severities", {})
    for code in list(severities) + ["clearance", "track_width", "hole_clearance", "hole_to_hole",
                                    "annular_width", "drill_out_of_range", "silk_overlap",
                                    "silk_over_copper", "silk_edge_clearance"]:
        severities[code] = "error"
    design["drc_exclusions"] = []
    with open(os.path.join(where, name + ".kicad_pro"), "w", encoding="utf-8") as f:
        json.dump(settings, f, indent=2)
    return copy, os.path.join(where, "report.json")


if not as_saved:
    import pcbnew

    where = os.path.join(folder, "refilled")
    os.makedirs(where, exist_ok=True)
    refilled = os.path.join(where, name + ".kicad_pcb")
    shutil.copyfile(board, refilled)
    if os.path.exists(project):
        shutil.copyfile(project, os.path.join(where, name + ".kicad_pro"))
    loaded = pcbnew.LoadBoard(refilled)
    pcbnew.ZONE_FILLER(loaded).Fill(loaded.Zones())
    if not loaded.Save(refilled):
        sys.exit("the refilled board cannot be saved: " + refilled)
    board = refilled

runs = []
for step, rules in zip(STEPS, rules_files):
    copy, report = private_copy(step, rules)
    cmd = ["kicad-cli", "pcb", "drc", "--format", "json", "--severity-all", "--units", "mm",
           "--all-track-errors", "-o", report, copy]
    runs.append((step, report, subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)))

# The violation types that carry this reference's rules.
TYPES = {"clearance", "track_width", "hole_clearance", "hole_to_hole", "annular_width",
         "drill_out_of_range", "silk_overlap", "silk_over_copper", "silk_edge_clearance"}

capped = []
seen = []  # per run: Counter of (rule, type, items) -> times reported
version = None
for step, report, proc in runs:
    _, err = proc.communicate()
    if proc.returncode != 0 or not os.path.exists(report):
        sys.exit("kicad-cli failed on the %s run (status %d): %s" % (step, proc.returncode, err.decode()))
    with open(report, encoding="utf-8") as f:
        r = json.load(f)
    version = r.get("kicad_version")
    count = collections.Counter()
    ours = set()
    for v in r["violations"]:
        m = RULE.search(v["description"])
        rule = m.group(1) if m else None
        if v["type"] == "drill_out_of_range" and "(board setup constraints" in v["description"] and hole_rule:
            rule = hole_rule.group(1)
        if rule not in own_rules:
            continue
        ours.add(v["type"])
        count[(rule, v["type"], tuple(sorted(i["uuid"] for i in v["items"])))] += 1
    types = collections.Counter(v["type"] for v in r["violations"])
    capped += ["%s run: %d %s" % (step, n, t) for t, n in sorted(types.items())
               if n >= LIMITS.get(t, REPORT_LIMIT) and t in TYPES | ours]
    # Each report is one hazard, as in the engine's reports: KiCad may report
    # one pair more than once, e.g. a silkscreen line across the outline is
    # both clipped by the edge and a silkscreen overlap.
    seen.append(count)

# A pair reported n times at the Severe limit is n severe hazards; what the
# Moderate run reports beyond them is moderate, the Warning run's rest warnings.
counts = {}
for key in set().union(*seen):
    s, m, w = (c[key] for c in seen)
    graded = (s, max(m - s, 0), max(w - max(s, m), 0))
    rule = counts.setdefault(key[0], dict.fromkeys(STEPS, 0))
    for step, n in zip(STEPS, graded):
        rule[step] += n
print(json.dumps({"kicadVersion": version, "counts": counts, "capped": capped}))

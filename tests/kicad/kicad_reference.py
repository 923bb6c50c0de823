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
# A run that reaches KiCad's limit of violations of one type per check is
# run again for that type one scheme rule (on all its layers) at a time. "capped" lists each run and
# violation type that still reached the limit, where the counts are not
# complete.
import collections
import concurrent.futures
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
    # It does the same for a track narrower than a custom track_width rule:
    # such a violation is the width rule's of the track's layer when its
    # width breaks that rule (by more than KiCad's 0.5 um tolerance).
    width_rules = {m.group(2): (m.group(1), float(m.group(3)), float(m.group(4))) for m in re.finditer(
        r'\(rule "([^"]+)" \(layer "([^"]+)"\)[^\n]*\(constraint track_width \(min ([-0-9.]+)mm\) \(max ([-0-9.]+)mm\)',
        text)}

# The rule a violation names: "(rule 'qm_x' min 0.1 mm; ...)", or for
# silkscreen overlaps "(qm_x clearance 0.1 mm; ...)".
RULE = re.compile(r"\((?:rule ')?([A-Za-z0-9_]+)'?\s")


def private_copy(step, rules):
    """A folder of its own with the board, its project and the rules (text)."""
    where = os.path.join(folder, step)
    os.makedirs(where, exist_ok=True)
    copy = os.path.join(where, name + ".kicad_pcb")
    shutil.copyfile(board, copy)
    with open(os.path.join(where, name + ".kicad_dru"), "w", encoding="utf-8") as f:
        f.write(rules)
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


import pcbnew

# The copper layers by the names KiCad shows in its report, to their own.
loaded = pcbnew.LoadBoard(board)
shown = {loaded.GetLayerName(l): pcbnew.BOARD.GetStandardLayerName(l) for l in loaded.GetEnabledLayers().CuStack()}
TRACK_LAYER = re.compile(r"^Track .* on (.+), length ")
ACTUAL = re.compile(r"actual ([-0-9.]+) mm")


def width_rule(v):
    """The width rule a track width violation KiCad names after its board setup breaks, or None."""
    m, a = TRACK_LAYER.match(v["items"][0]["description"]) if v["items"] else None, ACTUAL.search(v["description"])
    rule = width_rules.get(shown.get(m.group(1), m.group(1))) if m else None
    if not rule or not a:
        return None
    actual = float(a.group(1))
    return rule[0] if actual < rule[1] - 0.0005 or actual > rule[2] + 0.0005 else None


if not as_saved:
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

def check(step, rules):
    """KiCad's check of a private copy with `rules`: the report, or the exit on a failure."""
    copy, report = private_copy(step, rules)
    cmd = ["kicad-cli", "pcb", "drc", "--format", "json", "--severity-all", "--units", "mm",
           "--all-track-errors", "-o", report, copy]
    proc = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if proc.returncode != 0 or not os.path.exists(report):
        sys.exit("kicad-cli failed on the %s run (status %d): %s" % (step, proc.returncode, proc.stderr.decode()))
    with open(report, encoding="utf-8") as f:
        return json.load(f)


# The violation types that carry this reference's rules, by constraint.
RAISES = {"clearance": {"clearance"}, "track_width": {"track_width"}, "hole_clearance": {"hole_clearance"},
          "hole_to_hole": {"hole_to_hole"}, "annular_width": {"annular_width"},
          "hole_size": {"drill_out_of_range"},
          "silk_clearance": {"silk_overlap", "silk_over_copper", "silk_edge_clearance"}}
TYPES = set().union(*RAISES.values())


def ours(report):
    """(rule, type, items) of each violation of this reference's rules, and the count of each type."""
    found = []
    for v in report["violations"]:
        m = RULE.search(v["description"])
        rule = m.group(1) if m else None
        if v["type"] == "drill_out_of_range" and "(board setup constraints" in v["description"] and hole_rule:
            rule = hole_rule.group(1)
        if v["type"] == "track_width" and "(board setup constraints" in v["description"]:
            rule = width_rule(v)
        if rule in own_rules:
            found.append((rule, v["type"], tuple(sorted(i["uuid"] for i in v["items"]))))
    return found, collections.Counter(v["type"] for v in report["violations"])


def reached(types, kinds):
    return [t for t, n in sorted(types.items()) if n >= LIMITS.get(t, REPORT_LIMIT) and t in kinds]


texts = []
for path in rules_files:
    with open(path, encoding="utf-8") as f:
        texts.append(f.read())
pool = concurrent.futures.ThreadPoolExecutor(max_workers=max(3, min(8, os.cpu_count() or 1)))
reports = list(pool.map(check, STEPS, texts))
version = reports[0].get("kicad_version")

capped = []
seen = []  # per run: Counter of (rule, type, items) -> times reported
for step, text, report in zip(STEPS, texts, reports):
    found, types = ours(report)
    count = collections.Counter(found)
    # A type at the limit: each of its rules on its own.
    lines = {m.group(1): m.group(0) for m in re.finditer(r'\(rule "([^"]+)".*\(constraint (\w+).*', text)}
    constraint = {m.group(1): m.group(2) for m in re.finditer(r'\(rule "([^"]+)".*\(constraint (\w+)', text)}
    for t in reached(types, TYPES | {k[1] for k in found}):
        for key in [k for k in count if k[1] == t]:
            del count[key]
        # A scheme rule on all its layers at once (a silkscreen rule per side):
        # KiCad reports a pair of items that meet on several layers once, on
        # the first layer whose rule it breaks.
        families = collections.defaultdict(list)
        for r in lines:
            if t in RAISES.get(constraint[r], ()):
                families[r if re.search(r"_(TOP|BTM)_\d+$", r) else re.sub(r"_\d+$", "", r)].append(r)
        names = sorted(families)
        again = pool.map(check, ["%s-%s-%d" % (step, t, n) for n in range(len(names))],
                         ["(version 1)\n" + "\n".join(lines[r] for r in families[f]) + "\n" for f in names])
        for f, rerun in zip(names, again):
            found_alone, types_alone = ours(rerun)
            count.update(k for k in found_alone if k[1] == t and k[0] in families[f])
            capped += ["%s run, %s alone: %d %s" % (step, f, types_alone[t], t) for _ in reached(types_alone, {t})]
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

#!/usr/bin/env python3
"""The hazards of two engines' reports on the same job and scheme, side by side.

    bench/compare-reports.py REFERENCE.json OTHER.json [--analyses 1,2,10,13,14,15,22]
                             [--tolerance-um 1] [--reach-mm 1] [--json OUT.json]

REFERENCE is the KiCad engine's DrcDffReport.json, OTHER the native engine's
(or any report of the same schema). Hazards of the given analyses are paired
rule keyword by rule keyword (and layer by layer for per-layer rules): two
hazards are the same place when their positions lie within --reach-mm of each
other (the nearest pairs first; a pair whose items' nets agree goes before
one whose do not), or, further apart, when they are between the same two
nets with the same value. The native engine's positions are in the frame of the
fabrication data, which for a KiCad board is the board's with Y turned up:
both frames are tried and the one that pairs more hazards is kept.

Printed: per rule keyword, the hazards both found with the same value (within
--tolerance-um), both found with values that differ, and those only one
found; then each difference with its place, values, severities and items.
Exit status 0; 2 when a report cannot be read.
"""
import argparse
import json
import math
import sys
from collections import defaultdict


def load(path):
    try:
        with open(path) as f:
            return json.load(f)
    except (OSError, ValueError) as e:
        sys.stderr.write("compare-reports: %s: %s\n" % (path, e))
        sys.exit(2)


def position(h):
    p = h.get("positionMm") or h.get("position") or {}
    if p is None or "x" not in p:
        items = h.get("items") or []
        if items and "xMm" in items[0]:
            return items[0]["xMm"], items[0]["yMm"]
        return None
    return p["x"], p["y"]


def nets(h):
    return tuple(sorted((i.get("net") or "") for i in h.get("items") or []))


def describe_items(h):
    out = []
    for i in h.get("items") or []:
        text = i.get("description") or i.get("kind") or "item"
        bits = [b for b in (i.get("net"), i.get("footprint") or i.get("component"), i.get("pad") or i.get("pin")) if b]
        out.append(text + (" [" + ", ".join(bits) + "]" if bits and not i.get("description") else ""))
    return "; ".join(out)


def key(h):
    return (h.get("keyword"), h.get("layer"))


def item_texts(h):
    return [(i.get("description") or i.get("kind") or "") for i in h.get("items") or []]


def why(kind, r, o, merged_near):
    """What a difference comes from, where the reports show it (empty: not known)."""
    h = r or o
    texts = item_texts(h)
    if kind == "other only" and texts and all(t == "copper text" for t in texts):
        return "copper text: the engine measures between the strokes of a text, KiCad takes a text as one item"
    if kind == "reference only" and merged_near:
        return "one hazard per place: KiCad reports this fault again for another item, the engine once"
    if r and any(t.startswith("Zone") for t in item_texts(r)):
        return "a zone: KiCad checks the zones refilled, the fabrication data holds the fill as saved"
    if r and sum("<no net>" in t for t in item_texts(r)) == 2 and r.get("measured") == 0:
        return "items without a net that touch: KiCad tells them apart, the engine takes touching copper as one"
    if h.get("keyword", "").startswith("SILKSCREEN_"):
        return ("silkscreen, not told apart one by one: KiCad measures its own shapes (text boxes, the edge's line),"
                " the engine the plotted strokes")
    return ""


def pair(reference, other, flip, reach, tolerance):
    """Greedy pairing by distance within each key; returns (pairs, ref-only, other-only).
    A reference hazard of no layer (a rule of the whole board, such as a via's
    ring) pairs with the other's hazards of its keyword on any layer."""
    board_wide = {h.get("keyword") for h in reference if h.get("layer") is None}
    by_key = defaultdict(lambda: ([], []))
    for i, h in enumerate(reference):
        by_key[key(h)][0].append(i)
    for j, h in enumerate(other):
        k = (h.get("keyword"), None) if h.get("keyword") in board_wide else key(h)
        by_key[k][1].append(j)
    pairs, used_r, used_o = [], set(), set()
    for k, (rs, os_) in by_key.items():
        candidates = []
        for i in rs:
            pr = position(reference[i])
            if pr is None:
                continue
            for j in os_:
                po = position(other[j])
                if po is None:
                    continue
                d = math.hypot(pr[0] - po[0], pr[1] - (-po[1] if flip else po[1]))
                if d <= reach:
                    candidates.append((nets(reference[i]) != nets(other[j]), d, i, j))
        candidates.sort()
        for _, d, i, j in candidates:
            if i in used_r or j in used_o:
                continue
            used_r.add(i)
            used_o.add(j)
            pairs.append((i, j, d))
        # The same two nets at the same value, placed apart along a long run
        # of the fault (each engine picks its own point of the closest approach).
        for i in rs:
            if i in used_r or not all(nets(reference[i])) or len(nets(reference[i])) != 2:
                continue
            for j in os_:
                if j in used_o or nets(other[j]) != nets(reference[i]):
                    continue
                if abs(reference[i]["measured"] - other[j]["measured"]) <= tolerance:
                    pr, po = position(reference[i]), position(other[j])
                    d = math.hypot(pr[0] - po[0], pr[1] - (-po[1] if flip else po[1])) if pr and po else -1
                    used_r.add(i)
                    used_o.add(j)
                    pairs.append((i, j, d))
                    break
    # The other's same fault on another layer (a via's ring on each of its
    # layers) is the reference's one hazard of the whole board, not a new one.
    repeats = set()
    for j in range(len(other)):
        if j in used_o or other[j].get("keyword") not in board_wide:
            continue
        po = position(other[j])
        for i, jj, _ in pairs:
            pm = position(other[jj])
            if other[jj].get("keyword") == other[j].get("keyword") and po and pm and \
                    math.hypot(po[0] - pm[0], po[1] - pm[1]) <= 1e-6 + 0.001:
                repeats.add(j)
                break
    return (pairs, [i for i in range(len(reference)) if i not in used_r],
            [j for j in range(len(other)) if j not in used_o and j not in repeats], len(repeats))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("reference")
    ap.add_argument("other")
    ap.add_argument("--analyses", default="1,2,10,13,14,15,22")
    ap.add_argument("--tolerance-um", type=float, default=1.0)
    ap.add_argument("--reach-mm", type=float, default=1.0)
    ap.add_argument("--json")
    a = ap.parse_args()
    analyses = {int(x) for x in a.analyses.split(",") if x}
    ref_report, other_report = load(a.reference), load(a.other)
    units = ref_report.get("units", "MM")
    if other_report.get("units", units) != units:
        sys.stderr.write("compare-reports: the reports are in different units (%s, %s)\n" % (units, other_report.get("units")))
        sys.exit(2)
    # The tolerance in the reports' units.
    per_mm = {"MM": 1.0, "UM": 1000.0, "IN": 1 / 25.4, "TH": 1000 / 25.4}.get(units, 1.0)
    tolerance = a.tolerance_um / 1000.0 * per_mm
    reference = [h for h in ref_report.get("hazards", []) if h.get("analysis") in analyses]
    other = [h for h in other_report.get("hazards", []) if h.get("analysis") in analyses]
    best = None
    for flip in (False, True):
        result = pair(reference, other, flip, a.reach_mm, tolerance)
        if best is None or len(result[0]) > len(best[1][0]):
            best = (flip, result)
    flip, (pairs, ref_only, other_only, repeats) = best

    rows = defaultdict(lambda: {"same": 0, "valueDiffers": 0, "referenceOnly": 0, "otherOnly": 0})
    differences = []
    paired_ref = {i for i, _, _ in pairs}

    def merged_near(i):
        """Another hazard of KiCad's of the same rule was paired, near this one or
        between the same two nets (the engine makes items that touch on both
        sides one hazard, at the closest place)."""
        pi = position(reference[i])
        ni = nets(reference[i])
        for k in paired_ref:
            if k == i or key(reference[k]) != key(reference[i]):
                continue
            pk = position(reference[k])
            if pi and pk and math.hypot(pi[0] - pk[0], pi[1] - pk[1]) <= a.reach_mm:
                return True
            if all(ni) and len(ni) == 2 and nets(reference[k]) == ni:
                return True
        return False

    for i, j, d in pairs:
        r, o = reference[i], other[j]
        row = rows[key(r)]
        delta = abs(r["measured"] - o["measured"])
        if delta <= tolerance and r.get("severity") == o.get("severity"):
            row["same"] += 1
            continue
        row["valueDiffers"] += 1
        kind = "value differs" if delta > tolerance else "severity differs"
        differences.append({"kind": kind, "why": why(kind, r, o, False),
                            "keyword": r["keyword"], "layer": r.get("layer"), "position": position(r),
                            "reference": [r["measured"], r["limit"], r.get("severity"), describe_items(r)],
                            "other": [o["measured"], o["limit"], o.get("severity"), describe_items(o)],
                            "apartMm": round(d, 4)})
    for i in ref_only:
        r = reference[i]
        rows[key(r)]["referenceOnly"] += 1
        differences.append({"kind": "reference only", "why": why("reference only", r, None, merged_near(i)),
                            "keyword": r["keyword"], "layer": r.get("layer"),
                            "position": position(r),
                            "reference": [r["measured"], r["limit"], r.get("severity"), describe_items(r)]})
    for j in other_only:
        o = other[j]
        rows[key(o)]["otherOnly"] += 1
        p = position(o)
        if p and flip:
            p = (p[0], -p[1])
        differences.append({"kind": "other only", "why": why("other only", None, o, False),
                            "keyword": o["keyword"], "layer": o.get("layer"), "position": p,
                            "other": [o["measured"], o["limit"], o.get("severity"), describe_items(o)]})

    print("reference: %d hazards of analyses %s; other: %d (%d of them a board-wide fault again on another layer);"
          " frame of the other: %s" % (len(reference), a.analyses, len(other), repeats, "Y turned" if flip else "as is"))
    print("%-30s %5s %6s %9s %8s %8s" % ("rule (layer)", "same", "differ", "ref-only", "oth-only", "units"))
    for k in sorted(rows, key=lambda k: (k[0] or "", k[1] or 0)):
        row = rows[k]
        name = k[0] + (" (%d)" % k[1] if k[1] else "")
        print("%-30s %5d %6d %9d %8d %8s" % (name, row["same"], row["valueDiffers"], row["referenceOnly"], row["otherOnly"], units))
    reasons = defaultdict(int)
    for d in differences:
        reasons[(d["kind"], d["why"] or "not known")] += 1
    for (kind, reason), n in sorted(reasons.items()):
        print("%5d %s: %s" % (n, kind, reason))
    for d in differences:
        p = d["position"]
        where = "(%.3f, %.3f)" % p if p else "(no place)"
        line = "%s: %s%s at %s" % (d["kind"], d["keyword"], " layer %s" % d["layer"] if d["layer"] else "", where)
        if "reference" in d:
            line += "\n    reference %s limit %s %s: %s" % tuple(d["reference"])
        if "other" in d:
            line += "\n    other     %s limit %s %s: %s" % tuple(d["other"])
        if d["why"]:
            line += "\n    why: " + d["why"]
        print(line)
    if a.json:
        with open(a.json, "w") as f:
            json.dump({"flipped": flip, "repeats": repeats, "rows": {"%s|%s" % k: v for k, v in rows.items()},
                       "reasons": {"%s|%s" % k: n for k, n in reasons.items()},
                       "differences": differences}, f, indent=1)


if __name__ == "__main__":
    main()

# The KiCad engine's one load of the board through KiCad's Python module: it
# measures the track widths, refills the zones, and places each hazard at its
# fault: the closest approach of its two items (a point of both where they
# overlap), from the board's own geometry.
#
#   python3 kicad_positions.py [--widths RULES WIDTHS] [--refill REFILLED] BOARD READY REQUESTS ANSWERS
#
# It loads BOARD once for the whole run of the engine. With --widths it
# measures the width of every track against the width rules of RULES (a JSON
# array of [rule name, canonical copper layer, minimum mm or null, maximum mm
# or null]) and writes those that break them, as KiCad judges them, to WIDTHS
# in the form of KiCad's JSON report. With --refill it refills every zone
# with KiCad's own zone filler and saves the board as REFILLED (BOARD stays
# as it is, for the checks that need no zones). Then it creates the file
# READY and waits for REQUESTS to appear (whole:
# the engine renames it into place), which it answers from the board it
# holds. REQUESTS is a JSON array of [uuid A, uuid B, layer, holes] (layer the
# canonical name of the copper or silkscreen layer where they meet, or null;
# holes true when the distance is between drilled holes or from a hole);
# ANSWERS receives an array of [x, y] in mm, or null where an item is not
# found. Exit status 3: no pcbnew, 4: the board cannot be loaded, 5: the
# refilled board cannot be saved; the reason on standard error.
import json
import math
import os
import sys
import time

try:
    import pcbnew
except Exception as e:  # ImportError, or a broken installation
    sys.stderr.write("KiCad's Python module pcbnew cannot be loaded (%s)\n" % e)
    sys.exit(3)

ERROR = pcbnew.FromMM(0.002)


def items_of(board):
    found = {}
    for item in list(board.GetTracks()) + list(board.Zones()) + list(board.GetDrawings()):
        found[item.m_Uuid.AsString()] = item
    for fp in board.GetFootprints():
        found[fp.m_Uuid.AsString()] = fp
        for item in list(fp.Pads()) + list(fp.GraphicalItems()) + [fp.Reference(), fp.Value()]:
            found[item.m_Uuid.AsString()] = item
    return found


def hole_outline(item):
    """The drilled hole of a pad or via as a polygon (a circle of its smaller size), or None."""
    if isinstance(item, pcbnew.PCB_VIA):
        r = item.GetDrillValue() / 2.0
    elif isinstance(item, pcbnew.PAD) and item.GetDrillSize().x > 0:
        r = min(item.GetDrillSize().x, item.GetDrillSize().y) / 2.0
    else:
        return None
    c = item.GetPosition()
    return [[(c.x + r * math.cos(a * math.pi / 32), c.y + r * math.sin(a * math.pi / 32)) for a in range(64)]]


def outline(item, layer, holes):
    """The item's shape on `layer` as closed point lists, in board units."""
    if holes:
        h = hole_outline(item)
        if h:
            return h
    ps = pcbnew.SHAPE_POLY_SET()
    if isinstance(item, pcbnew.ZONE):
        lid = layer if layer is not None and item.IsOnLayer(layer) else item.GetFirstLayer()
        ps = item.GetFilledPolysList(lid)
    else:
        lid = layer if layer is not None and item.IsOnLayer(layer) else item.GetLayer()
        item.TransformShapeToPolygon(ps, lid, 0, ERROR, pcbnew.ERROR_INSIDE)
    rings = []
    for i in range(ps.OutlineCount()):
        chains = [ps.Outline(i)] + [ps.Hole(i, h) for h in range(ps.HoleCount(i))]
        for chain in chains:
            rings.append([(chain.CPoint(j).x, chain.CPoint(j).y) for j in range(chain.PointCount())])
    return rings


def segments(rings):
    for ring in rings:
        for i in range(len(ring)):
            yield ring[i], ring[(i + 1) % len(ring)]


def closest_on_segment(p, a, b):
    dx, dy = b[0] - a[0], b[1] - a[1]
    d = dx * dx + dy * dy
    t = 0.0 if d == 0 else max(0.0, min(1.0, ((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / d))
    return (a[0] + t * dx, a[1] + t * dy)


def crossing(a, b, c, d):
    """Where segment ab crosses segment cd, or None."""
    r = (b[0] - a[0], b[1] - a[1])
    s = (d[0] - c[0], d[1] - c[1])
    den = r[0] * s[1] - r[1] * s[0]
    if den == 0:
        return None
    t = ((c[0] - a[0]) * s[1] - (c[1] - a[1]) * s[0]) / den
    u = ((c[0] - a[0]) * r[1] - (c[1] - a[1]) * r[0]) / den
    if 0 <= t <= 1 and 0 <= u <= 1:
        return (a[0] + t * r[0], a[1] + t * r[1])
    return None


def inside(p, rings):
    """Even-odd rule over every ring."""
    odd = False
    for a, b in segments(rings):
        if (a[1] > p[1]) != (b[1] > p[1]):
            x = a[0] + (p[1] - a[1]) * (b[0] - a[0]) / (b[1] - a[1])
            if x > p[0]:
                odd = not odd
    return odd


def box(rings, grow):
    xs = [p[0] for r in rings for p in r]
    ys = [p[1] for r in rings for p in r]
    return (min(xs) - grow, min(ys) - grow, max(xs) + grow, max(ys) + grow)


def near(seg, b):
    (x1, y1), (x2, y2) = seg
    return not (max(x1, x2) < b[0] or min(x1, x2) > b[2] or max(y1, y2) < b[1] or min(y1, y2) > b[3])


def fault(ra, rb):
    """The closest approach of two shapes: a point of both where they overlap, else the middle of the
    shortest gap."""
    if not ra or not rb or not any(ra) or not any(rb):
        return None
    # Only the edges near the other shape can be closest (within a few mm).
    grow = pcbnew.FromMM(5)
    sa = [s for s in segments(ra) if near(s, box(rb, grow))] or list(segments(ra))
    sb = [s for s in segments(rb) if near(s, box(ra, grow))] or list(segments(rb))
    crossings = [x for a in sa for b in sb for x in [crossing(a[0], a[1], b[0], b[1])] if x]
    if crossings:
        return (sum(p[0] for p in crossings) / len(crossings), sum(p[1] for p in crossings) / len(crossings))
    for first, second in ((ra, rb), (rb, ra)):
        if inside(first[0][0], second):  # one inside the other: the inner one's middle
            pts = [p for r in first for p in r]
            return (sum(p[0] for p in pts) / len(pts), sum(p[1] for p in pts) / len(pts))
    best = None
    for a0, a1 in sa:
        for b0, b1 in sb:
            for p, q in ((a0, closest_on_segment(a0, b0, b1)), (a1, closest_on_segment(a1, b0, b1)),
                         (closest_on_segment(b0, a0, a1), b0), (closest_on_segment(b1, a0, a1), b1)):
                d = (p[0] - q[0]) ** 2 + (p[1] - q[1]) ** 2
                if best is None or d < best[0]:
                    best = (d, ((p[0] + q[0]) / 2, (p[1] + q[1]) / 2))
    return best[1]


def load(board_path):
    try:
        board = pcbnew.LoadBoard(board_path)
    except Exception:
        board = None
    if board is None:
        sys.exit(4)
    return board


# KiCad's design-rule tolerance: a width is within a limit it misses by less.
EPSILON_MM = 0.0005


def widths(board, rules_path, widths_path):
    """Every track (and arc) that breaks a width rule of its layer, as KiCad's JSON report gives them."""
    with open(rules_path, encoding="utf-8") as f:
        rules = {layer: (name, low, high) for name, layer, low, high in json.load(f)}
    units = pcbnew.UNITS_PROVIDER(pcbnew.pcbIUScale, pcbnew.EDA_UNITS_MM)
    violations = []
    for track in board.GetTracks():
        if track.GetClass() not in ("PCB_TRACK", "PCB_ARC"):
            continue
        rule = rules.get(pcbnew.BOARD.GetStandardLayerName(track.GetLayer()))
        if not rule:
            continue
        name, low, high = rule
        width = pcbnew.ToMM(track.GetWidth())
        if low is not None and width < low - EPSILON_MM:
            limit = "min width %.4f mm" % low
        elif high is not None and width > high + EPSILON_MM:
            limit = "max width %.4f mm" % high
        else:
            continue
        at = track.GetPosition()
        violations.append({
            "type": "track_width", "severity": "error",
            "description": "Track width (rule '%s' %s; actual %.4f mm)" % (name, limit, width),
            "items": [{"description": track.GetItemDescription(units, True), "uuid": track.m_Uuid.AsString(),
                       "pos": {"x": pcbnew.ToMM(at.x), "y": pcbnew.ToMM(at.y)}}]})
    with open(widths_path + ".part", "w", encoding="utf-8") as f:
        json.dump({"coordinate_units": "mm", "kicad_version": pcbnew.Version(), "violations": violations}, f)
    os.replace(widths_path + ".part", widths_path)


def main(argv):
    args = argv[1:]
    refilled = width_rules = None
    while args[:1] in (["--widths"], ["--refill"]):
        if args[0] == "--widths":
            width_rules, widths_path, args = args[1], args[2], args[3:]
        else:
            refilled, args = args[1], args[2:]
    board_path, ready, requests_path, answers_path = args
    board = load(board_path)
    if width_rules:
        widths(board, width_rules, widths_path)
    if refilled:
        pcbnew.ZONE_FILLER(board).Fill(board.Zones())
        if not board.Save(refilled):
            sys.stderr.write("the refilled board cannot be saved\n")
            sys.exit(5)
    open(ready, "w").close()
    # The engine ends this process when it gives up; it never waits for
    # requests that cannot come.
    while not os.path.exists(requests_path):
        time.sleep(0.02)
    return answer(board, requests_path, answers_path)


def answer(board, requests_path, answers_path):
    found = items_of(board)
    with open(requests_path, encoding="utf-8") as f:
        requests = json.load(f)
    answers = []
    for a, b, layer_name, holes in requests:
        layer = board.GetLayerID(layer_name) if layer_name else None
        if layer is not None and layer < 0:
            layer = None
        ia, ib = found.get(a), found.get(b)
        point = fault(outline(ia, layer, holes), outline(ib, layer, holes)) if ia and ib else None
        answers.append([pcbnew.ToMM(point[0]), pcbnew.ToMM(point[1])] if point else None)
    with open(answers_path, "w", encoding="utf-8") as f:
        json.dump(answers, f)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

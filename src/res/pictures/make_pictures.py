#!/usr/bin/env python3
"""Draws the example pictures of the rule pages and the button icons as SVG.

Run by hand after changing a drawing:  python3 src/res/pictures/make_pictures.py
It rewrites every *.svg of this folder, index.md and PictureTable.inc (the
registry rows that src/res/Pictures.cpp includes). The outputs are committed,
so the build never needs Python.

The SVGs keep to what a Tiny 1.2 renderer draws (rect, circle, line,
polyline, polygon, path, text, g): no markers, patterns, masks or filters, so
arrowheads and cut-outs are drawn out. The ground of every example picture is
one full-size rect of RGB(192, 192, 192), the colour the front end shows as
the window face.
"""

import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

W, H = 290, 130
GROUND = "#c0c0c0"  # reserved for the ground and for copper-free cut-outs
OFF_BOARD = "#8e8e8e"
CONTOUR = "#d4aa00"
COPPER = "#c8782e"
COPPER_EDGE = "#7a4312"
PLANE = "#d8965a"
DRILL = "#1c1c1c"
NPTH_WALL = "#f4f4f4"
MASK = "#16803c"
MASK_EDGE = "#0b4a20"
SILK = "#ffffff"
SILK_OUTLINE = "#3a3a3a"  # the patch behind white labels
PASTE = "#5d6f9e"
PASTE_EDGE = "#2e3b60"
DIM = "#0a2796"
HAZARD = "#e0202a"
CAPTION = "#000000"
NOTE = "#262626"
FONT = "DejaVu Sans, Arial, Helvetica, sans-serif"


def f(v):
    """Coordinates with at most one decimal, no trailing zeros."""
    s = f"{v:.1f}"
    return s[:-2] if s.endswith(".0") else s


def esc(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


class Picture:
    def __init__(self, width=W, height=H, ground=True):
        self.width, self.height = width, height
        self.items = []
        if ground:
            self.items.append(f'<rect x="0" y="0" width="{width}" height="{height}" fill="{GROUND}"/>')

    def add(self, s):
        self.items.append(s)

    def svg(self, title):
        head = (
            '<?xml version="1.0" encoding="UTF-8"?>\n'
            f'<svg xmlns="http://www.w3.org/2000/svg" version="1.2" baseProfile="tiny" '
            f'width="{self.width}" height="{self.height}" viewBox="0 0 {self.width} {self.height}">\n'
            f"<title>{esc(title)}</title>\n"
        )
        return head + "\n".join(self.items) + "\n</svg>\n"

    # ---- text -----------------------------------------------------------

    def caption(self, text):
        self.add(
            f'<text x="{W / 2:g}" y="13" font-family="{FONT}" font-size="11" font-weight="bold" '
            f'text-anchor="middle" fill="{CAPTION}">{esc(text)}</text>'
        )

    def note(self, x, y, text, anchor="start", size=9, color=NOTE):
        if color == SILK:
            # White on the light ground is unreadable at 1x: a dark patch behind it.
            w = 0.55 * size * len(text) + 6
            left = {"start": x - 3, "middle": x - w / 2, "end": x - w + 3}[anchor]
            self.add(
                f'<rect x="{f(left)}" y="{f(y - size + 1)}" width="{f(w)}" height="{f(size + 3)}" rx="2" '
                f'fill="{SILK_OUTLINE}"/>'
            )
        self.add(
            f'<text x="{f(x)}" y="{f(y)}" font-family="{FONT}" font-size="{size}" font-style="italic" '
            f'text-anchor="{anchor}" fill="{color}">{esc(text)}</text>'
        )

    def tag(self, x, y, text, anchor="middle"):
        """A dimension's label on a patch of ground, readable over any layer."""
        size = 10
        w = 0.6 * size * len(text) + 4
        left = {"start": x - 2, "middle": x - w / 2, "end": x - w + 2}[anchor]
        self.add(f'<rect x="{f(left)}" y="{f(y - 9)}" width="{f(w)}" height="12" rx="2" fill="{GROUND}"/>')
        self.add(
            f'<text x="{f(x)}" y="{f(y)}" font-family="{FONT}" font-size="{size}" font-weight="bold" '
            f'text-anchor="{anchor}" fill="{DIM}">{esc(text)}</text>'
        )

    # ---- dimensions -----------------------------------------------------

    def arrow(self, tx, ty, dx, dy, color=DIM):
        """Arrowhead with its tip at (tx, ty) pointing along (dx, dy)."""
        n = math.hypot(dx, dy)
        dx, dy = dx / n, dy / n
        bx, by = tx - 6 * dx, ty - 6 * dy
        pts = [(tx, ty), (bx - 2.6 * dy, by + 2.6 * dx), (bx + 2.6 * dy, by - 2.6 * dx)]
        self.add(f'<polygon points="{" ".join(f(a) + "," + f(b) for a, b in pts)}" fill="{color}"/>')

    def dim(self, x1, y1, x2, y2, label=None, lx=None, ly=None, anchor="middle", outside=None):
        """A measured distance between two points, arrows at both ends. Short
        distances get their arrows from outside, pointing in."""
        length = math.hypot(x2 - x1, y2 - y1)
        ux, uy = (x2 - x1) / length, (y2 - y1) / length
        if outside is None:
            outside = length < 22
        if outside:
            self.line(x1 - 13 * ux, y1 - 13 * uy, x2 + 13 * ux, y2 + 13 * uy, DIM, 1)
            self.arrow(x1, y1, ux, uy)
            self.arrow(x2, y2, -ux, -uy)
        else:
            self.line(x1, y1, x2, y2, DIM, 1)
            self.arrow(x1, y1, -ux, -uy)
            self.arrow(x2, y2, ux, uy)
        if label:
            if lx is None:
                lx, ly = (x1 + x2) / 2, (y1 + y2) / 2 - 5
            self.tag(lx, ly, label, anchor)

    def ext(self, x1, y1, x2, y2):
        """Extension line from a feature to its dimension."""
        self.add(
            f'<line x1="{f(x1)}" y1="{f(y1)}" x2="{f(x2)}" y2="{f(y2)}" stroke="{DIM}" '
            f'stroke-width="0.7" stroke-dasharray="2,2"/>'
        )

    def arc(self, cx, cy, r, a1, a2, label=None, lx=None, ly=None, anchor="middle"):
        """Angle mark from direction a1 to a2 (degrees, y down), the short way."""
        a2 = a1 + (a2 - a1 + 180) % 360 - 180
        p1 = (cx + r * math.cos(math.radians(a1)), cy + r * math.sin(math.radians(a1)))
        p2 = (cx + r * math.cos(math.radians(a2)), cy + r * math.sin(math.radians(a2)))
        self.add(f'<path d="M{f(p1[0])},{f(p1[1])} {arc_curves(cx, cy, r, a1, a2)}" fill="none" stroke="{DIM}" stroke-width="1.2"/>')
        if label:
            self.tag(lx, ly, label, anchor)

    def line(self, x1, y1, x2, y2, color, width, cap="butt"):
        self.add(
            f'<line x1="{f(x1)}" y1="{f(y1)}" x2="{f(x2)}" y2="{f(y2)}" stroke="{color}" '
            f'stroke-width="{f(width)}" stroke-linecap="{cap}"/>'
        )

    def cross(self, x, y, size=4):
        self.line(x - size, y, x + size, y, DIM, 1)
        self.line(x, y - size, x, y + size, DIM, 1)

    # ---- layers ---------------------------------------------------------

    def trace(self, pts, width):
        p = " ".join(f(x) + "," + f(y) for x, y in pts)
        for color, w in ((COPPER_EDGE, width + 1.6), (COPPER, width)):
            self.add(
                f'<polyline points="{p}" fill="none" stroke="{color}" stroke-width="{f(w)}" '
                f'stroke-linecap="round" stroke-linejoin="round"/>'
            )

    def pad(self, cx, cy, w, h, rx=2):
        self.add(
            f'<rect x="{f(cx - w / 2)}" y="{f(cy - h / 2)}" width="{f(w)}" height="{f(h)}" rx="{f(rx)}" '
            f'fill="{COPPER}" stroke="{COPPER_EDGE}" stroke-width="1"/>'
        )

    def round_pad(self, cx, cy, r):
        self.add(
            f'<circle cx="{f(cx)}" cy="{f(cy)}" r="{f(r)}" fill="{COPPER}" stroke="{COPPER_EDGE}" stroke-width="1"/>'
        )

    def hole(self, cx, cy, r, plated=True):
        wall = COPPER_EDGE if plated else NPTH_WALL
        self.add(
            f'<circle cx="{f(cx)}" cy="{f(cy)}" r="{f(r)}" fill="{DRILL}" stroke="{wall}" stroke-width="1.4"/>'
        )

    def pth(self, cx, cy, pad_r, hole_r):
        self.round_pad(cx, cy, pad_r)
        self.hole(cx, cy, hole_r, True)

    def via(self, cx, cy, pad_r=9, hole_r=4):
        self.pth(cx, cy, pad_r, hole_r)

    def copper_area(self, outline, holes=(), fill=PLANE):
        """Copper pour or plane with copper-free cut-outs (circles or rects)."""
        self.add(
            f'<path d="{poly_path(outline)} {" ".join(shape_path(h) for h in holes)}" fill="{fill}" '
            f'fill-rule="evenodd" stroke="{COPPER_EDGE}" stroke-width="1"/>'
        )

    def mask(self, openings, area=(8, 22, W - 16, 91)):
        """Soldermask over the area, with its openings cut out."""
        x, y, w, h = area
        outline = [(x, y), (x + w, y), (x + w, y + h), (x, y + h)]
        cut = " ".join(shape_path(o) for o in openings)
        self.add(f'<path d="{poly_path(outline)} {cut}" fill="{MASK}" fill-opacity="0.55" fill-rule="evenodd"/>')
        self.add(f'<path d="{cut}" fill="none" stroke="{MASK_EDGE}" stroke-width="1.2"/>')

    def silk(self, pts, width=3, closed=False):
        kind = "polygon" if closed else "polyline"
        p = " ".join(f(x) + "," + f(y) for x, y in pts)
        self.add(
            f'<{kind} points="{p}" fill="none" stroke="{SILK}" stroke-width="{f(width)}" '
            f'stroke-linecap="square" stroke-linejoin="miter"/>'
        )

    def paste(self, cx, cy, w, h):
        self.add(
            f'<rect x="{f(cx - w / 2)}" y="{f(cy - h / 2)}" width="{f(w)}" height="{f(h)}" fill="{PASTE}" '
            f'fill-opacity="0.9" stroke="{PASTE_EDGE}" stroke-width="1" stroke-dasharray="3,2"/>'
        )

    def board_edge_right(self, x):
        """Board contour as a vertical line at x, off-board to its right."""
        self.add(f'<rect x="{f(x)}" y="20" width="{f(W - x)}" height="{H - 20}" fill="{OFF_BOARD}"/>')
        self.line(x, 20, x, H, CONTOUR, 3)
        self.note(x + 6, H - 6, "off board")

    def hazard(self, pts):
        """Marks the narrow area that the rule reports."""
        p = " ".join(f(x) + "," + f(y) for x, y in pts)
        self.add(f'<polygon points="{p}" fill="{HAZARD}" fill-opacity="0.45"/>')


def poly_path(pts):
    return "M" + " L".join(f(x) + "," + f(y) for x, y in pts) + " Z"


def arc_curves(cx, cy, r, a1, a2):
    """Cubic Bezier segments along a circle from angle a1 to a2 (degrees);
    Tiny 1.2 path data has no arc command."""
    steps = max(1, math.ceil(abs(a2 - a1) / 90))
    out = []
    for i in range(steps):
        t1 = math.radians(a1 + (a2 - a1) * i / steps)
        t2 = math.radians(a1 + (a2 - a1) * (i + 1) / steps)
        k = 4 / 3 * math.tan((t2 - t1) / 4) * r
        c1 = (cx + r * math.cos(t1) - k * math.sin(t1), cy + r * math.sin(t1) + k * math.cos(t1))
        c2 = (cx + r * math.cos(t2) + k * math.sin(t2), cy + r * math.sin(t2) - k * math.cos(t2))
        e = (cx + r * math.cos(t2), cy + r * math.sin(t2))
        out.append("C" + " ".join(f(a) + "," + f(b) for a, b in (c1, c2, e)))
    return " ".join(out)


def shape_path(shape):
    if shape[0] == "circle":
        _, cx, cy, r = shape
        return f"M{f(cx + r)},{f(cy)} {arc_curves(cx, cy, r, 0, 360)} Z"
    _, cx, cy, w, h = shape  # ("rect", centre, size)
    return poly_path([(cx - w / 2, cy - h / 2), (cx + w / 2, cy - h / 2), (cx + w / 2, cy + h / 2), (cx - w / 2, cy + h / 2)])


# =========================================================================
# Signal page
# =========================================================================


def trace_to_trace(p):
    p.trace([(20, 52), (150, 52), (175, 42), (270, 42)], 12)
    p.trace([(20, 92), (270, 92)], 12)
    p.dim(110, 58, 110, 86, "spacing", 116, 76, "start")
    p.note(22, 40, "trace")
    p.note(22, 113, "trace")


def trace_to_pad(p):
    p.trace([(20, 46), (270, 46)], 10)
    p.pad(150, 92, 60, 30)
    p.trace([(180, 92), (270, 92)], 8)
    p.dim(130, 51, 130, 77, "spacing", 90, 68, "middle")
    p.note(22, 36, "trace")
    p.note(116, 96, "pad", "end")


def pad_to_pad(p):
    p.trace([(20, 76), (80, 76)], 8)
    p.trace([(210, 76), (270, 76)], 8)
    p.pad(105, 76, 50, 38)
    p.pad(185, 76, 50, 38)
    p.dim(130, 76, 160, 76)
    p.tag(145, 112, "spacing")
    p.ext(130, 95, 130, 104)
    p.ext(160, 95, 160, 104)
    p.note(105, 50, "pad", "middle")
    p.note(185, 50, "pad", "middle")


def trace_widths(p):
    p.trace([(30, 75), (260, 75)], 20)
    p.pad(30, 75, 26, 34)
    p.pad(260, 75, 26, 34)
    p.dim(145, 65, 145, 85)
    p.tag(152, 50, "width", "start")
    p.note(145, 120, "Minimum < width < Maximum", "middle", 10)


def trace_lengths(p):
    p.trace([(70, 82), (220, 82)], 8)
    p.pad(70, 82, 30, 30)
    p.via(220, 82, 11, 5)
    p.ext(70, 66, 70, 44)
    p.ext(220, 70, 220, 44)
    p.dim(70, 48, 220, 48, "length", 145, 43)
    p.note(70, 112, "pad", "middle")
    p.note(220, 112, "via", "middle")
    p.note(145, 122, "shorter than the limit is reported", "middle")


def length_width_ratio(p):
    p.trace([(50, 80), (240, 80)], 16)
    p.ext(50, 70, 50, 44)
    p.ext(240, 70, 240, 44)
    p.dim(50, 48, 240, 48, "L", 145, 43)
    p.dim(265, 72, 265, 88)
    p.ext(244, 72, 270, 72)
    p.ext(244, 88, 270, 88)
    p.tag(265, 108, "W")
    p.note(145, 118, "ratio = L / W", "middle", 10)


def pad_entry_sliver(p):
    # A trace that meets the bottom edge of a pad at a shallow angle leaves a
    # narrow copper-free wedge under the pad.
    top, theta, half = 84.0, 22.0, 5.0
    t = math.tan(math.radians(theta))
    p1x = 190.0  # where the trace's upper edge meets the pad edge
    ex = p1x + half / math.sin(math.radians(theta))
    bend_y = 116.0
    bend_x = ex - (bend_y - top) / t
    end_y = 78.0
    end_x = ex + (top - end_y) / t
    p.pad(160, 61, 150, 46)
    p.hazard([(p1x, top), (p1x - 60, top), (p1x - 60, top + 60 * t)])
    p.trace([(15, bend_y), (bend_x, bend_y), (end_x, end_y)], 2 * half)
    p.arc(p1x, top, 50, 180, 180 - theta)
    p.tag(p1x - 56, top + 15, "angle", "end")
    w = 22 * t
    p.dim(p1x - 22, top, p1x - 22, top + w)
    p.tag(p1x - 22, top - 17, "sliver")
    p.note(94, 52, "pad", "end")
    p.note(20, 108, "trace")


def ratio_based_sliver(p):
    p.copper_area([(15, 30), (105, 30), (105, 70), (250, 70), (250, 80), (105, 80), (105, 122), (15, 122)])
    p.hazard([(105, 70), (250, 70), (250, 80), (105, 80)])
    p.ext(105, 66, 105, 44)
    p.ext(250, 66, 250, 44)
    p.dim(105, 48, 250, 48, "L", 178, 43)
    p.dim(200, 70, 200, 80)
    p.tag(212, 104, "W", "start")
    p.note(145, 122, "L / W above the ratio: a sliver", "start")
    p.note(20, 42, "copper")


def acute_angle_sliver(p):
    # Two traces joined at an acute angle: the gap between them closes to a
    # narrow wedge.
    j = (250, 70)
    p.trace([(25, 40), j], 10)
    p.trace([(25, 112), j], 10)
    # Inner edges: lines offset towards each other by half the width.
    def inner(a, b, sign):
        dx, dy = b[0] - a[0], b[1] - a[1]
        n = math.hypot(dx, dy)
        ox, oy = -dy / n * 5 * sign, dx / n * 5 * sign
        return (a[0] + ox, a[1] + oy), (b[0] + ox, b[1] + oy)

    u1, u2 = inner((25, 40), j, 1)
    l1, l2 = inner((25, 112), j, -1)
    apex = intersect(u1, u2, l1, l2)
    au = math.degrees(math.atan2(u1[1] - apex[1], u1[0] - apex[0]))
    al = math.degrees(math.atan2(l1[1] - apex[1], l1[0] - apex[0]))
    # Where the gap has closed to the clearance, the wedge starts.
    cx = apex[0] - 55
    yu = y_on(u1, u2, cx)
    yl = y_on(l1, l2, cx)
    p.hazard([apex, (cx, yu), (cx, yl)])
    p.arc(apex[0], apex[1], 95, au, al)
    p.tag(apex[0] - 103, apex[1] + 3, "angle", "end")
    p.dim(cx, yu, cx, yl)
    p.tag(cx, yl + 24, "clearance")
    p.note(28, 30, "trace")
    p.note(28, 126, "trace")


def intersect(a1, a2, b1, b2):
    d = (a2[0] - a1[0]) * (b2[1] - b1[1]) - (a2[1] - a1[1]) * (b2[0] - b1[0])
    t = ((b1[0] - a1[0]) * (b2[1] - b1[1]) - (b1[1] - a1[1]) * (b2[0] - b1[0])) / d
    return (a1[0] + t * (a2[0] - a1[0]), a1[1] + t * (a2[1] - a1[1]))


def y_on(a, b, x):
    return a[1] + (x - a[0]) * (b[1] - a[1]) / (b[0] - a[0])


def clearance_sliver(p, left, right, label_left, label_right):
    """Two features, each in its clearance cut-out of a copper pour, with the
    narrow copper web left between the cut-outs."""
    (lx, lpad, lhole, lclr), (rx, rpad, rhole, rclr) = left, right
    cy = 76
    p.copper_area([(12, 26), (278, 26), (278, 124), (12, 124)], [("circle", lx, cy, lclr), ("circle", rx, cy, rclr)])
    p.pth(lx, cy, lpad, lhole)
    p.pth(rx, cy, rpad, rhole)
    a, b = lx + lclr, rx - rclr
    p.hazard([(a, cy - 14), (b, cy - 14), (b, cy + 14), (a, cy + 14)])
    p.dim(a, cy, b, cy)
    p.tag((a + b) / 2, 44, "sliver")
    p.ext((a + b) / 2, 47, (a + b) / 2, 60)
    p.note(lx, cy + lclr + 12, label_left, "middle")
    p.note(rx, cy + rclr + 12, label_right, "middle")
    p.note(18, 38, "copper pour")


def sliver_pad_pad(p):
    clearance_sliver(p, (112, 15, 6, 27), (178, 15, 6, 27), "pad", "pad")


def sliver_pad_via(p):
    clearance_sliver(p, (116, 15, 6, 27), (168, 8, 3.5, 16), "pad", "via")


def sliver_via_via(p):
    clearance_sliver(p, (127, 8, 3.5, 16), (163, 8, 3.5, 16), "via", "via")


# =========================================================================
# Plane page
# =========================================================================


def plane_to_plane(p):
    p.copper_area([(15, 28), (130, 28), (130, 62), (110, 82), (110, 122), (15, 122)])
    p.copper_area([(150, 28), (275, 28), (275, 122), (130, 122), (130, 90), (150, 70)])
    p.dim(130, 45, 150, 45)
    p.tag(166, 49, "spacing", "start")
    p.note(22, 112, "plane")
    p.note(268, 112, "plane", "end")


# =========================================================================
# Drill page
# =========================================================================


def hole_to_hole(p):
    p.pth(95, 76, 22, 12)
    p.hole(190, 76, 14, plated=False)
    p.dim(107, 76, 176, 76, "hole to hole", 141, 50)
    p.note(95, 114, "PTH", "middle")
    p.note(190, 114, "NPTH", "middle")


def pth_to_conductive(p):
    p.pth(95, 76, 22, 12)
    p.copper_area([(175, 28), (275, 28), (275, 122), (175, 122)])
    p.dim(107, 76, 175, 76, "spacing", 141, 70)
    p.note(95, 114, "PTH", "middle")
    p.note(225, 114, "conductor", "middle")


def npth_to_conductive(p):
    p.hole(100, 76, 14, plated=False)
    p.pad(210, 76, 60, 40)
    p.trace([(240, 76), (275, 76)], 8)
    p.dim(114, 76, 180, 76, "spacing", 147, 70)
    p.note(100, 108, "NPTH", "middle")
    p.note(210, 112, "conductor", "middle")


def npth_to_trace(p):
    p.hole(100, 76, 14, plated=False)
    p.trace([(175, 22), (175, 128)], 12)
    p.dim(114, 76, 169, 76, "spacing", 141, 70)
    p.note(100, 108, "NPTH", "middle")
    p.note(185, 40, "trace")


def npth_to_contour(p):
    p.board_edge_right(210)
    p.hole(120, 76, 14, plated=False)
    p.dim(134, 76, 208.5, 76, "spacing", 171, 70)
    p.note(120, 108, "NPTH", "middle")
    p.note(204, 34, "board contour", "end")


def annular_ring(p, plated, pad_r, hole_r, what):
    cx, cy = 120, 76
    if pad_r:
        p.trace([(20, cy), (cx, cy)], 10)
        p.round_pad(cx, cy, pad_r)
    p.hole(cx, cy, hole_r, plated)
    p.dim(cx + hole_r, cy, cx + pad_r, cy)
    p.tag(cx + pad_r + 20, cy - 8, "annular ring", "start")
    p.note(cx, cy + pad_r + 13, what, "middle")


def ar_pth(p):
    annular_ring(p, True, 40, 16, "PTH in its pad")


def ar_npth(p):
    annular_ring(p, False, 40, 16, "NPTH in its pad")


def ar_via(p):
    annular_ring(p, True, 30, 8, "via in its pad")


def registration(p, plated):
    cx, cy = 120, 76
    off = (16, -10)
    if plated:
        p.trace([(20, cy), (cx, cy)], 10)
        p.round_pad(cx, cy, 36)
    else:
        p.copper_area([(12, 26), (278, 26), (278, 124), (12, 124)], [("circle", cx, cy, 34)])
    p.hole(cx + off[0], cy + off[1], 16, plated)
    p.add(
        f'<circle cx="{cx}" cy="{cy}" r="16" fill="none" stroke="{DIM}" stroke-width="1" stroke-dasharray="3,2"/>'
    )
    p.cross(cx, cy)
    p.add(
        f'<line x1="{cx}" y1="{cy}" x2="{cx + off[0]}" y2="{cy + off[1]}" stroke="{NPTH_WALL}" stroke-width="1.2"/>'
    )
    p.tag(190, 50, "offset", "start")
    p.ext(cx + off[0] + 2, cy + off[1] - 1, 188, 50)
    p.cross(cx + off[0], cy + off[1])
    p.note(190, 96, "drilled hole", "start")
    p.note(190, 108, "nominal (dashed)", "start")
    if plated:
        p.note(cx, 124, "PTH pad", "middle")
    else:
        p.note(18, 38, "NPTH in copper clearance", "start", 9, "#1a1a1a")


def reg_pth(p):
    registration(p, True)


def reg_npth(p):
    registration(p, False)


# =========================================================================
# Soldermask page
# =========================================================================


def mask_to_mask(p):
    p.pad(100, 76, 44, 34)
    p.pad(190, 76, 44, 34)
    p.mask([("rect", 100, 76, 58, 48), ("rect", 190, 76, 58, 48)])
    p.dim(129, 76, 161, 76)
    p.tag(145, 125, "mask web")
    p.ext(129, 100, 129, 116)
    p.ext(161, 100, 161, 116)
    p.note(100, 46, "opening", "middle", 9, SILK)


def mask_to_conductive(p):
    p.pad(95, 76, 44, 34)
    p.trace([(190, 26), (190, 109)], 10)
    p.mask([("rect", 95, 76, 58, 48)])
    p.dim(124, 76, 185, 76, "spacing", 155, 70)
    p.note(95, 46, "opening", "middle", 9, SILK)
    p.note(198, 40, "trace under mask", "start", 9, SILK)


def mask_clearance(p, feature, what, opening_r=None):
    """Clearance of a mask opening around a feature: feature edge to opening
    edge, measured to the right at the centre line."""
    cx, cy = 130, 76
    edge = feature(p, cx, cy)
    if opening_r is None:
        opening = ("rect", cx, cy, 2 * (edge[1] + 14), 2 * (edge[2] + 14))
        oe = cx + edge[1] + 14
    else:
        opening = ("circle", cx, cy, opening_r)
        oe = cx + opening_r
    p.mask([opening])
    p.dim(cx + edge[0], cy, oe, cy)
    p.tag(oe + 22, cy - 8, "clearance", "start")
    p.note(cx, H - 5, what, "middle")


def smd(p, cx, cy):
    p.pad(cx, cy, 80, 40)
    return (40, 40, 20)


def misc(p, cx, cy):
    p.round_pad(cx, cy, 22)
    return (22, 22, 22)


def pth_pad(p, cx, cy):
    p.pth(cx, cy, 24, 11)
    return (24, 24, 24)


def npth_pad(p, cx, cy):
    p.round_pad(cx, cy, 24)
    p.hole(cx, cy, 11, plated=False)
    return (24, 24, 24)


def pth_hole(p, cx, cy):
    p.pth(cx, cy, 22, 14)
    return (14, 14, 14)


def npth_hole(p, cx, cy):
    p.hole(cx, cy, 16, plated=False)
    return (16, 16, 16)


def clear_smd(p):
    mask_clearance(p, smd, "SMD part pad")


def clear_misc(p):
    mask_clearance(p, misc, "misc pad (fiducial, test point)", 34)


def clear_pth_pad(p):
    mask_clearance(p, pth_pad, "PTH pad", 34)


def clear_npth_pad(p):
    mask_clearance(p, npth_pad, "NPTH pad", 34)


def clear_pth(p):
    mask_clearance(p, pth_hole, "PTH hole", 32)


def clear_npth(p):
    mask_clearance(p, npth_hole, "NPTH hole", 32)


def mask_coverage(p, feature, opening, what):
    """Mask that overlaps a pad: opening edge inside the pad to pad edge."""
    cx, cy = 130, 76
    edge = feature(p, cx, cy)
    p.mask([opening(cx, cy)])
    inner = cx + (opening(cx, cy)[3] / 2 if opening(cx, cy)[0] == "rect" else opening(cx, cy)[3])
    p.dim(inner, cy, cx + edge[0], cy)
    p.tag(cx + edge[0] + 22, cy - 8, "mask over pad", "start")
    p.note(cx, H - 5, what, "middle")


def cover_smd(p):
    mask_coverage(p, smd, lambda x, y: ("rect", x, y, 62, 28), "SMD pad, mask-defined")


def cover_misc(p):
    mask_coverage(p, misc, lambda x, y: ("circle", x, y, 13), "misc pad, mask-defined")


def cover_pth(p):
    mask_coverage(p, lambda q, x, y: (q.pth(x, y, 30, 9), (30, 30, 30))[1],
                  lambda x, y: ("circle", x, y, 20), "PTH pad, mask-defined")


def exposure(p, left, right, what):
    """Two copper features bare in one mask opening."""
    cy = 76
    a = left(p, cy)
    b = right(p, cy)
    p.mask([("rect", 145, cy, 150, 56)])
    p.dim(a, cy, b, cy)
    p.tag(145, 125, "exposed copper")
    p.ext(a, 95, a, 116)
    p.ext(b, 95, b, 116)
    p.note(145, 38, what, "middle", 9, SILK)


def exp_pad_left(p, cy):
    p.pad(110, cy, 44, 34)
    return 132


def exp_pad_right(p, cy):
    p.pad(180, cy, 44, 34)
    return 158


def exp_trace_right(p, cy):
    p.trace([(175, 26), (175, 109)], 10)
    return 170


def exp_trace_left(p, cy):
    p.trace([(115, 26), (115, 109)], 10)
    return 120


def exp_pad_pad(p):
    exposure(p, exp_pad_left, exp_pad_right, "pad and pad in one opening")


def exp_pad_nonpad(p):
    exposure(p, exp_pad_left, exp_trace_right, "pad and bare trace in one opening")


def exp_nonpad_nonpad(p):
    exposure(p, exp_trace_left, exp_trace_right, "two bare traces in one opening")


def mask_sliver(p):
    for x in range(60, 240, 30):
        p.pad(x, 45, 16, 20)
        p.pad(x, 93, 16, 20)
    p.mask([("rect", 142, 45, 210, 30), ("rect", 142, 93, 210, 30)])
    p.hazard([(37, 60), (247, 60), (247, 78), (37, 78)])
    p.dim(37, 69, 247, 69, "L", 142, 73)
    p.ext(247, 60, 270, 60)
    p.ext(247, 78, 270, 78)
    p.dim(264, 60, 264, 78)
    p.tag(279, 73, "W")
    p.note(20, 125, "pad rows in two openings")


# =========================================================================
# Silkscreen page
# =========================================================================


def silk_outline(p, right):
    """A part outline whose right side stands at x = right."""
    p.silk([(right - 110, 38), (right, 38), (right, 114), (right - 110, 114)], closed=True)


def silk_to_contour(p):
    p.board_edge_right(228)
    silk_outline(p, 170)
    p.dim(171.5, 76, 226.5, 76, "spacing", 199, 66)
    p.note(115, 80, "silkscreen", "middle", 9, SILK)
    p.note(222, 32, "board contour", "end")


def silk_to_npth(p):
    # Shared by the NPTH and the NPTH pad columns: both distances are shown.
    p.hole(62, 76, 13, plated=False)
    p.silk([(100, 30), (100, 122)])
    p.dim(75, 76, 98.5, 76, "to hole", 80, 58)
    p.round_pad(196, 76, 20)
    p.hole(196, 76, 9, plated=False)
    p.silk([(240, 30), (240, 122)])
    p.dim(216, 76, 238.5, 76, "to pad", 220, 58)
    p.note(62, 108, "NPTH", "middle")
    p.note(196, 112, "NPTH pad", "middle")


def silk_to_feature(p, draw, edge, label, what):
    cx, cy = 110, 76
    draw(p, cx, cy)
    p.silk([(175, 28), (175, 122)])
    p.dim(cx + edge, cy, 173.5, cy)
    p.tag(240, 66, label, "middle")
    p.note(cx, 120, what, "middle")
    p.note(181, 40, "silkscreen", "start", 9, SILK)


def silk_to_pth(p):
    silk_to_feature(p, lambda q, x, y: q.pth(x, y, 26, 14), 14, "to hole", "PTH")


def silk_to_misc(p):
    silk_to_feature(p, lambda q, x, y: q.round_pad(x, y, 22), 22, "spacing", "misc pad")


def silk_to_pth_pad(p):
    silk_to_feature(p, lambda q, x, y: q.pth(x, y, 26, 14), 26, "to pad", "PTH pad")


def silk_to_smd(p):
    def two_pads(q, x, y):
        q.pad(x - 58, y, 30, 44)
        q.pad(x, y, 30, 44)

    silk_to_feature(p, two_pads, 15, "spacing", "SMD part pads")


def silk_to_via_hole(p):
    silk_to_feature(p, lambda q, x, y: q.via(x, y, 16, 7), 7, "to hole", "via")


def silk_to_via_pad(p):
    silk_to_feature(p, lambda q, x, y: q.via(x, y, 16, 7), 16, "to pad", "via")


def silk_to_mask(p):
    cx, cy = 110, 76
    p.pad(cx, cy, 50, 36)
    p.mask([("rect", cx, cy, 70, 56)])
    p.silk([(175, 28), (175, 122)])
    p.dim(cx + 35, cy, 173.5, cy)
    p.tag(240, 66, "spacing", "middle")
    p.note(cx, 44, "mask opening", "middle", 9, SILK)
    p.note(181, 40, "silkscreen", "start", 9, SILK)


def silk_widths(p):
    silk_outline(p, 200)
    p.add(
        f'<text x="145" y="86" font-family="{FONT}" font-size="26" font-weight="bold" '
        f'text-anchor="middle" fill="{SILK}">U1</text>'
    )
    p.silk([(210, 60), (270, 60)], 6)
    p.dim(240, 57, 240, 63)
    p.tag(240, 86, "line width")
    p.note(145, 126, "Minimum < width < Maximum", "middle", 10)


# =========================================================================
# Solderpaste page
# =========================================================================


def paste_to_pad(p):
    p.pad(100, 76, 44, 34)
    p.paste(100, 76, 52, 40)
    p.pad(190, 76, 44, 34)
    p.dim(126, 76, 168, 76)
    p.tag(147, 116, "spacing")
    p.ext(126, 96, 126, 106)
    p.ext(168, 93, 168, 106)
    p.note(100, 46, "paste", "middle")
    p.note(190, 46, "bare pad", "middle")


def paste_to_paste(p):
    p.pad(100, 76, 44, 34)
    p.paste(100, 76, 40, 30)
    p.pad(190, 76, 44, 34)
    p.paste(190, 76, 40, 30)
    p.dim(120, 76, 170, 76)
    p.tag(145, 116, "spacing")
    p.ext(120, 91, 120, 106)
    p.ext(170, 91, 170, 106)
    p.note(100, 46, "paste", "middle")
    p.note(190, 46, "paste", "middle")


# =========================================================================
# Button icons (21 x 21, transparent ground)
# =========================================================================


def icon_help(p):
    p.add('<circle cx="10.5" cy="10.5" r="9.5" fill="#2a5db0" stroke="#163a7a" stroke-width="1"/>')
    p.add(
        '<path d="M7.2,8 C7.2,5.6 8.8,4.6 10.6,4.6 C12.6,4.6 14,5.9 14,7.7 C14,9.7 11.9,10.1 11,11.4 '
        'C10.6,12 10.6,12.5 10.6,13.4" fill="none" stroke="#ffffff" stroke-width="2.3" stroke-linecap="round"/>'
    )
    p.add('<circle cx="10.6" cy="16.4" r="1.45" fill="#ffffff"/>')


def icon_save(p):
    p.add('<polygon points="2,2 16.5,2 19,4.5 19,19 2,19" fill="#2c4f8c" stroke="#12254a" stroke-width="1"/>')
    p.add('<rect x="5.5" y="2.5" width="9" height="6" fill="#d9d9d9"/>')
    p.add('<rect x="11.5" y="3.5" width="2" height="4" fill="#2c4f8c"/>')
    p.add('<rect x="4.5" y="11" width="12" height="7.5" fill="#ffffff"/>')
    p.add('<line x1="6" y1="13.5" x2="15" y2="13.5" stroke="#8a8a8a" stroke-width="1"/>')
    p.add('<line x1="6" y1="16" x2="15" y2="16" stroke="#8a8a8a" stroke-width="1"/>')


def icon_browse(p):
    p.add('<polygon points="1.5,4 7.5,4 9.5,6 17.5,6 17.5,17.5 1.5,17.5" fill="#c9901a" stroke="#7a5408" stroke-width="1"/>')
    p.add('<polygon points="4.5,9.5 20,9.5 17,17.5 1.5,17.5" fill="#f3c94d" stroke="#7a5408" stroke-width="1"/>')


def icon_delete(p):
    for color, w in (("#6e0b0b", 5), ("#d42020", 3)):
        p.add(f'<line x1="5" y1="5" x2="16" y2="16" stroke="{color}" stroke-width="{w}" stroke-linecap="round"/>')
        p.add(f'<line x1="16" y1="5" x2="5" y2="16" stroke="{color}" stroke-width="{w}" stroke-linecap="round"/>')


# =========================================================================
# The tables
# =========================================================================

# id, file slug, page, table columns, caption, what the picture shows, drawing
EXAMPLES = [
    (166, "trace-to-trace", "Signal", "2-4", "Proximity: Trace to Trace", "two traces and the gap between their edges", trace_to_trace),
    (168, "trace-to-pad", "Signal", "5-7", "Proximity: Trace to Pad", "a trace passing an SMD pad of another net, edge to edge", trace_to_pad),
    (167, "pad-to-pad", "Signal", "8-10", "Proximity: Pad to Pad", "two SMD pads and the gap between them", pad_to_pad),
    (170, "trace-widths", "Signal", "11-12", "Trace Widths", "a trace between two pads, its width dimensioned (minimum and maximum)", trace_widths),
    (171, "trace-lengths", "Signal", "13-15", "Trace Lengths", "a short trace from a pad to a via, its length dimensioned", trace_lengths),
    (172, "trace-length-to-width", "Signal", "16-18", "Trace Length to Width Ratio", "one trace with its length L and width W; ratio L / W", length_width_ratio),
    (174, "pad-entry-sliver", "Signal", "19-22", "Pad Entry Sliver", "a trace entering a pad at a shallow angle; the wedge, its angle and its sliver width", pad_entry_sliver),
    (175, "ratio-based-sliver", "Signal", "23-26", "Ratio Based Sliver", "a long thin copper strip off a copper area, length L and width W", ratio_based_sliver),
    (176, "acute-angle-sliver", "Signal", "27-30", "Acute Angle Sliver", "two traces joined at an acute angle; the angle and the clearance where the wedge starts", acute_angle_sliver),
    (177, "sliver-pad-to-pad", "Signal", "31-33", "Sliver: Pad to Pad", "a copper web left between the clearances of two pads in a pour", sliver_pad_pad),
    (178, "sliver-pad-to-via", "Signal", "34-36", "Sliver: Pad to Via", "a copper web left between the clearances of a pad and a via", sliver_pad_via),
    (179, "sliver-via-to-via", "Signal", "37-39", "Sliver: Via to Via", "a copper web left between the clearances of two vias", sliver_via_via),
    (191, "plane-to-plane", "Plane", "2-4", "Proximity: Plane to Plane", "two plane areas of a split layer and the gap between them", plane_to_plane),
    (201, "hole-to-hole", "Drill", "2-4", "Proximity: Hole to Hole", "a PTH and an NPTH, hole wall to hole wall", hole_to_hole),
    (202, "pth-to-conductive", "Drill", "5-7", "Proximity: PTH to Conductive", "a PTH and copper of another net, hole wall to copper", pth_to_conductive),
    (207, "npth-to-conductive", "Drill", "8-10", "Proximity: NPTH to Conductive", "an NPTH and a pad, hole wall to copper", npth_to_conductive),
    (208, "npth-to-trace", "Drill", "11-13", "Proximity: NPTH to Trace", "an NPTH and a trace, hole wall to trace edge", npth_to_trace),
    (209, "npth-to-contour", "Drill", "14-16", "Proximity: NPTH to Contour", "an NPTH and the board contour", npth_to_contour),
    (210, "annular-ring-pth", "Drill", "17-19", "Annular Ring: PTH to Pad", "a PTH in its pad, hole wall to pad edge", ar_pth),
    (211, "annular-ring-npth", "Drill", "20-22", "Annular Ring: NPTH to Pad", "an NPTH in its pad, hole wall to pad edge", ar_npth),
    (212, "annular-ring-via", "Drill", "23-25", "Annular Ring: Via to Pad", "a via hole in its pad, hole wall to pad edge", ar_via),
    (216, "registration-pth", "Drill", "26-28", "Registration: PTH", "a PTH drilled off its nominal position in the pad; the offset", reg_pth),
    (218, "registration-npth", "Drill", "29-31", "Registration: NPTH", "an NPTH drilled off the centre of its copper clearance; the offset", reg_npth),
    (193, "mask-to-mask", "Soldermask", "2-4", "Proximity: Soldermask to Soldermask", "two mask openings and the mask web between them", mask_to_mask),
    (583, "mask-to-conductive", "Soldermask", "5-7", "Proximity: Soldermask to Conductive", "a mask opening and a trace under the mask", mask_to_conductive),
    (586, "clearance-smd-pad", "Soldermask", "8-10", "Clearance: Mask to SMD Part Pad", "an SMD pad in a larger opening, pad edge to opening edge", clear_smd),
    (587, "clearance-misc-pad", "Soldermask", "11-13", "Clearance: Mask to Misc Pad", "a misc pad (fiducial) in a larger opening, pad edge to opening edge", clear_misc),
    (588, "clearance-pth-pad", "Soldermask", "14-16", "Clearance: Mask to PTH Pad", "a PTH pad in a larger opening, pad edge to opening edge", clear_pth_pad),
    (590, "clearance-npth-pad", "Soldermask", "17-19", "Clearance: Mask to NPTH Pad", "an NPTH pad in a larger opening, pad edge to opening edge", clear_npth_pad),
    (591, "clearance-pth", "Soldermask", "20-22", "Clearance: Mask to PTH", "a PTH in an opening, hole wall to opening edge", clear_pth),
    (593, "clearance-npth", "Soldermask", "23-25", "Clearance: Mask to NPTH", "an NPTH in an opening, hole wall to opening edge", clear_npth),
    (594, "coverage-smd-pad", "Soldermask", "26-28", "Coverage: Mask over SMD Pad", "an opening smaller than its SMD pad; the mask overlap", cover_smd),
    (595, "coverage-misc-pad", "Soldermask", "29-31", "Coverage: Mask over Misc Pad", "an opening smaller than its misc pad; the mask overlap", cover_misc),
    (596, "coverage-pth-pad", "Soldermask", "32-34", "Coverage: Mask over PTH Pad", "an opening smaller than its PTH pad; the mask overlap", cover_pth),
    (597, "exposure-pad-to-pad", "Soldermask", "35-37", "Exposure: Pad to Pad", "two pads bare in one opening, copper to copper", exp_pad_pad),
    (598, "exposure-pad-to-nonpad", "Soldermask", "38-40", "Exposure: Pad to Non Pad", "a pad and a bare trace in one opening", exp_pad_nonpad),
    (599, "exposure-nonpad-to-nonpad", "Soldermask", "41-43", "Exposure: Non Pad to Non Pad", "two bare traces in one opening", exp_nonpad_nonpad),
    (600, "mask-ratio-sliver", "Soldermask", "44-47", "Ratio Based Mask Sliver", "a long thin mask strip between two openings, length L and width W", mask_sliver),
    (180, "silk-to-contour", "Silkscreen", "2-4", "Proximity: Silkscreen to Contour", "a part outline and the board contour", silk_to_contour),
    (181, "silk-to-npth", "Silkscreen", "5-7, 14-16", "Proximity: Silkscreen to NPTH / NPTH Pad", "silkscreen beside a bare NPTH (to hole) and beside an NPTH pad (to pad); both columns show it", silk_to_npth),
    (182, "silk-to-pth", "Silkscreen", "8-10", "Proximity: Silkscreen to PTH", "silkscreen beside a PTH, to the hole wall", silk_to_pth),
    (183, "silk-to-misc-pad", "Silkscreen", "11-13", "Proximity: Silkscreen to Misc Pad", "silkscreen beside a misc pad", silk_to_misc),
    (185, "silk-to-pth-pad", "Silkscreen", "17-19", "Proximity: Silkscreen to PTH Pad", "silkscreen beside a PTH, to the pad edge", silk_to_pth_pad),
    (186, "silk-to-smd-pad", "Silkscreen", "20-22", "Proximity: Silkscreen to SMD Part Pads", "silkscreen beside the pads of an SMD part", silk_to_smd),
    (187, "silk-to-mask", "Silkscreen", "23-25", "Proximity: Silkscreen to Soldermask", "silkscreen beside a mask opening, to the opening edge", silk_to_mask),
    (189, "silk-to-via-hole", "Silkscreen", "26-28", "Proximity: Silkscreen to Via Hole", "silkscreen beside a via, to the hole wall", silk_to_via_hole),
    (188, "silk-to-via-pad", "Silkscreen", "29-31", "Proximity: Silkscreen to Via Pad", "silkscreen beside a via, to the pad edge", silk_to_via_pad),
    (190, "silk-line-widths", "Silkscreen", "32-33", "Silkscreen Sizes", "a part outline, its legend and a line with its width dimensioned (minimum and maximum)", silk_widths),
    (260, "paste-to-pad", "Solderpaste", "2-4", "Proximity: Solderpaste to Pad", "paste on one pad and the bare copper of the next pad", paste_to_pad),
    (259, "paste-to-paste", "Solderpaste", "5-7", "Proximity: Solderpaste to Solderpaste", "the paste of two pads, edge to edge", paste_to_paste),
]

# id, file slug, title, buttons, what the icon shows, drawing
ICONS = [
    (133, "icon-save-scheme", "Save Scheme", "Save Scheme (147)", "a floppy disk", icon_save),
    (136, "icon-delete-scheme", "Delete Scheme", "Delete Scheme (148)", "a red cross", icon_delete),
    (190, "icon-help", "Help", "Help (57670) of every dialog", "a question mark in a blue disc", icon_help),
    (198, "icon-browse", "Browse", "browse (149; 6241 of Save Scheme)", "an open folder", icon_browse),
]

LEGEND = [
    ("copper (traces, pads, vias)", COPPER),
    ("plane and pour copper", PLANE),
    ("drill hole; PTH wall copper-edged, NPTH wall white-edged", DRILL),
    ("soldermask (translucent), openings cut out", MASK),
    ("silkscreen", SILK),
    ("solder paste (dashed edge)", PASTE),
    ("board contour; off-board area", f"{CONTOUR}, {OFF_BOARD}"),
    ("dimensions and their labels", DIM),
    ("the narrow area a sliver rule reports", HAZARD),
]


def main():
    seen = set()
    rows = []
    for pid, slug, page, cols, caption, what, draw in EXAMPLES:
        if pid in seen:
            sys.exit(f"picture {pid} listed twice")
        seen.add(pid)
        p = Picture()
        draw(p)
        p.caption(caption)
        name = f"{pid}-{slug}.svg"
        write(name, p.svg(caption))
        rows.append((pid, "Bitmap", name, W, H))
    seen = set()
    for pid, slug, title, button, what, draw in ICONS:
        if pid in seen:
            sys.exit(f"icon {pid} listed twice")
        seen.add(pid)
        p = Picture(21, 21, ground=False)
        draw(p)
        name = f"{pid}-{slug}.svg"
        write(name, p.svg(title))
        rows.append((pid, "Icon", name, 21, 21))

    written = {r[2] for r in rows}
    for old in os.listdir(HERE):
        if old.endswith(".svg") and old not in written:
            os.remove(os.path.join(HERE, old))

    inc = ["// Generated by src/res/pictures/make_pictures.py; do not edit.",
           "// QM_PICTURE(id, kind, name of the SVG file of src/res/pictures/ without",
           "// its extension, width, height in pixels): the one list of images that",
           "// res/Bitmaps.cpp and res/Pictures.cpp both read."]
    for pid, kind, name, w, h in sorted(rows, key=lambda r: (r[1], r[0])):
        stem = name[:-len(".svg")]
        inc.append(f'QM_PICTURE({pid}, {kind}, "{stem}", {w}, {h})')
    write("PictureTable.inc", "\n".join(inc) + "\n")
    write("index.md", index_md())


def index_md():
    out = [
        "# Example pictures and button icons",
        "",
        "Generated by `make_pictures.py` in this folder; edit the script, run it",
        "(`python3 src/res/pictures/make_pictures.py`) and commit its output.",
        "",
        "Every example picture is 290 x 130 pixels on a ground of RGB(192, 192, 192)",
        "(`#c0c0c0`), which the front end shows as the window-face colour. That colour",
        "stands for the bare ground only: cut-outs in copper and mask, and the patches",
        "behind dimension labels, use it so that they follow the window face as well.",
        "The drawings keep to SVG Tiny 1.2 (no markers, patterns, masks or filters).",
        "",
        "Colours:",
        "",
        "| Colour | Layer or meaning |",
        "|---|---|",
    ]
    out += [f"| `{c}` | {what} |" for what, c in LEGEND]
    out += ["", "## Example pictures, by page and table column", "",
            "| Id | Page | Columns | File | Shows |", "|---|---|---|---|---|"]
    for pid, slug, page, cols, caption, what, _ in EXAMPLES:
        out.append(f"| {pid} | {page} | {cols} | `{pid}-{slug}.svg` | {caption}: {what} |")
    out += ["", "## Button icons (21 x 21, transparent ground)", "",
            "| Id | Button | File | Shows |", "|---|---|---|---|"]
    for pid, slug, _, button, what, _ in ICONS:
        out.append(f"| {pid} | {button} | `{pid}-{slug}.svg` | {what} |")
    out += ["", "Id 190 names both the Help icon and the Silkscreen sizes picture: icons and",
            "bitmaps are separate kinds of resource, so the registry is asked by kind.", ""]
    return "\n".join(out)


def write(name, text):
    with open(os.path.join(HERE, name), "w", encoding="utf-8", newline="\n") as fh:
        fh.write(text)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Synthetic boards for the native engine's growth and memory figures.

    bench/synthetic-board.py SOURCE_FOLDER COPIES OUT_FOLDER

Copies every checked layer of a set of fabrication data (Gerber X2 copper,
soldermask, legend, paste and profile layers, and the Excellon drill files)
COPIES times side by side on a grid, into new files of the same names in
OUT_FOLDER: every object of copy k is moved by its place on the grid, and its
net, component and pin names get the suffix "~k" (copy 0 keeps the names of
the source), so that the board holds COPIES times the features, nets and
components of the source, and copies never touch. Other files (fabrication,
courtyard and user layers, the Gerber job file) are left out. Make it a job
with `quillmark-cli job import OUT_FOLDER`.

The grid is ceil(sqrt(COPIES)) copies wide, the source's extent (its
profile layer, else all its copper) plus 5 mm apart.
"""
import math
import os
import re
import sys

CHECKED = ("Copper", "Soldermask", "Legend", "Paste", "Profile")
GAP_MM = 5.0
COORD = re.compile(r"([XY])([-+]?\d+)")
DRILL_COORD = re.compile(r"([XY])([-+]?\d*\.?\d+)")


def die(message):
    sys.stderr.write("synthetic-board: " + message + "\n")
    sys.exit(2)


def gerber_function(text):
    m = re.search(r"%TF\.FileFunction,([^,*]+)", text)
    return m.group(1) if m else None


def gerber_scale(text):
    """Units per mm of the file's coordinates (FS and MO)."""
    fs = re.search(r"%FSLAX(\d)(\d)Y(\d)(\d)\*%", text)
    if not fs:
        die("a Gerber file without %FSLAX..Y..*% (leading zeros omitted, absolute) is not supported")
    decimals = int(fs.group(2))
    inch = "%MOIN*%" in text
    return 10 ** decimals / (25.4 if inch else 1.0)


def split_gerber(text):
    """The header (up to the last aperture definition) and the body (objects, without M02)."""
    lines = text.splitlines()
    last = 0
    for i, line in enumerate(lines):
        if line.startswith("%AD") or line.startswith("%AM") or line.startswith("G04 APERTURE END LIST"):
            last = i
    # A macro runs on to the line that ends with "%".
    while last < len(lines) and not lines[last].endswith("%") and not lines[last].startswith("G04"):
        last += 1
    header = lines[: last + 1]
    body = [l for l in lines[last + 1 :] if l.strip() != "M02*"]
    return header, body


LINE = re.compile(r"^(G0[123])?(X[-+]?\d+)?(Y[-+]?\d+)?(I[-+]?\d+)?(J[-+]?\d+)?(D0[123]\*)$")


def gerber_extent(body, scale):
    xs, ys = [], []
    x = y = 0
    for line in body:
        m = LINE.match(line)
        if not m:
            continue
        if m.group(2):
            x = int(m.group(2)[1:])
        if m.group(3):
            y = int(m.group(3)[1:])
        xs.append(x)
        ys.append(y)
    if not xs:
        return None
    return min(xs) / scale, min(ys) / scale, max(xs) / scale, max(ys) / scale


def rename(line, k):
    if k == 0:
        return line
    m = re.match(r"%TO\.(N|C|P),(.*)\*%$", line)
    if not m:
        return line
    kind, values = m.group(1), m.group(2)
    parts = values.split(",")
    if kind == "N":
        parts = [p + "~%d" % k if p else p for p in parts]
    else:  # .C ref, .P ref,pin[,function]
        parts[0] = parts[0] + "~%d" % k
    return "%%TO.%s,%s*%%" % (kind, ",".join(parts))


def moved_gerber_body(body, dx, dy, k):
    """The body with every coordinate moved; a coordinate a line leaves out
    (modal) is written out, so each copy stands on its own."""
    out = []
    x = y = 0
    for line in body:
        if line.startswith("%") or line.startswith("G04"):
            out.append(rename(line, k))
            continue
        if not re.search(r"D0[123]\*$", line) or ("X" not in line and "Y" not in line):
            out.append(line)
            continue
        m = LINE.match(line)
        if not m:
            die("a coordinate line this script does not know: " + line)
        g, xs, ys, i, j, d = m.groups()
        if xs:
            x = int(xs[1:])
        if ys:
            y = int(ys[1:])
        out.append("%sX%dY%d%s%s%s" % (g or "", x + dx, y + dy, i or "", j or "", d))
    return out


def drill_split(text):
    lines = text.splitlines()
    try:
        end = next(i for i, l in enumerate(lines) if l.strip() == "%")
    except StopIteration:
        die("an Excellon file without the '%' that ends its header")
    body = [l for l in lines[end + 1 :] if l.strip() != "M30"]
    return lines[: end + 1], body


def moved_drill_body(body, dx, dy):
    out = []
    for line in body:
        if line.startswith(";"):
            out.append(line)
            continue

        def move(m):
            v = float(m.group(2)) + (dx if m.group(1) == "X" else dy)
            return "%s%.4f" % (m.group(1), v)

        out.append(DRILL_COORD.sub(move, line))
    return out


def main():
    if len(sys.argv) != 4:
        die("usage: synthetic-board.py SOURCE_FOLDER COPIES OUT_FOLDER")
    source, copies, out_dir = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    if copies < 1:
        die("COPIES must be 1 or more")
    gerbers, drills = {}, {}
    for name in sorted(os.listdir(source)):
        path = os.path.join(source, name)
        if not os.path.isfile(path):
            continue
        text = open(path, encoding="latin-1").read()
        if text.lstrip().startswith("M48"):
            drills[name] = text
        elif gerber_function(text) in CHECKED:
            gerbers[name] = text
    if not gerbers:
        die("no Gerber X2 copper, mask, legend, paste or profile layer in " + source)
    # The extent of a copy: the profile, else every copper layer.
    extent = None
    for name, text in gerbers.items():
        if gerber_function(text) == "Profile":
            extent = gerber_extent(split_gerber(text)[1], gerber_scale(text))
    if extent is None:
        boxes = [gerber_extent(split_gerber(t)[1], gerber_scale(t)) for t in gerbers.values()]
        boxes = [b for b in boxes if b]
        extent = (min(b[0] for b in boxes), min(b[1] for b in boxes), max(b[2] for b in boxes), max(b[3] for b in boxes))
    step_x = extent[2] - extent[0] + GAP_MM
    step_y = extent[3] - extent[1] + GAP_MM
    columns = math.ceil(math.sqrt(copies))
    offsets = [((k % columns) * step_x, (k // columns) * step_y) for k in range(copies)]
    os.makedirs(out_dir, exist_ok=True)
    for name, text in gerbers.items():
        scale = gerber_scale(text)
        header, body = split_gerber(text)
        lines = list(header)
        for k, (ox, oy) in enumerate(offsets):
            # Each copy starts as the body did: linear, dark, no object attributes.
            lines += ["%TD*%", "G01*", "%LPD*%"]
            lines += moved_gerber_body(body, round(ox * scale), round(oy * scale), k)
        lines += ["%TD*%", "M02*"]
        with open(os.path.join(out_dir, name), "w", encoding="latin-1") as f:
            f.write("\n".join(lines) + "\n")
    for name, text in drills.items():
        if "METRIC" not in text or "INCH" in text:
            die(name + ": only metric Excellon files with decimal coordinates are supported")
        header, body = drill_split(text)
        lines = list(header)
        for ox, oy in offsets:
            lines += ["G90", "G05"] + moved_drill_body(body, ox, oy)
        lines.append("M30")
        with open(os.path.join(out_dir, name), "w", encoding="latin-1") as f:
            f.write("\n".join(lines) + "\n")
    total = sum(os.path.getsize(os.path.join(out_dir, n)) for n in list(gerbers) + list(drills))
    print("%d copies of %d Gerber and %d drill files: %d bytes in %s" % (copies, len(gerbers), len(drills), total, out_dir))


if __name__ == "__main__":
    main()

// The polygons of each kind of graphical object.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "fabdata/Aperture.h"
#include "fabdata/GerberImage.h"

namespace qm::fab {

namespace {

// A line drawn with a circle: two half circles joined by the sides.
FabRing Stadium(FabPoint s, FabPoint e, double r) {
    const double len = std::hypot(e.x - s.x, e.y - s.y);
    if (len == 0) return CircleRing(s, r);
    const double dir = std::atan2(e.y - s.y, e.x - s.x);
    const int n = std::max(4, ArcChordCount(r, std::numbers::pi));
    FabRing ring;
    ring.reserve(2 * n + 2);
    for (int end = 0; end < 2; ++end) {
        const FabPoint c = end == 0 ? e : s;
        const double a0 = dir - std::numbers::pi / 2 + end * std::numbers::pi;
        for (int i = 0; i <= n; ++i) {
            const double a = a0 + std::numbers::pi * i / n;
            ring.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
        }
    }
    return ring;
}

FabPoint Outward(FabPoint p, FabPoint c, double by) {
    const double d = std::hypot(p.x - c.x, p.y - c.y);
    if (d == 0) return p;
    return {p.x + (p.x - c.x) / d * by, p.y + (p.y - c.y) / d * by};
}

// An arc drawn with a circle of radius r: the band swept between radius R - r
// and R + r (or the sector from the center where R < r), and the two round
// ends; a full circle is a ring, the inner circle taken out.
void ArcStroke(const GerberObject& o, double r, std::vector<GerberContour>& out) {
    const FabPoint s = o.start, e = o.end, c = o.center;
    const double r0 = std::hypot(s.x - c.x, s.y - c.y), r1 = std::hypot(e.x - c.x, e.y - c.y);
    const bool full = s.x == e.x && s.y == e.y;
    if (full) {
        out.push_back({CircleRing(c, r0 + r), true});
        if (r0 > r) out.push_back({CircleRing(c, r0 - r), false});
        return;
    }
    FabRing band{Outward(s, c, r)};
    AppendArcPoints(band.front(), Outward(e, c, r), c, o.ccw, band);
    if (std::min(r0, r1) > r) {
        FabRing inner{Outward(e, c, -r)};
        AppendArcPoints(inner.front(), Outward(s, c, -r), c, !o.ccw, inner);
        band.insert(band.end(), inner.begin(), inner.end());
    } else {
        band.push_back(c);
    }
    out.push_back({std::move(band), true});
    out.push_back({CircleRing(s, r), true});
    out.push_back({CircleRing(e, r), true});
}

}  // namespace

void GerberObjectContours(const GerberImage& image, const GerberObject& o, std::vector<GerberContour>& out) {
    out.clear();
    if (o.kind == eGerberObjectKind::kRegion) {
        out.push_back(
            {FabRing(image.points.begin() + o.first, image.points.begin() + o.first + o.count), true});
        return;
    }
    const GerberAperture& a = image.apertures[o.aperture];
    const GerberTransform& t = image.transforms[o.transform];
    const double scale = std::sqrt(std::fabs(t.a * t.d - t.b * t.c));
    switch (o.kind) {
        case eGerberObjectKind::kFlash:
            for (const GerberContour& c : a.shape) {
                GerberContour placed{c.ring, c.dark};
                for (FabPoint& p : placed.ring) {
                    const FabPoint q = t.Apply(p);
                    p = {q.x + o.start.x, q.y + o.start.y};
                }
                out.push_back(std::move(placed));
            }
            return;
        case eGerberObjectKind::kLine:
            if (a.kind == eApertureKind::kCircle) {
                if (a.diameter > 0) out.push_back({Stadium(o.start, o.end, a.diameter * scale / 2), true});
                return;
            } else {
                std::vector<FabPoint> pts;
                for (const FabPoint& p : a.shape.front().ring) {
                    const FabPoint q = t.Apply(p);
                    pts.push_back({q.x + o.start.x, q.y + o.start.y});
                    pts.push_back({q.x + o.end.x, q.y + o.end.y});
                }
                out.push_back({ConvexHull(std::move(pts)), true});
            }
            return;
        case eGerberObjectKind::kArc:
            if (a.diameter > 0) ArcStroke(o, a.diameter * scale / 2, out);
            return;
        case eGerberObjectKind::kRegion:
            return;
    }
}

bool GerberImageBounds(const GerberImage& image, FabPoint& low, FabPoint& high) {
    low = {INFINITY, INFINITY};
    high = {-INFINITY, -INFINITY};
    std::vector<GerberContour> contours;
    for (const GerberObject& o : image.objects) {
        GerberObjectContours(image, o, contours);
        for (const GerberContour& c : contours)
            for (const FabPoint& p : c.ring) {
                low = {std::min(low.x, p.x), std::min(low.y, p.y)};
                high = {std::max(high.x, p.x), std::max(high.y, p.y)};
            }
    }
    return low.x <= high.x;
}

}  // namespace qm::fab

#include "fabdata/Aperture.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qm::fab {

namespace {
constexpr double kTwoPi = 2 * std::numbers::pi;
// A little under the stated bound, so that rounding never takes a chord past it.
constexpr double kChordTarget = kMaxChordErrorMm * 0.98;
// Enough chords for any arc; also what stands for an arc of an absurd radius.
constexpr int kMaxChords = 1 << 16;
}  // namespace

int ArcChordCount(double radius, double sweep) {
    if (!(radius > kChordTarget) || !(sweep > 0)) return 1;
    // A chord over angle a lies r (1 - cos(a/2)) inside the arc at most.
    const double step = 2 * std::acos(1 - kChordTarget / radius);
    const double n = std::ceil(sweep / step);
    if (!(n < kMaxChords)) return kMaxChords;
    return std::max(1, static_cast<int>(n));
}

FabRing CircleRing(FabPoint center, double radius) {
    const int n = std::max(8, ArcChordCount(radius, kTwoPi));
    FabRing ring;
    ring.reserve(n);
    for (int i = 0; i < n; ++i) {
        const double a = kTwoPi * i / n;
        ring.push_back({center.x + radius * std::cos(a), center.y + radius * std::sin(a)});
    }
    return ring;
}

double ArcSweep(FabPoint start, FabPoint end, FabPoint center, bool ccw) {
    const double a0 = std::atan2(start.y - center.y, start.x - center.x);
    const double a1 = std::atan2(end.y - center.y, end.x - center.x);
    double sweep = ccw ? a1 - a0 : a0 - a1;
    while (sweep <= 0) sweep += kTwoPi;
    while (sweep > kTwoPi) sweep -= kTwoPi;
    // Coincident ends are a full circle, not an empty arc.
    if (start.x == end.x && start.y == end.y) sweep = kTwoPi;
    return sweep;
}

void AppendArcPoints(FabPoint start, FabPoint end, FabPoint center, bool ccw, FabRing& out) {
    const double r0 = std::hypot(start.x - center.x, start.y - center.y);
    const double r1 = std::hypot(end.x - center.x, end.y - center.y);
    const double a0 = std::atan2(start.y - center.y, start.x - center.x);
    const double sweep = ArcSweep(start, end, center, ccw);
    const int n = ArcChordCount(std::max(r0, r1), sweep);
    const double dir = ccw ? 1 : -1;
    for (int i = 1; i < n; ++i) {
        const double t = static_cast<double>(i) / n;
        const double a = a0 + dir * sweep * t;
        const double r = r0 + (r1 - r0) * t;
        out.push_back({center.x + r * std::cos(a), center.y + r * std::sin(a)});
    }
    out.push_back(end);
}

double RingArea(const FabRing& ring) {
    double twice = 0;
    for (size_t i = 0, n = ring.size(); i < n; ++i) {
        const FabPoint& p = ring[i];
        const FabPoint& q = ring[(i + 1) % n];
        twice += p.x * q.y - q.x * p.y;
    }
    return twice / 2;
}

FabRing ConvexHull(std::vector<FabPoint> points) {
    std::sort(points.begin(), points.end(),
              [](const FabPoint& a, const FabPoint& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    if (points.size() < 3) return points;
    const auto cross = [](const FabPoint& o, const FabPoint& a, const FabPoint& b) {
        return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
    };
    FabRing hull(2 * points.size());
    size_t k = 0;
    for (const FabPoint& p : points) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], p) <= 0) --k;
        hull[k++] = p;
    }
    for (size_t i = points.size() - 1, t = k + 1; i-- > 0;) {
        while (k >= t && cross(hull[k - 2], hull[k - 1], points[i]) <= 0) --k;
        hull[k++] = points[i];
    }
    hull.resize(k - 1);
    return hull;
}

namespace {
FabRing RectangleRing(double w, double h) {
    return {{-w / 2, -h / 2}, {w / 2, -h / 2}, {w / 2, h / 2}, {-w / 2, h / 2}};
}

FabRing ObroundRing(double w, double h) {
    // Two half circles joined by the straight sides, along the longer axis.
    FabRing ring;
    const bool wide = w >= h;
    const double r = (wide ? h : w) / 2;
    const double half = (wide ? w : h) / 2 - r;
    const FabPoint c0 = wide ? FabPoint{half, 0} : FabPoint{0, half};
    const FabPoint c1 = wide ? FabPoint{-half, 0} : FabPoint{0, -half};
    const double a0 = wide ? -std::numbers::pi / 2 : 0;
    const int n = std::max(4, ArcChordCount(r, std::numbers::pi));
    for (int side = 0; side < 2; ++side) {
        const FabPoint c = side == 0 ? c0 : c1;
        for (int i = 0; i <= n; ++i) {
            const double a = a0 + side * std::numbers::pi + std::numbers::pi * i / n;
            ring.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
        }
    }
    return ring;
}

bool Positive(double v) {
    return std::isfinite(v) && v > 0;
}
}  // namespace

std::string StandardApertureShape(char code, const std::vector<double>& p, GerberAperture& out) {
    for (double v : p)
        if (!std::isfinite(v)) return "a parameter that is not a finite number";
    size_t holeAt = 0;
    switch (code) {
        case 'C':
            if (p.empty() || p.size() > 2) return "1 or 2 parameters (diameter[Xhole])";
            if (!(p[0] >= 0)) return "a diameter of 0 or more";
            out.kind = eApertureKind::kCircle;
            out.diameter = p[0];
            if (p[0] > 0) out.shape.push_back({CircleRing({0, 0}, p[0] / 2), true});
            holeAt = 1;
            break;
        case 'R':
        case 'O':
            if (p.size() < 2 || p.size() > 3) return "2 or 3 parameters (widthXheight[Xhole])";
            if (!Positive(p[0]) || !Positive(p[1])) return "a width and a height greater than 0";
            out.kind = code == 'R' ? eApertureKind::kRectangle : eApertureKind::kObround;
            out.shape.push_back({code == 'R' ? RectangleRing(p[0], p[1]) : ObroundRing(p[0], p[1]), true});
            holeAt = 2;
            break;
        case 'P': {
            if (p.size() < 2 || p.size() > 4)
                return "2 to 4 parameters (diameterXvertices[Xrotation[Xhole]])";
            if (!Positive(p[0])) return "an outer diameter greater than 0";
            if (p[1] != std::floor(p[1]) || p[1] < 3 || p[1] > 12) return "from 3 to 12 vertices";
            out.kind = eApertureKind::kPolygon;
            const int n = static_cast<int>(p[1]);
            const double rot = p.size() > 2 ? p[2] * std::numbers::pi / 180 : 0;
            FabRing ring;
            for (int i = 0; i < n; ++i) {
                const double a = rot + kTwoPi * i / n;
                ring.push_back({p[0] / 2 * std::cos(a), p[0] / 2 * std::sin(a)});
            }
            out.shape.push_back({ring, true});
            holeAt = 3;
            break;
        }
        default:
            return "an aperture template C, R, O, P or the name of a macro";
    }
    if (p.size() > holeAt) {
        if (!Positive(p[holeAt])) return "a hole diameter greater than 0";
        out.shape.push_back({CircleRing({0, 0}, p[holeAt] / 2), false});
    }
    out.convex = out.shape.size() == 1;
    return {};
}

}  // namespace qm::fab

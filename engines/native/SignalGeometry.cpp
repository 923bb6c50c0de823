#include "SignalGeometry.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <unordered_map>

namespace qm::native {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

struct ArcSweep {
    double radius = 0;
    double from = 0;   // angle of the start about the centre
    double sweep = 0;  // signed: positive counterclockwise
};

ArcSweep SweepOf(const Feature& f) {
    ArcSweep a;
    a.radius = std::hypot(f.start.x - f.center.x, f.start.y - f.center.y);
    a.from = std::atan2(f.start.y - f.center.y, f.start.x - f.center.x);
    const double to = std::atan2(f.end.y - f.center.y, f.end.x - f.center.x);
    double d = f.ccw ? to - a.from : a.from - to;
    while (d <= 0) d += kTwoPi;  // start == end: the whole circle
    while (d > kTwoPi) d -= kTwoPi;
    a.sweep = f.ccw ? d : -d;
    return a;
}

// The point a fraction `t` along a trace's centre line from its start.
fab::FabPoint PointAlong(const Feature& f, double t) {
    if (f.arc) {
        const ArcSweep a = SweepOf(f);
        const double angle = a.from + t * a.sweep;
        return {f.center.x + a.radius * std::cos(angle), f.center.y + a.radius * std::sin(angle)};
    }
    return {f.start.x + t * (f.end.x - f.start.x), f.start.y + t * (f.end.y - f.start.y)};
}

// Trace ends meet where their points agree to 10 nm (the data's 1 nm steps
// with room for arcs whose end the file rounds).
using NodeKey = std::pair<long long, long long>;
NodeKey KeyOf(fab::FabPoint p) {
    return {std::llround(p.x * 1e5), std::llround(p.y * 1e5)};
}

struct End {
    int segment;
    bool atEnd;  // the segment's end (true) or start (false) lies at the node
};

struct PreparedDeleter {
    GEOSContextHandle_t context = nullptr;
    void operator()(const GEOSPreparedGeometry* p) const {
        if (p) GEOSPreparedGeom_destroy_r(context, p);
    }
};

}  // namespace

double StrokeLength(const Feature& f) {
    if (f.arc) {
        const ArcSweep a = SweepOf(f);
        return a.radius * std::abs(a.sweep);
    }
    return std::hypot(f.end.x - f.start.x, f.end.y - f.start.y);
}

fab::FabPoint StrokeMiddle(const Feature& f) {
    return PointAlong(f, 0.5);
}

fab::FabPoint LeavingDirection(const Feature& f, bool atEnd) {
    fab::FabPoint d;
    if (f.arc) {
        const fab::FabPoint p = atEnd ? f.end : f.start;
        const double rx = p.x - f.center.x, ry = p.y - f.center.y;
        // The way the arc runs at p, counterclockwise or not; from its end
        // the way back into it.
        d = f.ccw ? fab::FabPoint{-ry, rx} : fab::FabPoint{ry, -rx};
        if (atEnd) d = {-d.x, -d.y};
    } else {
        d = atEnd ? fab::FabPoint{f.start.x - f.end.x, f.start.y - f.end.y}
                  : fab::FabPoint{f.end.x - f.start.x, f.end.y - f.start.y};
    }
    const double n = std::hypot(d.x, d.y);
    return n > 0 ? fab::FabPoint{d.x / n, d.y / n} : fab::FabPoint{};
}

std::vector<TraceRun> TraceRuns(const CopperLayer& copper, const fab::FabGeometry& geometry) {
    const Board& board = copper.board();
    GEOSContextHandle_t ctx = geometry.Context();
    std::map<NodeKey, std::vector<End>> nodes;
    std::vector<int> segments;
    for (int id : copper.copper()) {
        const Feature& f = board.features[static_cast<size_t>(id)];
        if (f.kind != eFeatureKind::kTrace) continue;
        segments.push_back(id);
        nodes[KeyOf(f.start)].push_back({id, false});
        nodes[KeyOf(f.end)].push_back({id, true});
    }
    if (segments.empty()) return {};

    // The pad or plane of the segment's own conductor that covers a point,
    // or -1. Large planes are prepared once.
    std::unordered_map<int, std::unique_ptr<const GEOSPreparedGeometry, PreparedDeleter>> prepared;
    auto coverOf = [&](int segment, fab::FabPoint p) {
        fab::GeosPtr point = geometry.Own(GEOSGeom_createPointFromXY_r(ctx, p.x, p.y));
        for (int other : copper.Touching(segment)) {
            const Feature& o = board.features[static_cast<size_t>(other)];
            if (!(IsPad(o.kind) || o.kind == eFeatureKind::kPlane) || !copper.SameConductor(segment, other))
                continue;
            if (p.x < o.box.minX || p.x > o.box.maxX || p.y < o.box.minY || p.y > o.box.maxY) continue;
            if (!point) continue;
            if (GEOSGetNumCoordinates_r(ctx, o.shape.get()) <= 64) {
                if (GEOSIntersects_r(ctx, o.shape.get(), point.get()) == 1) return other;
                continue;
            }
            auto& prep = prepared[other];
            if (!prep) prep = {GEOSPrepare_r(ctx, o.shape.get()), PreparedDeleter{ctx}};
            if (prep && GEOSPreparedIntersects_r(ctx, prep.get(), point.get()) == 1) return other;
        }
        return -1;
    };
    // A node stops a run when it is no plain joint of two segments, or when
    // copper other than trace (a pad, a via, a plane) takes the trace there.
    std::map<NodeKey, int> cover;  // the covering feature of a stop, -1 for a branch or a free end
    std::map<NodeKey, bool> stop;
    for (auto& [key, ends] : nodes) {
        const Feature& f = board.features[static_cast<size_t>(ends.front().segment)];
        const int c = coverOf(ends.front().segment, ends.front().atEnd ? f.end : f.start);
        cover[key] = c;
        stop[key] = ends.size() != 2 || c >= 0;
    }

    std::vector<char> used(board.features.size(), 0);
    std::vector<TraceRun> runs;
    auto walk = [&](NodeKey from, End first) {
        TraceRun run;
        run.width = -1;
        NodeKey node = from;
        End e = first;
        std::vector<bool> forward;
        while (true) {
            if (used[static_cast<size_t>(e.segment)]) break;
            used[static_cast<size_t>(e.segment)] = 1;
            const Feature& f = board.features[static_cast<size_t>(e.segment)];
            run.segments.push_back(e.segment);
            forward.push_back(!e.atEnd);
            run.length += StrokeLength(f);
            run.width = run.width < 0 ? f.width : std::min(run.width, f.width);
            node = KeyOf(e.atEnd ? f.start : f.end);
            if (stop[node]) break;
            const std::vector<End>& there = nodes[node];
            // The other segment at the joint, entered from its end at the node.
            e = there[0].segment == e.segment && there[0].atEnd != e.atEnd ? there[1] : there[0];
        }
        if (run.segments.empty()) return;
        // A piece of trace that starts and ends in one pad and lies in it is
        // no trace of its own.
        const int c0 = cover[from], c1 = cover[node];
        if (c0 >= 0 && c0 == c1) {
            const Feature& mid = board.features[static_cast<size_t>(run.segments[run.segments.size() / 2])];
            const fab::FabPoint m = StrokeMiddle(mid);
            const Feature& pad = board.features[static_cast<size_t>(c0)];
            fab::GeosPtr point = geometry.Own(GEOSGeom_createPointFromXY_r(ctx, m.x, m.y));
            if (point && GEOSIntersects_r(ctx, pad.shape.get(), point.get()) == 1) return;
        }
        double half = run.length / 2;
        bool placed = false;
        run.box = board.features[static_cast<size_t>(run.segments[0])].box;
        for (size_t i = 0; i < run.segments.size(); ++i) {
            const Feature& f = board.features[static_cast<size_t>(run.segments[i])];
            run.box.minX = std::min(run.box.minX, f.box.minX);
            run.box.minY = std::min(run.box.minY, f.box.minY);
            run.box.maxX = std::max(run.box.maxX, f.box.maxX);
            run.box.maxY = std::max(run.box.maxY, f.box.maxY);
            const double l = StrokeLength(f);
            if (!placed && (half <= l || i + 1 == run.segments.size())) {
                const double t = l > 0 ? std::clamp(half / l, 0.0, 1.0) : 0.5;
                run.middle = PointAlong(f, forward[i] ? t : 1 - t);
                placed = true;
            }
            half -= l;
        }
        runs.push_back(std::move(run));
    };
    for (auto& [key, ends] : nodes)
        if (stop[key])
            for (const End& e : ends) walk(key, e);
    // What is left are closed loops of plain joints.
    for (int id : segments)
        if (!used[static_cast<size_t>(id)])
            walk(KeyOf(board.features[static_cast<size_t>(id)].start), {id, false});
    return runs;
}

}  // namespace qm::native

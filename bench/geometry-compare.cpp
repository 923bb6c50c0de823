// GEOS against Boost.Geometry on the polygons of real Gerber layers: the two
// jobs the checks need most, the union of every object of a layer and the
// distances between features that lie close to each other.
//
// Usage: bench_geometry_compare FILE.gbr... (bench/geometry-bench.sh makes the
// files with kicad-cli from the KiCad demo boards). Prints one line per file
// and library: objects, union time and area, pairs within the query distance
// and their time.
#include <geos_c.h>

// Boost 1.74's envelope code trips GCC 12's maybe-uninitialized warning
// inside Boost itself at -O2; the warning is silenced for its headers only.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <boost/geometry.hpp>
#include <boost/geometry/geometries/box.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>
#include <boost/geometry/index/rtree.hpp>
#pragma GCC diagnostic pop
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "fabdata/Geometry.h"
#include "fabdata/GerberReader.h"

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Features closer than this are measured, as a proximity check would.
constexpr double kQueryMm = 0.25;

// Each object's outer dark ring, the common case of copper features
// (pads, tracks, region contours); objects with holes keep their outline.
std::vector<qm::fab::FabRing> Outlines(const qm::fab::GerberImage& image) {
    std::vector<qm::fab::FabRing> rings;
    std::vector<qm::fab::GerberContour> contours;
    for (const qm::fab::GerberObject& o : image.objects) {
        if (!o.dark) continue;
        qm::fab::GerberObjectContours(image, o, contours);
        for (const qm::fab::GerberContour& c : contours)
            if (c.dark && c.ring.size() >= 3) rings.push_back(c.ring);
    }
    return rings;
}

void RunGeos(const std::vector<qm::fab::FabRing>& rings) {
    qm::fab::FabGeometry geometry;
    GEOSContextHandle_t h = geometry.Context();
    auto t0 = Clock::now();
    std::vector<qm::fab::GeosPtr> parts;
    for (const qm::fab::FabRing& r : rings) parts.push_back(geometry.Ring(r));
    const double build = Seconds(t0);
    std::vector<const GEOSGeometry*> features;
    for (const qm::fab::GeosPtr& p : parts)
        if (p) features.push_back(p.get());
    // Distances: an STR tree of the features, each queried with its box grown
    // by the distance; pairs counted once.
    t0 = Clock::now();
    GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
    for (size_t i = 0; i < features.size(); ++i)
        GEOSSTRtree_insert_r(h, tree, features[i], reinterpret_cast<void*>(i));
    struct Query {
        GEOSContextHandle_t h;
        const std::vector<const GEOSGeometry*>* features;
        size_t self;
        long pairs;
    } q{h, &features, 0, 0};
    for (size_t i = 0; i < features.size(); ++i) {
        q.self = i;
        GEOSGeometry* grown = GEOSBuffer_r(h, GEOSEnvelope_r(h, features[i]), kQueryMm, 1);
        GEOSSTRtree_query_r(
            h, tree, grown,
            [](void* item, void* data) {
                Query* q = static_cast<Query*>(data);
                const size_t j = reinterpret_cast<size_t>(item);
                if (j <= q->self) return;
                double d = 0;
                if (GEOSDistance_r(q->h, (*q->features)[q->self], (*q->features)[j], &d) == 1 && d < kQueryMm)
                    ++q->pairs;
            },
            &q);
        GEOSGeom_destroy_r(h, grown);
    }
    GEOSSTRtree_destroy_r(h, tree);
    const double distance = Seconds(t0);
    t0 = Clock::now();
    qm::fab::GeosPtr all = geometry.Union(parts);
    const double unite = Seconds(t0);
    std::printf(
        "  GEOS          %8zu features  build %7.3f s  union %7.3f s (area %.4f mm2)  %ld pairs < %.2f mm in "
        "%7.3f s\n",
        features.size(), build, unite, geometry.Area(all.get()), q.pairs, kQueryMm, distance);
}

using Point = bg::model::d2::point_xy<double>;
using Polygon = bg::model::polygon<Point>;
using Multi = bg::model::multi_polygon<Polygon>;
using Box = bg::model::box<Point>;

// Pairwise union in a balanced tree, the cascade Boost.Geometry leaves to
// its caller.
Multi Cascade(std::vector<Multi>& parts, size_t from, size_t to) {
    if (to - from == 1) return parts[from];
    const size_t mid = (from + to) / 2;
    Multi a = Cascade(parts, from, mid), b = Cascade(parts, mid, to), out;
    bg::union_(a, b, out);
    return out;
}

void RunBoost(const std::vector<qm::fab::FabRing>& rings) {
    auto t0 = Clock::now();
    std::vector<Polygon> polygons;
    size_t invalid = 0;
    for (const qm::fab::FabRing& r : rings) {
        Polygon p;
        for (const qm::fab::FabPoint& v : r) bg::append(p.outer(), Point(v.x, v.y));
        bg::correct(p);
        // Boost.Geometry's operations need valid input; a self-touching ring
        // (a region with a cut-in) is left out and counted.
        if (!bg::is_valid(p)) {
            ++invalid;
            continue;
        }
        polygons.push_back(std::move(p));
    }
    const double build = Seconds(t0);
    t0 = Clock::now();
    std::vector<std::pair<Box, size_t>> boxes;
    for (size_t i = 0; i < polygons.size(); ++i) {
        double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
        for (const Point& p : polygons[i].outer()) {
            x0 = std::min(x0, p.x());
            y0 = std::min(y0, p.y());
            x1 = std::max(x1, p.x());
            y1 = std::max(y1, p.y());
        }
        boxes.emplace_back(Box(Point(x0, y0), Point(x1, y1)), i);
    }
    bgi::rtree<std::pair<Box, size_t>, bgi::rstar<16>> tree(boxes.begin(), boxes.end());
    long pairs = 0;
    std::vector<std::pair<Box, size_t>> near;
    for (size_t i = 0; i < polygons.size(); ++i) {
        Box b = boxes[i].first;
        b.min_corner().x(b.min_corner().x() - kQueryMm);
        b.min_corner().y(b.min_corner().y() - kQueryMm);
        b.max_corner().x(b.max_corner().x() + kQueryMm);
        b.max_corner().y(b.max_corner().y() + kQueryMm);
        near.clear();
        tree.query(bgi::intersects(b), std::back_inserter(near));
        for (const auto& [box, j] : near)
            if (j > i && bg::distance(polygons[i], polygons[j]) < kQueryMm) ++pairs;
    }
    const double distance = Seconds(t0);
    t0 = Clock::now();
    std::vector<Multi> parts;
    for (const Polygon& p : polygons) parts.push_back(Multi{p});
    const Multi all = parts.empty() ? Multi{} : Cascade(parts, 0, parts.size());
    const double unite = Seconds(t0);
    std::printf(
        "  Boost.Geometry%8zu features  build %7.3f s  union %7.3f s (area %.4f mm2)  %ld pairs < %.2f mm in "
        "%7.3f s"
        "  (%zu invalid rings left out)\n",
        polygons.size(), build, unite, bg::area(all), pairs, kQueryMm, distance, invalid);
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        qm::fab::GerberImage image;
        std::vector<qm::fab::FabError> errors;
        if (!qm::fab::ReadGerberFile(argv[i], image, errors)) {
            std::fprintf(stderr, "%s\n", qm::fab::FormatFabError(errors[0]).c_str());
            return 1;
        }
        const std::vector<qm::fab::FabRing> rings = Outlines(image);
        std::printf("%s: %zu objects\n", argv[i], image.objects.size());
        RunGeos(rings);
        RunBoost(rings);
        std::fflush(stdout);
    }
    return 0;
}

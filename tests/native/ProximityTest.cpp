// The proximity search against distances worked out by hand: discs and
// round-ended traces scattered at random, whose true gaps follow from their
// centres, centre lines and radii alone (point-to-segment and
// segment-to-segment distances less the radii), so the reference shares
// nothing with the spatial index or GEOS's distance.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <utility>

#include "HandBoard.h"
#include "Proximity.h"

namespace qm::native {
namespace {

using fab::FabPoint;

struct Capsule {
    FabPoint a, b;  // the centre line (a == b for a disc)
    double r = 0;
};

double PointSegment(FabPoint p, FabPoint a, FabPoint b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

double Cross(FabPoint o, FabPoint a, FabPoint b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

double SegmentSegment(FabPoint a, FabPoint b, FabPoint c, FabPoint d) {
    const double d1 = Cross(a, b, c), d2 = Cross(a, b, d), d3 = Cross(c, d, a), d4 = Cross(c, d, b);
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return 0;
    return std::min(
        {PointSegment(a, c, d), PointSegment(b, c, d), PointSegment(c, a, b), PointSegment(d, a, b)});
}

// The true gap of two capsules; negative when they overlap.
double Gap(const Capsule& p, const Capsule& q) {
    return SegmentSegment(p.a, p.b, q.a, q.b) - p.r - q.r;
}

// Enough chords that a polygon's gap stays within 2e-5 mm of the circles' (two
// sagittas of at most 7.5e-6 mm each at a radius of 0.4 mm).
constexpr int kFineSegments = 128;
constexpr double kBand = 2e-5;

struct Scatter {
    Board board;
    std::vector<int> ids;
    std::vector<Capsule> shapes;  // by position in ids
    std::map<int, size_t> at;

    explicit Scatter(unsigned seed, int discs, int traces) {
        const int layer = test::AddCopperLayer(board, 1, "F.Cu");
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> pos(0, 12), rad(0.05, 0.4), len(-2, 2);
        for (int i = 0; i < discs + traces; ++i) {
            Capsule c;
            c.a = {pos(rng), pos(rng)};
            c.r = rad(rng);
            c.b = i < discs ? c.a : FabPoint{c.a.x + len(rng), c.a.y + len(rng)};
            const int id = i < discs ? test::AddDisc(board, layer, eFeatureKind::kViaPad, c.a.x, c.a.y,
                                                     2 * c.r, {}, kFineSegments)
                                     : test::AddTrace(board, layer, c.a.x, c.a.y, c.b.x, c.b.y, 2 * c.r, {},
                                                      eFeatureKind::kTrace, kFineSegments);
            at[id] = shapes.size();
            ids.push_back(id);
            shapes.push_back(c);
        }
    }
    const Capsule& Of(int id) const { return shapes[at.at(id)]; }
};

// Every pair the search returns is a true near pair with the true gap, its
// closest points lie on the two outlines, and every true near pair clear of
// the band around the reach is found.
void ExpectMatchesReference(const Scatter& s, const std::vector<NearPair>& found,
                            const std::vector<int>& first, const std::vector<int>& second, double reach,
                            bool sameSet) {
    std::map<std::pair<int, int>, int> seen;
    for (const NearPair& p : found) {
        const Capsule& ca = s.Of(p.a);
        const Capsule& cb = s.Of(p.b);
        const double gap = Gap(ca, cb);
        SCOPED_TRACE(testing::Message() << p.a << "-" << p.b << " gap " << gap);
        EXPECT_LT(gap, reach + kBand);
        EXPECT_NEAR(p.distance, std::max(gap, 0.0), kBand);
        EXPECT_NEAR(std::hypot(p.pa.x - p.pb.x, p.pa.y - p.pb.y), p.distance, 1e-9);
        if (gap > kBand) {  // separate: the points lie on the outlines
            EXPECT_NEAR(PointSegment(p.pa, ca.a, ca.b), ca.r, kBand);
            EXPECT_NEAR(PointSegment(p.pb, cb.a, cb.b), cb.r, kBand);
        }
        const std::pair<int, int> key(p.a, p.b);
        EXPECT_EQ(++seen[key], 1) << "a pair came twice";
        EXPECT_NE(p.a, p.b);
    }
    int expected = 0;
    for (int a : first)
        for (int b : second) {
            if (a == b || (sameSet && b < a)) continue;
            if (Gap(s.Of(a), s.Of(b)) >= reach - kBand) continue;
            ++expected;
            const std::pair<int, int> key(a, b);
            EXPECT_TRUE(seen.count(key)) << "missed " << a << "-" << b << " gap " << Gap(s.Of(a), s.Of(b));
        }
    EXPECT_GT(expected, 20) << "the scatter should hold near pairs";
}

TEST(Proximity, OneSetMatchesTheHandWorkedGaps) {
    for (unsigned seed : {1u, 7u, 42u}) {
        SCOPED_TRACE(seed);
        const Scatter s(seed, 60, 60);
        for (double reach : {0.05, 0.3}) {
            SCOPED_TRACE(reach);
            const auto found = NearPairs(s.board, s.ids, s.ids, reach, *s.board.geometry, true);
            ExpectMatchesReference(s, found, s.ids, s.ids, reach, true);
        }
    }
}

TEST(Proximity, TwoSetsMatchTheHandWorkedGaps) {
    const Scatter s(3, 80, 80);
    const std::vector<int> discs(s.ids.begin(), s.ids.begin() + 80), traces(s.ids.begin() + 80, s.ids.end());
    fab::FabGeometry own;  // a context of the caller's thread, not the board's
    const auto found = NearPairs(s.board, discs, traces, 0.25, own);
    ExpectMatchesReference(s, found, discs, traces, 0.25, false);
    for (const NearPair& p : found) {
        EXPECT_LT(p.a, 80);
        EXPECT_GE(p.b, 80);
    }
}

TEST(Proximity, KeepRefusesPairsBeforeTheyAreMeasured) {
    const Scatter s(5, 40, 40);
    int asked = 0;
    const auto found = NearPairs(s.board, s.ids, s.ids, 0.3, *s.board.geometry, true, [&](int a, int b) {
        ++asked;
        return (a + b) % 2 == 0;
    });
    EXPECT_GT(asked, 0);
    for (const NearPair& p : found) EXPECT_EQ((p.a + p.b) % 2, 0);
    const auto all = NearPairs(s.board, s.ids, s.ids, 0.3, *s.board.geometry, true);
    const auto even =
        std::count_if(all.begin(), all.end(), [](const NearPair& p) { return (p.a + p.b) % 2 == 0; });
    EXPECT_EQ(static_cast<long>(found.size()), even);
}

// A reach of 0 finds what touches or overlaps, and nothing a hair apart; a
// gap equal to the reach is not closer than it.
TEST(Proximity, TouchingAndTheReachItself) {
    Board board;
    const int layer = test::AddCopperLayer(board, 1, "F.Cu");
    const int left = test::AddRect(board, layer, eFeatureKind::kSmdPad, 0, 0, 1, 1);
    const int touching = test::AddRect(board, layer, eFeatureKind::kSmdPad, 1, 0, 1, 1);    // shares x = 0.5
    const int apart = test::AddRect(board, layer, eFeatureKind::kSmdPad, 0, 1.25, 1, 1);    // 0.25 above
    const int corner = test::AddRect(board, layer, eFeatureKind::kSmdPad, 1.2, 1.2, 1, 1);  // diagonal
    const std::vector<int> all{left, touching, apart, corner};
    auto pairs = NearPairs(board, all, all, 0, *board.geometry, true);
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0].a, left);
    EXPECT_EQ(pairs[0].b, touching);
    EXPECT_EQ(pairs[0].distance, 0);

    // left to corner: the corners (0.5,0.5) and (0.7,0.7) lie 0.2 * sqrt 2
    // apart, within the box grown by a reach of 0.25 but farther than it;
    // `apart` lies exactly at the reach.
    pairs = NearPairs(board, std::vector<int>{left}, std::vector<int>{apart, corner}, 0.25, *board.geometry);
    EXPECT_TRUE(pairs.empty());
    pairs = NearPairs(board, std::vector<int>{left}, std::vector<int>{apart, corner}, 0.29, *board.geometry);
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_NEAR(pairs[0].distance, 0.25, 1e-12);
    EXPECT_NEAR(pairs[1].distance, 0.2 * std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(pairs[1].pa.x, 0.5, 1e-12);
    EXPECT_NEAR(pairs[1].pb.y, 0.7, 1e-12);
}

// A large shape (a plane of many vertices, prepared once) measured against
// many small ones gives the same gaps as small shapes do, and features
// without a shape or with an index out of range are passed over.
TEST(Proximity, LargeShapesAndMissingOnes) {
    Board board;
    const int layer = test::AddCopperLayer(board, 1, "F.Cu");
    std::vector<FabPoint> ring;  // a 10 mm square, its sides cut into 100 steps each
    for (int side = 0; side < 4; ++side)
        for (int i = 0; i < 100; ++i) {
            const double t = i / 10.0;
            const FabPoint p[4] = {{t, 0}, {10, t}, {10 - t, 10}, {0, 10 - t}};
            ring.push_back(p[side]);
        }
    const int plane = test::AddRegion(board, layer, ring);
    std::vector<int> pads;
    for (int i = 0; i < 36; ++i)  // right of the square at gaps 0.105, 0.115, ...
        pads.push_back(test::AddDisc(board, layer, eFeatureKind::kSmdPad, 10 + 0.105 + 0.01 * i + 0.25,
                                     0.25 + 0.25 * i, 0.5, {}, kFineSegments));
    Feature hollow;
    hollow.layer = layer;
    board.features.push_back(std::move(hollow));
    pads.push_back(static_cast<int>(board.features.size()) - 1);
    pads.push_back(9999);
    const auto found = NearPairs(board, std::vector<int>{plane}, pads, 0.3, *board.geometry);
    ASSERT_EQ(found.size(), 20u);  // gaps 0.105 .. 0.295
    for (size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i].b, pads[i]);
        EXPECT_NEAR(found[i].distance, 0.105 + 0.01 * static_cast<double>(i), kBand);
        EXPECT_NEAR(found[i].pa.x, 10, 1e-9);  // on the plane's edge
    }
    const auto reversed = NearPairs(board, pads, std::vector<int>{plane}, 0.3, *board.geometry);
    ASSERT_EQ(reversed.size(), 20u);
    for (const NearPair& p : reversed) EXPECT_NEAR(p.pb.x, 10, 1e-9);
}

// Shapes on a large area or wholly inside it lie at no distance from it,
// though its outline is away from them; a shape beside it is measured to
// its outline.
TEST(Proximity, ShapesOnAndInsideALargeArea) {
    Board board;
    const int layer = test::AddCopperLayer(board, 1, "F.Cu");
    std::vector<FabPoint> ring;  // a 10 mm square, its sides cut into 100 steps each
    for (int side = 0; side < 4; ++side)
        for (int i = 0; i < 100; ++i) {
            const double t = i / 10.0;
            const FabPoint p[4] = {{t, 0}, {10, t}, {10 - t, 10}, {0, 10 - t}};
            ring.push_back(p[side]);
        }
    const int plane = test::AddRegion(board, layer, ring);
    const std::vector<int> pads = {
        test::AddDisc(board, layer, eFeatureKind::kSmdPad, 5, 5, 0.5, {}, kFineSegments),     // inside
        test::AddDisc(board, layer, eFeatureKind::kSmdPad, 10, 5, 0.5, {}, kFineSegments),    // on the edge
        test::AddDisc(board, layer, eFeatureKind::kSmdPad, 10.4, 3, 0.5, {}, kFineSegments),  // 0.15 beside
    };
    for (bool reversed : {false, true}) {
        SCOPED_TRACE(reversed);
        const std::vector<int> one{plane};
        const auto found = reversed ? NearPairs(board, pads, one, 0.3, *board.geometry)
                                    : NearPairs(board, one, pads, 0.3, *board.geometry);
        ASSERT_EQ(found.size(), 3u);
        const double gaps[] = {0, 0, 0.15};
        for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(found[i].distance, gaps[i], kBand);
        const NearPair& beside = found[2];
        EXPECT_NEAR(reversed ? beside.pb.x : beside.pa.x, 10, 1e-9);
        EXPECT_NEAR(reversed ? beside.pa.x : beside.pb.x, 10.15, kBand);
    }
}

// Shapes of two lists are numbered by their place in each: the first of one
// and the first of the other are two shapes, and may be a pair.
TEST(Proximity, ShapesOfTwoListsNumberedApart) {
    Board board;
    const int layer = test::AddCopperLayer(board, 1, "F.Cu");
    const int hole = test::AddRect(board, layer, eFeatureKind::kPlane, 0, 0, 2, 2);
    const int pad = test::AddRect(board, layer, eFeatureKind::kSmdPad, 0, 0, 1, 1);
    const int far = test::AddRect(board, layer, eFeatureKind::kSmdPad, 1.4, 0, 1, 1);
    const std::vector<const GEOSGeometry*> holes{board.features[hole].shape.get()};
    const std::vector<const GEOSGeometry*> pads{board.features[pad].shape.get(),
                                                board.features[far].shape.get()};
    const auto pairs = NearShapePairs(holes, pads, 0.0, *board.geometry);
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0].a, 0);
    EXPECT_EQ(pairs[0].b, 0);
    EXPECT_EQ(pairs[1].b, 1);
    const auto within = NearShapePairs(pads, pads, 0.45, *board.geometry, true);
    ASSERT_EQ(within.size(), 1u);
    EXPECT_NEAR(within[0].distance, 0.4, 1e-12);
}

}  // namespace
}  // namespace qm::native

// KLayout's width and space checks on copper written by our GDS writer, on a
// fixture whose gaps and widths are known from its coordinates.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "env/TempTree.h"
#include "fabdata/GerberReader.h"
#include "peers/CopperFixture.h"
#include "peers/Klayout.h"

namespace qm::peers {
namespace {

#define REQUIRE_KLAYOUT() \
    if (!HaveKlayout()) GTEST_SKIP() << "KLayout is missing: run scripts/install-deps"

struct Fixture {
    fab::FabGeometry geometry;
    fab::GerberImage image;
    std::vector<fab::GeosPtr> owned;
    std::vector<GdsLayer> layers;
    test::TempTree tree;

    // The layer as objects with their nets, or (byNet false) as one shape.
    void Load(bool byNet) {
        std::vector<fab::FabError> errors;
        ASSERT_TRUE(fab::ReadGerberText(kCopperFixture, "copper.gbr", image, errors));
        GdsLayer layer;
        if (byNet) {
            for (const fab::GerberObject& o : image.objects) {
                owned.push_back(geometry.Object(image, o));
                layer.shapes.push_back({owned.back().get(), image.attributes[o.attributes].net});
            }
        } else {
            owned.push_back(geometry.Image(image));
            layer.shapes.push_back({owned.back().get(), ""});
        }
        layers = {layer};
    }

    std::vector<NetPlace> Run(double width, double space, bool byNet) {
        std::string error;
        const std::string gds = tree.Path("copper.gds");
        EXPECT_TRUE(WriteGds(gds, geometry, layers, error)) << error;
        std::vector<EdgePair> pairs;
        EXPECT_TRUE(RunKlayout(gds, {{1, width, space, byNet}}, tree.Root(), pairs, error)) << error;
        return NetLocator(geometry, layers).Places(pairs);
    }
};

struct Expected {
    std::string netA, netB;
    double distance;
};

std::string Describe(const std::vector<NetPlace>& found) {
    std::string text;
    for (const NetPlace& p : found)
        text += (p.width ? "width " : "space ") + p.netA + "/" + p.netB + " " + std::to_string(p.distance) +
                " at " + std::to_string(p.at.x) + "," + std::to_string(p.at.y) + "\n";
    return text;
}

void ExpectPlaces(const std::vector<NetPlace>& found, const std::vector<Expected>& expected, bool width) {
    ASSERT_EQ(found.size(), expected.size()) << Describe(found);
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].netA + "/" + expected[i].netB);
        EXPECT_EQ(found[i].width, width);
        EXPECT_EQ(found[i].netA, expected[i].netA);
        EXPECT_EQ(found[i].netB, expected[i].netB);
        // Arcs are drawn with chords within 0.5 µm of the circle.
        EXPECT_NEAR(found[i].distance, expected[i].distance, 0.001);
    }
}

TEST(KlayoutSpace, FindsEveryGapBetweenNetsUnderTheLimitAndNoneWithinOneNet) {
    REQUIRE_KLAYOUT();
    Fixture f;
    f.Load(true);
    // C's end at (10, 0.8) with radius 0.1 and E's pad at (11, 1.5) with radius 0.5.
    const double ce = std::sqrt(1.0 * 1.0 + 0.7 * 0.7) - 0.6;
    // A's two tracks (0.1 mm apart) are one net: no fault between them. A
    // and C are 0.6 mm apart with B between them: a gap all the same. The
    // pad in the plane's hole is 0.5 mm from its edge: the hole is kept.
    ExpectPlaces(f.Run(0, 0.7, true),
                 {{"A", "B", 0.15}, {"A", "C", 0.6}, {"B", "C", 0.25}, {"C", "E", ce}, {"GND", "H", 0.5}},
                 false);
}

TEST(KlayoutSpace, AGapEqualToTheLimitPasses) {
    REQUIRE_KLAYOUT();
    Fixture f;
    f.Load(true);
    ExpectPlaces(f.Run(0, 0.25, true), {{"A", "B", 0.15}}, false);
}

TEST(KlayoutSpace, WithoutNetsTheGapWithinANetCountsToo) {
    REQUIRE_KLAYOUT();
    Fixture f;
    f.Load(false);
    const std::vector<NetPlace> found = f.Run(0, 0.2, false);
    // The whole layer is one shape: the gaps are told apart by their place.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].edgePairs > 1, true);
    EXPECT_NEAR(found[0].distance, 0.1, 1e-6);
}

TEST(KlayoutWidth, FindsTheNarrowTrackAndPassesOneAtTheLimit) {
    REQUIRE_KLAYOUT();
    Fixture f;
    f.Load(true);
    // A round cap's chords lie within 0.5 µm of its circle, so a track
    // exactly at the limit is judged against the limit less a micrometre.
    ExpectPlaces(f.Run(0.15 - 0.001, 0, true), {{"F", "F", 0.1}}, true);
}

}  // namespace
}  // namespace qm::peers

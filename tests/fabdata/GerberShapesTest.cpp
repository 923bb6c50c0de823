// The chords that stand for arcs and circles stay within the stated chord
// error: measured on the polygons the reader makes, as the distance from
// each chord's middle to the true circle.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "fabdata/Aperture.h"
#include "fabdata/GerberReader.h"

namespace qm::fab {
namespace {

// The largest gap between the chords of `ring` and the circle of `radius`
// around `c`; every vertex must lie on the circle.
double WorstChordGap(const FabRing& ring, FabPoint c, double radius, size_t from = 0, size_t to = SIZE_MAX) {
    double worst = 0;
    const size_t n = std::min(to, ring.size());
    for (size_t i = from; i + 1 < n; ++i) {
        const FabPoint a = ring[i], b = ring[i + 1];
        EXPECT_NEAR(std::hypot(a.x - c.x, a.y - c.y), radius, 1e-9);
        const FabPoint mid{(a.x + b.x) / 2, (a.y + b.y) / 2};
        worst = std::max(worst, radius - std::hypot(mid.x - c.x, mid.y - c.y));
    }
    return worst;
}

TEST(GerberShapes, CirclesAndArcsStayWithinTheChordError) {
    for (double radius : {0.001, 0.05, 0.3, 1.0, 12.7, 150.0, 600.0}) {
        SCOPED_TRACE(radius);
        FabRing circle = CircleRing({3, -2}, radius);
        circle.push_back(circle.front());
        EXPECT_LE(WorstChordGap(circle, {3, -2}, radius), kMaxChordErrorMm);
        for (double degrees : {1.0, 45.0, 90.0, 179.0, 271.0}) {
            const double a = degrees * std::numbers::pi / 180;
            FabRing arc{{radius, 0}};
            AppendArcPoints({radius, 0}, {radius * std::cos(a), radius * std::sin(a)}, {0, 0}, true, arc);
            EXPECT_LE(WorstChordGap(arc, {0, 0}, radius), kMaxChordErrorMm) << degrees;
        }
    }
}

// A flashed circle and an arc drawn with a circle, through the whole reader:
// the outer edge of the arc's band keeps the bound too.
TEST(GerberShapes, ObjectsFromAFileKeepTheBound) {
    const std::string text =
        "%FSLAX46Y46*%\n%MOMM*%\n%ADD10C,40*%\n%ADD11C,2*%\nD10*\nX0Y0D03*\nD11*\nG75*\nX100000000Y0D02*\n"
        "G03X0Y100000000I-100000000J0D01*\nM02*\n";
    GerberImage image;
    std::vector<FabError> errors;
    ASSERT_TRUE(ReadGerberText(text, "arcs.gbr", image, errors));
    ASSERT_EQ(image.objects.size(), 2u);
    std::vector<GerberContour> contours;
    GerberObjectContours(image, image.objects[0], contours);
    ASSERT_EQ(contours.size(), 1u);
    FabRing flash = contours[0].ring;
    flash.push_back(flash.front());
    EXPECT_LE(WorstChordGap(flash, {0, 0}, 20), kMaxChordErrorMm);
    GerberObjectContours(image, image.objects[1], contours);
    ASSERT_FALSE(contours.empty());
    // The band: the outer arc of radius 101 first, then the inner one of 99.
    const FabRing& band = contours[0].ring;
    size_t outer = 0;
    while (outer < band.size() && std::fabs(std::hypot(band[outer].x, band[outer].y) - 101) < 1e-9) ++outer;
    ASSERT_GT(outer, 2u);
    EXPECT_LE(WorstChordGap(band, {0, 0}, 101, 0, outer), kMaxChordErrorMm);
}

}  // namespace
}  // namespace qm::fab

// Shapes of apertures and of what they draw, as polygons whose vertices lie
// on the true outline (chords at most kMaxChordErrorMm inside it).
#pragma once

#include <string>
#include <vector>

#include "fabdata/GerberImage.h"

namespace qm::fab {

// The number of chords that follow an arc of `radius` over `sweep` radians
// within the chord error (at least 1).
int ArcChordCount(double radius, double sweep);

// A circle as a counterclockwise ring.
FabRing CircleRing(FabPoint center, double radius);

// Appends the points of an arc from `start` to `end` around `center` (the end
// included, the start not). Where the two radii differ the radius changes
// evenly along the arc. Equal start and end make a full circle.
void AppendArcPoints(FabPoint start, FabPoint end, FabPoint center, bool ccw, FabRing& out);

// The sweep in radians (0, 2 pi] of that arc.
double ArcSweep(FabPoint start, FabPoint end, FabPoint center, bool ccw);

// The convex hull of the points, counterclockwise.
FabRing ConvexHull(std::vector<FabPoint> points);

// The shape of a standard aperture (C, R, O, P) from its parameters in
// millimetres (the polygon's vertex count and rotation as given). Returns an
// empty string, or what is wrong with the parameters.
std::string StandardApertureShape(char code, const std::vector<double>& params, GerberAperture& out);

// The signed area of a ring (positive when counterclockwise).
double RingArea(const FabRing& ring);

}  // namespace qm::fab

// The one search for features that come too close: pairs of features of two
// sets whose shapes lie closer than a reach, found through a spatial index
// (GEOS's STR tree) so that the work grows with n log n and the pairs found,
// not with the product of the sets.
#pragma once

#include <functional>
#include <span>
#include <vector>

#include "Board.h"

namespace qm::native {

struct NearPair {
    int a = -1;             // feature index of the first set
    int b = -1;             // feature index of the second set
    double distance = 0.0;  // mm between the shapes; 0 when they touch or overlap
    fab::FabPoint pa, pb;   // the closest points on a and on b
};

// Every pair (a of `first`, b of `second`) whose shapes are closer than
// `reach` mm, with its distance and closest points; a reach of 0 (or less)
// finds the pairs that touch or overlap (distance 0, and for the points the
// middle of where their boxes overlap: touching is not measured). When the two spans are
// the same set (`sameSet`) each unordered pair comes once and a feature is
// never paired with itself. `keep` (when given) is asked before a distance is
// measured and may refuse a pair (same net, same component, ...). Uses
// `geometry` for GEOS calls, so that threads with contexts of their own may
// search the same board at once.
std::vector<NearPair> NearPairs(const Board& board, std::span<const int> first, std::span<const int> second,
                                double reach, const fab::FabGeometry& geometry, bool sameSet = false,
                                const std::function<bool(int a, int b)>& keep = {});

// The same search on shapes that are no features of the board (the holes
// of a plane, rings around pads); `a` and `b` are then positions in the
// spans. The shapes must stay alive for the call.
std::vector<NearPair> NearShapePairs(std::span<const GEOSGeometry* const> first,
                                     std::span<const GEOSGeometry* const> second, double reach,
                                     const fab::FabGeometry& geometry, bool sameSet = false,
                                     const std::function<bool(int a, int b)>& keep = {});

}  // namespace qm::native

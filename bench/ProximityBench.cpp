// The proximity search with a plane near many features: a 60 mm square
// plane with a round clearance hole around each of 1 600 round pads (0.2 mm
// of gap each), searched for pairs within a reach that holds every pad (the
// closest points of each are looked for) and within one that holds none
// (the pairs are only tested).
#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <vector>

#include "Proximity.h"
#include "native/HandBoard.h"

namespace {

using namespace qm::native;

struct PlaneBoard {
    Board board;
    int plane = -1;
    std::vector<int> pads;

    PlaneBoard() {
        const int layer = test::AddCopperLayer(board, 1, "F.Cu");
        GEOSContextHandle_t c = board.geometry->Context();
        std::vector<GEOSGeometry*> holes;
        for (int i = 0; i < 40; ++i)
            for (int j = 0; j < 40; ++j) {
                const double x = 5 + 1.25 * i, y = 5 + 1.25 * j;
                GEOSGeometry* at = GEOSGeom_createPointFromXY_r(c, x, y);
                holes.push_back(GEOSBuffer_r(c, at, 0.5, 8));
                GEOSGeom_destroy_r(c, at);
                pads.push_back(test::AddDisc(board, layer, eFeatureKind::kSmdPad, x, y, 0.6, "S", 8));
            }
        GEOSGeometry* all = GEOSGeom_createCollection_r(c, GEOS_MULTIPOLYGON, holes.data(),
                                                        static_cast<unsigned>(holes.size()));
        GEOSGeometry* cut = GEOSUnaryUnion_r(c, all);
        GEOSGeom_destroy_r(c, all);
        GEOSGeometry* square = GEOSGeom_createRectangle_r(c, 0, 0, 60, 60);
        GEOSGeometry* shape = GEOSDifference_r(c, square, cut);
        GEOSGeom_destroy_r(c, square);
        GEOSGeom_destroy_r(c, cut);
        plane = test::AddFeature(board, layer, eFeatureKind::kPlane, shape, "GND");
    }
};

void PlaneNearPads(benchmark::State& state) {
    static PlaneBoard b;
    const double reach = static_cast<double>(state.range(0)) / 100;
    const std::vector<int> plane{b.plane};
    size_t found = 0;
    for (auto _ : state) {
        found = NearPairs(b.board, plane, b.pads, reach, *b.board.geometry).size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["pairs"] = static_cast<double>(found);
}
BENCHMARK(PlaneNearPads)->Arg(25)->Arg(15)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

#include "peers/Klayout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <tuple>

#include "platform/exec/HVXRunExecAndWait.h"

namespace qm::peers {
namespace {

constexpr double kNmPerMm = 1e6;
constexpr double kMaxGdsMm = 2000.0;
// The points of one XY record (8 bytes each; KLayout warns of a record over
// 32 kB).
constexpr size_t kPointsPerRecord = 4000;

class GdsOut {
public:
    explicit GdsOut(std::ofstream& out) : out_(out) {}

    void Record(uint8_t type, uint8_t data, const std::string& bytes) {
        const size_t length = bytes.size() + 4;
        Put16(static_cast<uint16_t>(length));
        out_.put(static_cast<char>(type));
        out_.put(static_cast<char>(data));
        out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    void Int16s(uint8_t type, std::initializer_list<int> values) {
        std::string b;
        for (int v : values) Append16(b, static_cast<uint16_t>(v));
        Record(type, 0x02, b);
    }
    void Text(uint8_t type, std::string s) {
        if (s.size() % 2) s.push_back('\0');
        Record(type, 0x06, s);
    }
    void Reals(uint8_t type, std::initializer_list<double> values) {
        std::string b;
        for (double v : values) AppendReal(b, v);
        Record(type, 0x05, b);
    }
    void Points(const std::vector<std::pair<int32_t, int32_t>>& pts) {
        std::string b;
        for (auto [x, y] : pts) {
            Append32(b, static_cast<uint32_t>(x));
            Append32(b, static_cast<uint32_t>(y));
        }
        Record(0x10, 0x03, b);
    }
    void Empty(uint8_t type) { Record(type, 0x00, {}); }

private:
    void Put16(uint16_t v) {
        out_.put(static_cast<char>(v >> 8));
        out_.put(static_cast<char>(v & 0xFF));
    }
    static void Append16(std::string& b, uint16_t v) {
        b.push_back(static_cast<char>(v >> 8));
        b.push_back(static_cast<char>(v & 0xFF));
    }
    static void Append32(std::string& b, uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<char>((v >> shift) & 0xFF));
    }
    // GDS II's eight-byte real: sign, a power of 16 in excess 64, and a
    // 56-bit fraction.
    static void AppendReal(std::string& b, double v) {
        uint64_t bits = 0;
        if (v != 0.0) {
            const bool negative = v < 0;
            double m = std::fabs(v);
            int exponent = 64;
            while (m >= 1.0) {
                m /= 16.0;
                ++exponent;
            }
            while (m < 1.0 / 16.0) {
                m *= 16.0;
                --exponent;
            }
            const auto fraction = static_cast<uint64_t>(std::ldexp(m, 56));
            bits = (negative ? 1ULL << 63 : 0) | (static_cast<uint64_t>(exponent) << 56) | fraction;
        }
        for (int shift = 56; shift >= 0; shift -= 8) b.push_back(static_cast<char>((bits >> shift) & 0xFF));
    }

    std::ofstream& out_;
};

int32_t ToNm(double mm) {
    return static_cast<int32_t>(std::llround(mm * kNmPerMm));
}

// The points of a ring in nm, closed, with runs of one point rounded together dropped.
std::vector<std::pair<int32_t, int32_t>> RingPoints(GEOSContextHandle_t c, const GEOSGeometry* ring) {
    std::vector<std::pair<int32_t, int32_t>> pts;
    const GEOSCoordSequence* seq = GEOSGeom_getCoordSeq_r(c, ring);
    unsigned n = 0;
    if (!seq || !GEOSCoordSeq_getSize_r(c, seq, &n)) return pts;
    for (unsigned i = 0; i < n; ++i) {
        double x = 0, y = 0;
        GEOSCoordSeq_getXY_r(c, seq, i, &x, &y);
        std::pair<int32_t, int32_t> p{ToNm(x), ToNm(y)};
        if (pts.empty() || pts.back() != p) pts.push_back(p);
    }
    if (!pts.empty() && pts.front() != pts.back()) pts.push_back(pts.front());
    return pts;
}

void Boundary(GdsOut& gds, int layer, const std::vector<std::pair<int32_t, int32_t>>& pts,
              const std::string& net) {
    if (pts.size() < 4) return;  // fewer than three distinct points
    gds.Empty(0x08);             // BOUNDARY
    gds.Int16s(0x0D, {layer});   // LAYER
    gds.Int16s(0x0E, {0});       // DATATYPE
    // KLayout reads the points of one boundary from several XY records, each
    // under 32 kB, so a boundary may have any number of points.
    for (size_t first = 0; first < pts.size(); first += kPointsPerRecord)
        gds.Points(std::vector(
            pts.begin() + static_cast<std::ptrdiff_t>(first),
            pts.begin() + static_cast<std::ptrdiff_t>(std::min(pts.size(), first + kPointsPerRecord))));
    if (!net.empty()) {
        gds.Int16s(0x2B, {1});  // PROPATTR 1: the net
        gds.Text(0x2C, net);    // PROPVALUE
    }
    gds.Empty(0x11);  // ENDEL
}

// Every polygon of `g` (a polygon, a multipolygon or a collection of them).
void Polygons(GEOSContextHandle_t c, const GEOSGeometry* g, std::vector<const GEOSGeometry*>& out) {
    const int type = GEOSGeomTypeId_r(c, g);
    if (type == GEOS_POLYGON) {
        out.push_back(g);
    } else if (type == GEOS_MULTIPOLYGON || type == GEOS_GEOMETRYCOLLECTION) {
        const int n = GEOSGetNumGeometries_r(c, g);
        for (int i = 0; i < n; ++i) Polygons(c, GEOSGetGeometryN_r(c, g, i), out);
    }
}

using Points = std::vector<std::pair<int32_t, int32_t>>;

// Twice the signed area of a closed ring (positive: counterclockwise).
double SignedArea2(const Points& ring) {
    double sum = 0;
    for (size_t i = 0; i + 1 < ring.size(); ++i)
        sum += static_cast<double>(ring[i].first) * ring[i + 1].second -
               static_cast<double>(ring[i + 1].first) * ring[i].second;
    return sum;
}

// A polygon as one boundary: the outline counterclockwise, and each hole,
// clockwise, reached from the outline's first point and left again along the
// same line. The two runs of each such line cancel in the winding number,
// wherever they pass, so the boundary covers exactly the polygon; KLayout's
// checks merge it before they measure.
void WritePolygon(GdsOut& gds, GEOSContextHandle_t c, int layer, const GEOSGeometry* polygon,
                  const std::string& net) {
    const GEOSGeometry* shell = GEOSGetExteriorRing_r(c, polygon);
    if (!shell) return;
    Points points = RingPoints(c, shell);
    if (points.size() < 4) return;
    if (SignedArea2(points) < 0) std::reverse(points.begin(), points.end());
    const auto start = points.front();
    const int holes = GEOSGetNumInteriorRings_r(c, polygon);
    for (int h = 0; h < holes; ++h) {
        Points hole = RingPoints(c, GEOSGetInteriorRingN_r(c, polygon, h));
        if (hole.size() < 4) continue;
        if (SignedArea2(hole) > 0) std::reverse(hole.begin(), hole.end());
        points.insert(points.end(), hole.begin(), hole.end());
        points.push_back(start);
    }
    Boundary(gds, layer, points, net);
}

double PointSegment(fab::FabPoint p, fab::FabPoint a, fab::FabPoint b, fab::FabPoint* foot) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    *foot = {a.x + t * dx, a.y + t * dy};
    return std::hypot(p.x - foot->x, p.y - foot->y);
}

double Cross(fab::FabPoint o, fab::FabPoint a, fab::FabPoint b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

}  // namespace

bool WriteGds(const std::string& path, const fab::FabGeometry& geometry, const std::vector<GdsLayer>& layers,
              std::string& error) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        error = "cannot write " + path;
        return false;
    }
    GdsOut gds(out);
    const std::initializer_list<int> date = {2027, 1, 1, 0, 0, 0, 2027, 1, 1, 0, 0, 0};
    gds.Int16s(0x00, {600});        // HEADER
    gds.Int16s(0x01, date);         // BGNLIB
    gds.Text(0x02, "QMFAB");        // LIBNAME
    gds.Reals(0x03, {1e-3, 1e-9});  // UNITS: a database unit is 1e-3 user units (µm) and 1e-9 m
    gds.Int16s(0x05, date);         // BGNSTR
    gds.Text(0x06, "BOARD");        // STRNAME
    std::vector<const GEOSGeometry*> polygons;
    GEOSContextHandle_t c = geometry.Context();
    for (const GdsLayer& layer : layers) {
        for (const GdsShape& s : layer.shapes) {
            if (!s.shape) continue;
            // GDS coordinates are 32-bit nanometres: about 2 m either way.
            double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            GEOSGeom_getXMin_r(c, s.shape, &x0);
            GEOSGeom_getYMin_r(c, s.shape, &y0);
            GEOSGeom_getXMax_r(c, s.shape, &x1);
            GEOSGeom_getYMax_r(c, s.shape, &y1);
            if (std::max({std::fabs(x0), std::fabs(y0), std::fabs(x1), std::fabs(y1)}) > kMaxGdsMm) {
                error = "a shape lies beyond " + std::to_string(static_cast<int>(kMaxGdsMm)) +
                        " mm of the origin, which GDS's nanometre coordinates cannot hold";
                return false;
            }
            polygons.clear();
            Polygons(geometry.Context(), s.shape, polygons);
            for (const GEOSGeometry* p : polygons)
                WritePolygon(gds, geometry.Context(), layer.number, p, s.net);
        }
    }
    gds.Empty(0x07);  // ENDSTR
    gds.Empty(0x04);  // ENDLIB
    out.close();
    if (!out) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

bool HaveKlayout() {
    static const bool have = [] {
        const char* path = std::getenv("PATH");
        std::istringstream dirs(path ? path : "");
        std::string dir;
        while (std::getline(dirs, dir, ':'))
            if (!dir.empty() && std::filesystem::exists(std::filesystem::path(dir) / "klayout")) return true;
        return false;
    }();
    return have;
}

bool RunKlayout(const std::string& gdsPath, const std::vector<KlayoutCheck>& checks, const std::string& work,
                std::vector<EdgePair>& pairs, std::string& error) {
    std::string spec;
    for (const KlayoutCheck& k : checks) {
        std::ostringstream one;
        one.precision(12);
        // KLayout takes µm.
        one << k.layer << ',' << k.width * 1000.0 << ',' << k.space * 1000.0 << ',' << (k.byNet ? 1 : 0);
        if (!spec.empty()) spec += ';';
        spec += one.str();
    }
    const std::string out = work + "/klayout-pairs.txt", log = work + "/klayout-log.txt";
    std::filesystem::remove(out);
    const std::vector<std::string> argv = {"/bin/sh",
                                           "-c",
                                           "log=$1; shift; \"$@\" >\"$log\" 2>&1",
                                           "sh",
                                           log,
                                           "klayout",
                                           "-b",
                                           "-r",
                                           QM_KLAYOUT_SCRIPT,
                                           "-rd",
                                           "gds=" + gdsPath,
                                           "-rd",
                                           "checks=" + spec,
                                           "-rd",
                                           "out=" + out};
    HVXRunExecAndWait runner;
    const bool ran = runner.RunExec(argv, "", nullptr, 0, 1, 1, 1) != 0;
    std::ifstream in(out);
    std::string line, last;
    std::vector<EdgePair> found;
    while (std::getline(in, line)) {
        last = line;
        std::istringstream fields(line);
        std::string kind;
        EdgePair e;
        double v[8];
        if (!(fields >> kind >> e.layer)) continue;
        if (kind != "w" && kind != "s") continue;
        for (double& x : v) fields >> x;
        if (!fields) continue;
        e.width = kind == "w";
        e.a1 = {v[0] / kNmPerMm, v[1] / kNmPerMm};
        e.a2 = {v[2] / kNmPerMm, v[3] / kNmPerMm};
        e.b1 = {v[4] / kNmPerMm, v[5] / kNmPerMm};
        e.b2 = {v[6] / kNmPerMm, v[7] / kNmPerMm};
        e.distance = SegmentDistance(e.a1, e.a2, e.b1, e.b2);
        found.push_back(e);
    }
    if (!ran || last.rfind("done ", 0) != 0) {
        std::ifstream l(log);
        std::stringstream text;
        text << l.rdbuf();
        error = "KLayout did not finish its checks on " + gdsPath + ": " + text.str();
        return false;
    }
    pairs = std::move(found);
    if (std::getenv("QM_KLAYOUT_TIMES")) {
        std::ifstream again(out);
        while (std::getline(again, line))
            if (line.rfind("# ", 0) == 0) std::fprintf(stderr, "KLayout %s\n", line.c_str() + 2);
    }
    return true;
}

double SegmentDistance(fab::FabPoint p1, fab::FabPoint p2, fab::FabPoint q1, fab::FabPoint q2,
                       fab::FabPoint* middle) {
    const double d1 = Cross(q1, q2, p1), d2 = Cross(q1, q2, p2), d3 = Cross(p1, p2, q1),
                 d4 = Cross(p1, p2, q2);
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) {
        if (middle) *middle = p1;
        return 0.0;
    }
    struct Candidate {
        fab::FabPoint p, a, b;
    };
    const Candidate candidates[] = {{p1, q1, q2}, {p2, q1, q2}, {q1, p1, p2}, {q2, p1, p2}};
    double best = -1.0;
    for (const Candidate& k : candidates) {
        fab::FabPoint foot;
        const double d = PointSegment(k.p, k.a, k.b, &foot);
        if (best < 0 || d < best) {
            best = d;
            if (middle) *middle = {(k.p.x + foot.x) / 2, (k.p.y + foot.y) / 2};
        }
    }
    return best;
}

NetLocator::NetLocator(const fab::FabGeometry& geometry, const std::vector<GdsLayer>& layers)
    : geometry_(geometry) {
    GEOSContextHandle_t c = geometry.Context();
    for (const GdsLayer& layer : layers) {
        std::map<std::string, std::vector<fab::GeosPtr>> byNet;
        for (const GdsShape& s : layer.shapes)
            if (s.shape) byNet[s.net].push_back(geometry.Own(GEOSGeom_clone_r(c, s.shape)));
        for (auto& [name, parts] : byNet)
            nets_.push_back({layer.number, name, geometry.Union(parts), nullptr});
    }
    // Each net's copper is asked for many edges: prepared once.
    for (Net& n : nets_) n.prepared = GEOSPrepare_r(c, n.shape.get());
    tree_ = GEOSSTRtree_create_r(c, 10);
    for (size_t i = 0; i < nets_.size(); ++i) {
        fab::GeosPtr box = geometry.Own(GEOSEnvelope_r(c, nets_[i].shape.get()));
        // The tree keeps the index only; the envelope is its key.
        GEOSSTRtree_insert_r(c, tree_, box.get(), reinterpret_cast<void*>(i));
        envelopes_.push_back(std::move(box));
    }
}

NetLocator::~NetLocator() {
    if (tree_) GEOSSTRtree_destroy_r(geometry_.Context(), tree_);
    for (Net& n : nets_)
        if (n.prepared) GEOSPreparedGeom_destroy_r(geometry_.Context(), n.prepared);
}

std::string NetLocator::NetAt(int layer, fab::FabPoint p) const {
    GEOSContextHandle_t c = geometry_.Context();
    constexpr double kReach = 0.001;
    fab::GeosPtr probe = geometry_.Own(GEOSGeom_createPointFromXY_r(c, p.x, p.y));
    fab::GeosPtr area = geometry_.Own(GEOSBuffer_r(c, probe.get(), kReach, 2));
    struct Query {
        const NetLocator* self;
        const GEOSGeometry* point;
        int layer;
        double best = 1e300;
        std::string net = "?";
    } q{this, probe.get(), layer};
    GEOSSTRtree_query_r(
        c, tree_, area.get(),
        [](void* item, void* data) {
            auto* q = static_cast<Query*>(data);
            const Net& n = q->self->nets_[reinterpret_cast<size_t>(item)];
            if (n.layer != q->layer) return;
            double d = -1.0;
            if (!n.prepared ||
                GEOSPreparedDistance_r(q->self->geometry_.Context(), n.prepared, q->point, &d) != 1)
                d = q->self->geometry_.Distance(n.shape.get(), q->point);
            if (d >= 0 && d < kReach && d < q->best) {
                q->best = d;
                q->net = n.name;
            }
        },
        &q);
    return q.net;
}

std::vector<NetPlace> NetLocator::Places(const std::vector<EdgePair>& pairs) const {
    std::map<std::tuple<int, bool, std::string, std::string>, NetPlace> places;
    auto middle = [](fab::FabPoint a, fab::FabPoint b) {
        return fab::FabPoint{(a.x + b.x) / 2, (a.y + b.y) / 2};
    };
    for (const EdgePair& e : pairs) {
        std::string a = NetAt(e.layer, middle(e.a1, e.a2)), b = NetAt(e.layer, middle(e.b1, e.b2));
        if (b < a) std::swap(a, b);
        NetPlace& p = places[{e.layer, e.width, a, b}];
        fab::FabPoint at;
        SegmentDistance(e.a1, e.a2, e.b1, e.b2, &at);
        if (p.edgePairs == 0 || e.distance < p.distance) {
            p.distance = e.distance;
            p.at = at;
        }
        p.layer = e.layer;
        p.width = e.width;
        p.netA = a;
        p.netB = b;
        ++p.edgePairs;
    }
    std::vector<NetPlace> out;
    for (auto& [key, p] : places) out.push_back(p);
    return out;
}

}  // namespace qm::peers

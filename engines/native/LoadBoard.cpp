#include "LoadBoard.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>

#include "RunChecks.h"
#include "fabdata/Aperture.h"
#include "fabdata/Draw.h"
#include "fabdata/Excellon.h"
#include "fabdata/FabLayers.h"
#include "fabdata/GerberReader.h"
#include "units/TextCase.h"

namespace qm::native {

namespace {

// One file to read, from the job or from memory.
struct Input {
    std::string name, function, side, display, path;
    int copperIndex = 0;
    bool drill = false;
    const std::string* text = nullptr;  // in memory; null: read `path`
    const LoadLimits* limits = nullptr;
    int threads = 1;  // for the objects of one large file
};

// How a pad's kind is settled once the holes are known.
enum class ePadRule : uint8_t {
    kFixed,      // the aperture function said it
    kComponent,  // ComponentPad: PTH, or NPTH over a non-plated hole
    kFromHoles,  // no function: the hole under it says
};

// What one file makes, before the layers are put together.
struct LayerLoad {
    bool used = true;
    BoardLayer layer;
    std::vector<Feature> features;  // `file` and `layer` set when merged
    std::vector<ePadRule> padRules;
    std::vector<std::string> notes;
    qm::Status status;
    bool negative = false;
    bool platingUnknown = false;
};

std::optional<eLayerRole> RoleOf(const Input& in) {
    if (in.drill) return eLayerRole::kDrill;
    const std::string_view f = in.function;
    if (EqualsNoCase(f, "Copper")) return eLayerRole::kCopper;
    if (EqualsNoCase(f, "Soldermask")) return eLayerRole::kSoldermask;
    if (EqualsNoCase(f, "Legend")) return eLayerRole::kSilkscreen;
    if (EqualsNoCase(f, "Paste")) return eLayerRole::kPaste;
    if (EqualsNoCase(f, "Profile")) return eLayerRole::kOutline;
    if (EqualsNoCase(f, "Plated") || EqualsNoCase(f, "NonPlated") || EqualsNoCase(f, "MixedPlating"))
        return eLayerRole::kDrill;
    return std::nullopt;
}

eSide SideOf(std::string_view side) {
    if (EqualsNoCase(side, "Top")) return eSide::kTop;
    if (EqualsNoCase(side, "Bot")) return eSide::kBottom;
    if (EqualsNoCase(side, "Inr")) return eSide::kInner;
    return eSide::kNone;
}

std::string_view FirstField(std::string_view words) {
    return words.substr(0, words.find(','));
}

bool HasField(std::string_view words, std::string_view field) {
    while (!words.empty()) {
        const size_t comma = words.find(',');
        if (EqualsNoCase(words.substr(0, comma), field)) return true;
        if (comma == std::string_view::npos) break;
        words.remove_prefix(comma + 1);
    }
    return false;
}

FabBox BoxOf(const fab::FabGeometry& geo, const GEOSGeometry* g) {
    FabBox box;
    GEOSContextHandle_t c = geo.Context();
    if (!g || GEOSisEmpty_r(c, g) == 1) return box;
    GEOSGeom_getXMin_r(c, g, &box.minX);
    GEOSGeom_getYMin_r(c, g, &box.minY);
    GEOSGeom_getXMax_r(c, g, &box.maxX);
    GEOSGeom_getYMax_r(c, g, &box.maxY);
    return box;
}

bool IsEmpty(const fab::FabGeometry& geo, const fab::GeosPtr& g) {
    return !g || GEOSisEmpty_r(geo.Context(), g.get()) == 1;
}

// The width an aperture draws a line with: a circle's diameter, else the
// narrower side of the box around its shape.
double StrokeWidth(const fab::GerberImage& image, const fab::GerberObject& o) {
    if (o.aperture < 0 || static_cast<size_t>(o.aperture) >= image.apertures.size()) return 0.0;
    const fab::GerberAperture& a = image.apertures[static_cast<size_t>(o.aperture)];
    if (a.kind == fab::eApertureKind::kCircle) return a.diameter;
    double lx = 0, ly = 0, hx = 0, hy = 0;
    bool any = false;
    for (const fab::GerberContour& c : a.shape)
        for (const fab::FabPoint& p : c.ring) {
            lx = any ? std::min(lx, p.x) : p.x;
            hx = any ? std::max(hx, p.x) : p.x;
            ly = any ? std::min(ly, p.y) : p.y;
            hy = any ? std::max(hy, p.y) : p.y;
            any = true;
        }
    return any ? std::min(hx - lx, hy - ly) : 0.0;
}

// A GEOS STR tree of features by their boxes, for the loader's own lookups.
class BoxTree {
public:
    explicit BoxTree(const fab::FabGeometry& geo)
        : geo_(geo), tree_(GEOSSTRtree_create_r(geo.Context(), 10)) {}
    ~BoxTree() {
        if (tree_) GEOSSTRtree_destroy_r(geo_.Context(), tree_);
    }
    BoxTree(const BoxTree&) = delete;
    BoxTree& operator=(const BoxTree&) = delete;

    // `g` must outlive the tree.
    void Insert(const GEOSGeometry* g, size_t item) {
        GEOSSTRtree_insert_r(geo_.Context(), tree_, g, reinterpret_cast<void*>(item + 1));
    }
    // The items whose boxes meet the box of `g`.
    std::vector<size_t> Query(const GEOSGeometry* g) const {
        std::vector<size_t> hits;
        GEOSSTRtree_query_r(
            geo_.Context(), tree_, g,
            [](void* item, void* out) {
                static_cast<std::vector<size_t>*>(out)->push_back(reinterpret_cast<size_t>(item) - 1);
            },
            &hits);
        return hits;
    }

private:
    const fab::FabGeometry& geo_;
    GEOSSTRtree* tree_;
};

// Each dark feature loses what the clear objects drawn after it take away.
// `order` is the object index of each feature, `clears` the clear objects'
// shapes with their object index. Returns how many features nothing is left of
// (they are removed).
int TakeAwayClears(const fab::FabGeometry& geo, LayerLoad& load, std::vector<int>& order,
                   std::vector<std::pair<fab::GeosPtr, int>>& clears) {
    if (clears.empty()) return 0;
    BoxTree tree(geo);
    for (size_t i = 0; i < load.features.size(); ++i)
        if (load.features[i].shape) tree.Insert(load.features[i].shape.get(), i);
    std::vector<std::vector<const GEOSGeometry*>> cutters(load.features.size());
    for (const auto& [shape, at] : clears)
        for (size_t i : tree.Query(shape.get()))
            if (order[i] < at) cutters[i].push_back(shape.get());
    int erased = 0;
    std::vector<Feature> kept;
    std::vector<ePadRule> keptRules;
    std::vector<int> keptOrder;
    kept.reserve(load.features.size());
    for (size_t i = 0; i < load.features.size(); ++i) {
        Feature& f = load.features[i];
        if (!cutters[i].empty()) {
            std::vector<fab::GeosPtr> parts;
            for (const GEOSGeometry* c : cutters[i])
                parts.push_back(geo.Own(GEOSGeom_clone_r(geo.Context(), c)));
            fab::GeosPtr cut = geo.Union(parts);
            fab::GeosPtr left = geo.Own(GEOSDifference_r(geo.Context(), f.shape.get(), cut.get()));
            if (left) f.shape = std::move(left);
            if (IsEmpty(geo, f.shape)) {
                ++erased;
                continue;
            }
            f.box = BoxOf(geo, f.shape.get());
        }
        kept.push_back(std::move(f));
        keptRules.push_back(load.padRules[i]);
        keptOrder.push_back(order[i]);
    }
    load.features = std::move(kept);
    load.padRules = std::move(keptRules);
    order = std::move(keptOrder);
    return erased;
}

// The kind of a copper object by its aperture function; nullopt for an
// object that is no copper (a profile drawn on a copper layer).
std::optional<eFeatureKind> CopperKind(std::string_view function, fab::eGerberObjectKind kind,
                                       ePadRule& rule) {
    const bool stroke = kind == fab::eGerberObjectKind::kLine || kind == fab::eGerberObjectKind::kArc;
    const bool region = kind == fab::eGerberObjectKind::kRegion;
    rule = ePadRule::kFixed;
    const std::string_view f = FirstField(function);
    if (f.empty()) {
        if (region) return eFeatureKind::kPlane;
        if (stroke) return eFeatureKind::kTrace;
        rule = ePadRule::kFromHoles;
        return eFeatureKind::kSmdPad;
    }
    if (EqualsNoCase(f, "Conductor")) return region ? eFeatureKind::kPlane : eFeatureKind::kTrace;
    if (EqualsNoCase(f, "SMDPad") || EqualsNoCase(f, "BGAPad")) return eFeatureKind::kSmdPad;
    if (EqualsNoCase(f, "ComponentPad")) {
        rule = ePadRule::kComponent;
        return eFeatureKind::kPthPad;
    }
    if (EqualsNoCase(f, "ViaPad")) return eFeatureKind::kViaPad;
    if (f.size() > 3 && EqualsNoCase(f.substr(f.size() - 3), "Pad")) return eFeatureKind::kMiscPad;
    if (EqualsNoCase(f, "NonConductor")) return eFeatureKind::kText;
    if (EqualsNoCase(f, "Profile")) return std::nullopt;
    return eFeatureKind::kCopperOther;
}

void NameItems(const fab::GerberAttributes& a, Feature& f) {
    f.net = a.net;
    f.component = !a.component.empty() ? a.component : a.pinComponent;
    f.pin = a.pinNumber;
}

// A Gerber image of a copper, mask, silkscreen, paste or outline layer.
// The shapes of every object of `image`: a large image's on several threads
// (each with a context of its own), then owned with `geo`'s context, which
// the board keeps (GEOS geometries do not depend on the context that made
// them; a context only holds the handlers of its messages).
std::vector<fab::GeosPtr> ObjectShapes(const fab::FabGeometry& geo, const fab::GerberImage& image,
                                       int threads) {
    constexpr size_t kChunk = 512;
    constexpr size_t kParallelFrom = 8 * kChunk;
    std::vector<fab::GeosPtr> shapes(image.objects.size());
    const size_t n = image.objects.size();
    if (n < kParallelFrom || threads <= 1) {
        for (size_t i = 0; i < n; ++i) shapes[i] = geo.Object(image, image.objects[i]);
        return shapes;
    }
    ParallelFor((n + kChunk - 1) / kChunk, threads, [&](size_t chunk, const fab::FabGeometry& own) {
        for (size_t i = chunk * kChunk; i < std::min(n, (chunk + 1) * kChunk); ++i) {
            shapes[i] = own.Object(image, image.objects[i]);
            shapes[i].get_deleter().context = geo.Context();
        }
    });
    return shapes;
}

void LoadGerberLayer(const fab::FabGeometry& geo, const fab::GerberImage& image, int threads,
                     LayerLoad& load) {
    const eLayerRole role = load.layer.role;
    std::vector<int> order;
    std::vector<std::pair<fab::GeosPtr, int>> clears;
    bool anyFunction = false, anyNet = false;
    std::vector<fab::GeosPtr> shapes = ObjectShapes(geo, image, threads);
    for (size_t i = 0; i < image.objects.size(); ++i) {
        const fab::GerberObject& o = image.objects[i];
        const fab::GerberAttributes& a = image.attributes[static_cast<size_t>(o.attributes)];
        if (!a.aperFunction.empty()) anyFunction = true;
        fab::GeosPtr shape = std::move(shapes[i]);
        if (IsEmpty(geo, shape)) continue;
        if (!o.dark) {
            clears.emplace_back(std::move(shape), static_cast<int>(i));
            continue;
        }
        Feature f;
        ePadRule rule = ePadRule::kFixed;
        switch (role) {
            case eLayerRole::kCopper: {
                const std::optional<eFeatureKind> kind = CopperKind(a.aperFunction, o.kind, rule);
                if (!kind) continue;
                f.kind = *kind;
                NameItems(a, f);
                if (!f.net.empty()) anyNet = true;
                break;
            }
            case eLayerRole::kSoldermask:
                f.kind = eFeatureKind::kMaskOpening;
                break;
            case eLayerRole::kSilkscreen:
                f.kind = eFeatureKind::kSilk;
                break;
            case eLayerRole::kPaste:
                f.kind = eFeatureKind::kPaste;
                NameItems(a, f);
                break;
            case eLayerRole::kOutline:
                f.kind = eFeatureKind::kOutline;
                break;
            case eLayerRole::kDrill:
                break;
        }
        f.start = o.start;
        f.end = o.kind == fab::eGerberObjectKind::kFlash ? o.start : o.end;
        f.center = o.kind == fab::eGerberObjectKind::kArc ? o.center : o.start;
        f.arc = o.kind == fab::eGerberObjectKind::kArc;
        f.ccw = o.ccw;
        if (o.kind != fab::eGerberObjectKind::kRegion) {
            f.width = StrokeWidth(image, o);
        } else if (IsPad(f.kind)) {
            // A pad drawn as a region (a custom shape): its flash point is its centroid.
            if (fab::GeosPtr c = geo.Own(GEOSGetCentroid_r(geo.Context(), shape.get()))) {
                GEOSGeomGetX_r(geo.Context(), c.get(), &f.start.x);
                GEOSGeomGetY_r(geo.Context(), c.get(), &f.start.y);
                f.end = f.center = f.start;
            }
        } else {
            const fab::FabPoint& p = image.points[o.first];
            f.start = f.end = f.center = p;
        }
        f.line = o.line;
        f.box = BoxOf(geo, shape.get());
        f.shape = std::move(shape);
        load.features.push_back(std::move(f));
        load.padRules.push_back(rule);
        order.push_back(static_cast<int>(i));
    }
    load.layer.hasFunctions = anyFunction;
    load.layer.hasNets = anyNet;
    if (const int erased = TakeAwayClears(geo, load, order, clears))
        load.notes.push_back(FormatString(kStrNativeErased, {load.layer.name, erased}));
    if (role == eLayerRole::kCopper) {
        if (!anyFunction && !image.objects.empty())
            load.notes.push_back(FormatString(kStrNativeNoFunctions, {load.layer.name}));
        if (!anyNet && !image.objects.empty())
            load.notes.push_back(FormatString(kStrNativeNoNets, {load.layer.name}));
        load.negative = EqualsNoCase(image.FileAttribute("FilePolarity"), "Negative");
    }
}

eFeatureKind HoleKind(fab::ePlating plating, bool via) {
    if (plating == fab::ePlating::NonPlated) return eFeatureKind::kNonPlatedHole;
    return via ? eFeatureKind::kViaHole : eFeatureKind::kPlatedHole;
}

fab::ePlating LayerPlating(const Input& in) {
    if (EqualsNoCase(FirstField(in.function), "Plated")) return fab::ePlating::Plated;
    if (EqualsNoCase(FirstField(in.function), "NonPlated")) return fab::ePlating::NonPlated;
    return fab::ePlating::Unknown;
}

// An Excellon file: each hole a disc, each slot its tool swept along its path.
void LoadExcellonLayer(const fab::FabGeometry& geo, const fab::ExcellonFile& drill, const Input& in,
                       LayerLoad& load) {
    const fab::ePlating layerPlating = LayerPlating(in);
    const auto toolOf = [&](int number) -> const fab::DrillTool* {
        for (const fab::DrillTool& t : drill.tools)
            if (t.number == number) return &t;
        return nullptr;
    };
    const auto kindOf = [&](fab::ePlating plating, int tool) {
        if (plating == fab::ePlating::Unknown) plating = drill.plating;
        if (plating == fab::ePlating::Unknown) plating = layerPlating;
        if (plating == fab::ePlating::Unknown) load.platingUnknown = true;
        const fab::DrillTool* t = toolOf(tool);
        return HoleKind(plating, t && HasField(t->function, "ViaDrill"));
    };
    // The drill file as an image: its holes first, then each slot's segments.
    const fab::GerberImage image = fab::DrillImage(drill, true);
    size_t object = 0;
    for (const fab::DrillHole& h : drill.holes) {
        fab::GeosPtr shape = geo.Object(image, image.objects[object++]);
        if (IsEmpty(geo, shape)) continue;
        Feature f;
        f.kind = kindOf(h.plating, h.tool);
        f.start = f.end = f.center = h.at;
        f.width = h.diameter;
        f.line = h.line;
        f.box = BoxOf(geo, shape.get());
        f.shape = std::move(shape);
        load.features.push_back(std::move(f));
    }
    for (const fab::DrillSlot& s : drill.slots) {
        std::vector<fab::GeosPtr> parts;
        for (size_t k = 0; k < s.path.size(); ++k)
            parts.push_back(geo.Object(image, image.objects[object++]));
        fab::GeosPtr shape = geo.Union(parts);
        if (IsEmpty(geo, shape) || s.path.empty()) continue;
        Feature f;
        f.kind = kindOf(s.plating, s.tool);
        f.start = s.path.front().from;
        f.end = s.path.back().to;
        f.center = f.start;
        f.width = s.diameter;
        f.line = s.line;
        f.box = BoxOf(geo, shape.get());
        f.shape = std::move(shape);
        load.features.push_back(std::move(f));
    }
}

// A drill layer written as a Gerber file (X2 Plated/NonPlated): flashes are
// holes, lines and arcs slots.
void LoadGerberDrillLayer(const fab::FabGeometry& geo, const fab::GerberImage& image, const Input& in,
                          LayerLoad& load) {
    fab::ePlating plating = LayerPlating(in);
    if (plating == fab::ePlating::Unknown) {
        const std::string function = image.FileAttribute("FileFunction");
        if (EqualsNoCase(FirstField(function), "Plated")) plating = fab::ePlating::Plated;
        if (EqualsNoCase(FirstField(function), "NonPlated")) plating = fab::ePlating::NonPlated;
    }
    for (const fab::GerberObject& o : image.objects) {
        if (!o.dark || o.kind == fab::eGerberObjectKind::kRegion) continue;
        const fab::GerberAttributes& a = image.attributes[static_cast<size_t>(o.attributes)];
        fab::ePlating p = plating;
        if (HasField(a.aperFunction, "NonPlated")) p = fab::ePlating::NonPlated;
        if (p == fab::ePlating::Unknown) load.platingUnknown = true;
        fab::GeosPtr shape = geo.Object(image, o);
        if (IsEmpty(geo, shape)) continue;
        Feature f;
        f.kind = HoleKind(p, HasField(a.aperFunction, "ViaDrill"));
        f.start = o.start;
        f.end = o.kind == fab::eGerberObjectKind::kFlash ? o.start : o.end;
        f.center = o.kind == fab::eGerberObjectKind::kArc ? o.center : o.start;
        f.arc = o.kind == fab::eGerberObjectKind::kArc;
        f.ccw = o.ccw;
        f.width = StrokeWidth(image, o);
        f.line = o.line;
        f.box = BoxOf(geo, shape.get());
        f.shape = std::move(shape);
        load.features.push_back(std::move(f));
    }
}

void LoadOne(const fab::FabGeometry& geo, const Input& in, LayerLoad& load) {
    const std::optional<eLayerRole> role = RoleOf(in);
    load.layer.name = in.name;
    if (!role) {
        load.used = false;
        load.notes.push_back(FormatString(kStrNativeLayerNotUsed, {in.name, in.function}));
        return;
    }
    load.layer.role = *role;
    load.layer.side = SideOf(in.side);
    load.layer.copperIndex = *role == eLayerRole::kCopper ? in.copperIndex : 0;
    std::string read;
    if (!in.text) {
        if (qm::Status st = fab::ReadFabFile(in.path, read); !st.Ok()) {
            load.status = std::move(st);
            return;
        }
    }
    const std::string& text = in.text ? *in.text : read;
    fab::FabFileInfo info;
    fab::IdentifyFabText(text, in.display, info);
    const bool gerber = info.kind == fab::eFabFileKind::Gerber;
    if (*role == eLayerRole::kDrill && !gerber) {
        if (info.kind != fab::eFabFileKind::Excellon && info.kind != fab::eFabFileKind::Unknown) {
            load.status = qm::Status(kStrNativeNotDrill, {in.display}).InFile(in.path);
            return;
        }
        fab::ExcellonFile drill;
        if (qm::Status st = fab::ReadExcellonText(text, in.display, drill, in.limits->excellon); !st.Ok()) {
            load.status = std::move(st);
            if (load.status.Path().empty()) load.status.InFile(in.path.empty() ? in.display : in.path);
            return;
        }
        load.layer.plated =
            drill.plating != fab::ePlating::NonPlated && LayerPlating(in) != fab::ePlating::NonPlated;
        LoadExcellonLayer(geo, drill, in, load);
    } else {
        if (!gerber && info.kind != fab::eFabFileKind::Unknown) {
            load.status = qm::Status(kStrNativeNotGerber, {in.display, in.name}).InFile(in.path);
            return;
        }
        fab::GerberImage image;
        std::vector<fab::FabError> errors;
        if (!fab::ReadGerberText(text, in.display, image, errors, in.limits->gerber)) {
            const std::string why = errors.empty() ? std::string() : errors.front().message;
            load.status = qm::Status(kStrNativeCannotRead, {in.display, why})
                              .InFile(in.path.empty() ? in.display : in.path)
                              .AtLine(errors.empty() ? 0 : errors.front().where.line);
            return;
        }
        if (*role == eLayerRole::kDrill) {
            load.layer.plated = LayerPlating(in) != fab::ePlating::NonPlated;
            LoadGerberDrillLayer(geo, image, in, load);
        } else {
            LoadGerberLayer(geo, image, in.threads, load);
        }
    }
    if (load.platingUnknown) load.notes.push_back(FormatString(kStrNativePlatingUnknown, {in.name}));
}

// The hole whose centre lies in `pad`, of the holes in `tree` (by centre point).
struct HoleIndex {
    explicit HoleIndex(const Board& board) : tree(*board.geometry) {
        const fab::FabGeometry& geo = *board.geometry;
        for (size_t i = 0; i < board.features.size(); ++i) {
            const Feature& f = board.features[i];
            if (!IsHole(f.kind)) continue;
            points.push_back(geo.Own(GEOSGeom_createPointFromXY_r(geo.Context(), f.start.x, f.start.y)));
            holes.push_back(i);
            tree.Insert(points.back().get(), holes.size() - 1);
        }
    }
    // The holes under `pad`'s shape.
    std::vector<size_t> Under(const fab::FabGeometry& geo, const Feature& pad) const {
        std::vector<size_t> out;
        for (size_t k : tree.Query(pad.shape.get()))
            if (GEOSIntersects_r(geo.Context(), pad.shape.get(), points[k].get()) == 1)
                out.push_back(holes[k]);
        return out;
    }
    std::vector<fab::GeosPtr> points;
    std::vector<size_t> holes;
    BoxTree tree;
};

// Pad kinds that the holes settle, and via holes that lie in via pads.
void SettlePadsAndHoles(Board& board, const std::vector<ePadRule>& rules) {
    const fab::FabGeometry& geo = *board.geometry;
    // A flash without a function and without a hole is an SMD pad on an
    // outer layer; inner layers have none.
    for (size_t i = 0; i < board.features.size(); ++i)
        if (rules[i] == ePadRule::kFromHoles &&
            board.layers[static_cast<size_t>(board.features[i].layer)].side == eSide::kInner)
            board.features[i].kind = eFeatureKind::kMiscPad;
    const HoleIndex index(board);
    if (index.holes.empty()) return;
    std::vector<size_t> viaHoles;
    for (size_t i = 0; i < board.features.size(); ++i) {
        Feature& f = board.features[i];
        if (!IsPad(f.kind)) continue;
        if (rules[i] == ePadRule::kFixed && f.kind != eFeatureKind::kViaPad) continue;
        const std::vector<size_t> under = index.Under(geo, f);
        if (f.kind == eFeatureKind::kViaPad) {
            viaHoles.insert(viaHoles.end(), under.begin(), under.end());
            continue;
        }
        if (under.empty()) continue;
        const eFeatureKind hole = board.features[under.front()].kind;
        if (rules[i] == ePadRule::kComponent) {
            if (hole == eFeatureKind::kNonPlatedHole) f.kind = eFeatureKind::kNpthPad;
        } else {
            f.kind = hole == eFeatureKind::kNonPlatedHole ? eFeatureKind::kNpthPad
                     : hole == eFeatureKind::kViaHole     ? eFeatureKind::kViaPad
                                                          : eFeatureKind::kPthPad;
        }
    }
    for (size_t h : viaHoles)
        if (board.features[h].kind == eFeatureKind::kPlatedHole)
            board.features[h].kind = eFeatureKind::kViaHole;
}

// The board's area as its outline draws it: the largest area that the
// outline's drawing encloses, less the other areas it encloses (cut-outs);
// an outline drawn as regions is its own area. Null without an outline.
fab::GeosPtr OutlineArea(const fab::FabGeometry& geo, const std::vector<LayerLoad>& loads) {
    std::vector<fab::GeosPtr> parts;
    for (const LayerLoad& l : loads)
        if (l.used && l.layer.role == eLayerRole::kOutline)
            for (const Feature& f : l.features)
                parts.push_back(geo.Own(GEOSGeom_clone_r(geo.Context(), f.shape.get())));
    if (parts.empty()) return nullptr;
    GEOSContextHandle_t c = geo.Context();
    const fab::GeosPtr drawn = geo.Union(parts);
    std::vector<fab::GeosPtr> enclosed;
    for (int i = 0; i < GEOSGetNumGeometries_r(c, drawn.get()); ++i) {
        const GEOSGeometry* polygon = GEOSGetGeometryN_r(c, drawn.get(), i);
        for (int k = 0; k < GEOSGetNumInteriorRings_r(c, polygon); ++k) {
            GEOSGeometry* ring = GEOSGeom_clone_r(c, GEOSGetInteriorRingN_r(c, polygon, k));
            if (GEOSGeometry* area = ring ? GEOSGeom_createPolygon_r(c, ring, nullptr, 0) : nullptr)
                enclosed.push_back(geo.Own(area));
        }
    }
    if (enclosed.empty())
        return geo.Area(drawn.get()) > 0 ? geo.Own(GEOSGeom_clone_r(c, drawn.get())) : nullptr;
    std::sort(enclosed.begin(), enclosed.end(), [&](const fab::GeosPtr& a, const fab::GeosPtr& b) {
        return geo.Area(a.get()) > geo.Area(b.get());
    });
    fab::GeosPtr board = std::move(enclosed.front());
    enclosed.erase(enclosed.begin());
    if (!enclosed.empty()) {
        const fab::GeosPtr cuts = geo.Union(enclosed);
        if (fab::GeosPtr left = geo.Own(GEOSDifference_r(c, board.get(), cuts.get())))
            board = std::move(left);
    }
    return board;
}

// A copper layer drawn negative: what the file draws is where the copper is
// not. Its copper is one plane, the board's area (or, without an outline,
// the box around what is drawn) less what is drawn.
void InvertNegative(const fab::FabGeometry& geo, const GEOSGeometry* boardArea, LayerLoad& load) {
    GEOSContextHandle_t c = geo.Context();
    std::vector<fab::GeosPtr> parts;
    for (Feature& f : load.features) parts.push_back(std::move(f.shape));
    const fab::GeosPtr drawn = geo.Union(parts);
    fab::GeosPtr frame =
        boardArea ? geo.Own(GEOSGeom_clone_r(c, boardArea)) : geo.Own(GEOSEnvelope_r(c, drawn.get()));
    load.notes.push_back(
        FormatString(boardArea ? kStrNativeNegative : kStrNativeNegativeNoOutline, {load.layer.name}));
    load.features.clear();
    load.padRules.clear();
    load.layer.hasNets = false;  // the plane is drawn by what it is not
    fab::GeosPtr copper = frame ? geo.Own(GEOSDifference_r(c, frame.get(), drawn.get())) : nullptr;
    if (IsEmpty(geo, copper)) return;
    Feature plane;
    plane.kind = eFeatureKind::kPlane;
    plane.box = BoxOf(geo, copper.get());
    plane.start = plane.end = plane.center = {plane.box.minX, plane.box.minY};
    plane.shape = std::move(copper);
    load.features.push_back(std::move(plane));
    load.padRules.push_back(ePadRule::kFixed);
}

// Empties the board, its shapes before the contexts they were made in.
void ClearBoard(Board& board) {
    board.features.clear();
    board.layers.clear();
    board.files.clear();
    board.notes.clear();
    board.copperCount = 0;
    board.unitsName.clear();
    board.contexts.clear();
    if (!board.geometry) board.geometry = std::make_unique<fab::FabGeometry>();
}

qm::Status Load(const std::vector<Input>& inputs, const std::string& units, Board& board, int threads) {
    ClearBoard(board);
    if (inputs.empty()) return qm::Status(kStrNativeNoFiles);
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const size_t workers =
        std::min(inputs.size(), static_cast<size_t>(threads > 0 ? threads : static_cast<int>(cores)));
    // Each worker builds shapes in a GEOS context of its own; the board
    // keeps the contexts for as long as it keeps the shapes (declared before
    // the loads, so that a failed read frees the shapes first).
    std::vector<Input> files = inputs;
    for (Input& in : files) in.threads = threads > 0 ? threads : static_cast<int>(cores);
    std::vector<std::unique_ptr<fab::FabGeometry>> contexts;
    contexts.push_back(std::move(board.geometry));
    while (contexts.size() < workers) contexts.push_back(std::make_unique<fab::FabGeometry>());
    std::vector<LayerLoad> loads(inputs.size());
    std::atomic<size_t> next{0};
    const auto work = [&](size_t worker) {
        for (size_t i = next++; i < inputs.size(); i = next++)
            LoadOne(*contexts[worker], inputs[i], loads[i]);
    };
    if (workers <= 1) {
        work(0);
    } else {
        std::vector<std::thread> pool;
        for (size_t w = 0; w < workers; ++w) pool.emplace_back(work, w);
        for (std::thread& t : pool) t.join();
    }
    {
        // Negative copper needs the board's area, which the outline gives.
        const fab::FabGeometry& geo = *contexts.front();
        fab::GeosPtr area;
        bool areaMade = false;
        for (LayerLoad& l : loads) {
            if (!l.negative || !l.status.Ok()) continue;
            if (!areaMade) area = OutlineArea(geo, loads), areaMade = true;
            InvertNegative(geo, area.get(), l);
        }
    }
    size_t total = 0;
    qm::Status failed;
    for (const LayerLoad& l : loads) {
        if (!l.status.Ok() && failed.Ok()) failed = l.status;
        total += l.features.size();
    }
    if (failed.Ok() && total > kMaxBoardFeatures)
        failed = qm::Status(kStrNativeTooManyFeatures, {static_cast<long long>(kMaxBoardFeatures)});
    if (!failed.Ok()) {
        loads.clear();
        board.geometry = std::move(contexts.front());
        return failed;
    }
    board.unitsName = units;
    board.geometry = std::move(contexts.front());
    for (size_t w = 1; w < contexts.size(); ++w) board.contexts.push_back(std::move(contexts[w]));
    board.features.reserve(total);
    std::vector<ePadRule> rules;
    rules.reserve(total);
    for (size_t i = 0; i < loads.size(); ++i) {
        LayerLoad& l = loads[i];
        board.notes.insert(board.notes.end(), l.notes.begin(), l.notes.end());
        if (!l.used) continue;
        const int layer = static_cast<int>(board.layers.size());
        const int file = static_cast<int>(board.files.size());
        board.files.push_back(inputs[i].display);
        l.layer.file = file;
        for (size_t k = 0; k < l.features.size(); ++k) {
            Feature& f = l.features[k];
            f.layer = layer;
            f.file = file;
            l.layer.features.push_back(static_cast<int>(board.features.size()));
            board.features.push_back(std::move(f));
            rules.push_back(k < l.padRules.size() ? l.padRules[k] : ePadRule::kFixed);
        }
        if (l.layer.role == eLayerRole::kCopper) ++board.copperCount;
        board.layers.push_back(std::move(l.layer));
    }
    // Copper without a side takes it from its place in the stack.
    for (BoardLayer& l : board.layers)
        if (l.role == eLayerRole::kCopper && l.side == eSide::kNone)
            l.side = l.copperIndex == 1                   ? eSide::kTop
                     : l.copperIndex == board.copperCount ? eSide::kBottom
                                                          : eSide::kInner;
    SettlePadsAndHoles(board, rules);
    // The texts, images and the shapes the clear objects cut are gone now;
    // hand their pages back, from every thread's heap, before the checks
    // make theirs.
    malloc_trim(0);
    return {};
}

}  // namespace

qm::Status LoadBoard(const fab::FabJob& job, Board& board, int threads) {
    std::vector<Input> inputs;
    // Files are named as the job shows them: by their path in its data folder.
    std::string folder = job.dataFolder;
    std::replace(folder.begin(), folder.end(), '\\', '/');
    if (!folder.empty() && folder.back() != '/') folder += '/';
    static const LoadLimits kReaderLimits;
    for (const fab::FabLayerFile& f : job.files) {
        std::string shown = f.path;
        std::replace(shown.begin(), shown.end(), '\\', '/');
        if (folder.size() > 1 && shown.size() > folder.size() && shown.compare(0, folder.size(), folder) == 0)
            shown.erase(0, folder.size());
        inputs.push_back(
            {f.name, f.function, f.side, shown, f.path, f.copperIndex, f.drill, nullptr, &kReaderLimits});
    }
    return Load(inputs, job.unitsName, board, threads);
}

qm::Status LoadBoardFromTexts(const std::vector<FabText>& texts, Board& board, int threads,
                              const LoadLimits& limits) {
    std::vector<Input> inputs;
    for (const FabText& t : texts)
        inputs.push_back({t.name, t.function, t.side, t.file.empty() ? t.name : t.file, std::string(),
                          t.copperIndex, t.drill, &t.text, &limits});
    return Load(inputs, "mm", board, threads);
}

}  // namespace qm::native

// The solder paste analysis, on each outer side whose copper layer is
// selected (24): paste to the bare copper of a pad it does not sit on, and
// paste to paste.
//
// A pad is bare where a mask opening lies over it; a side without a
// soldermask file has every pad bare. Paste that touches a pad sits on it.
#include <algorithm>
#include <map>

#include "Checks.h"
#include "PairHazards.h"
#include "Proximity.h"

namespace qm::native {

namespace {

constexpr int kPaste = 24;

class PasteCheck {
public:
    PasteCheck(const Board& board, const RuleSet& rules, const fab::FabGeometry& geometry, Findings& out)
        : board_(board), rules_(rules), g_(geometry), out_(out) {}

    void Run() {
        if (!rules_.Ticked(kPaste)) return;
        for (const OuterSide& side : SelectedSides(board_, rules_)) Side(side);
        Conclude(out_, kPaste, measured_, "sides");
    }

private:
    const Feature& F(int id) const { return board_.features[static_cast<size_t>(id)]; }

    void Side(const OuterSide& side) {
        const BoardLayer* paste = board_.Find(eLayerRole::kPaste, side.side);
        if (!paste) {
            LeaveOut(out_, kPaste, {}, NoSideFile("solder paste", side.side, "the side's paste Gerber"));
            return;
        }
        const int layer = static_cast<int>(paste - board_.layers.data());
        const std::vector<int> pastes = LayerFeatures(board_, paste, [](const Feature&) { return true; });
        const std::string suffix = side.suffix;

        if (const std::optional<Limits> limits = rules_.For("PASTE_PAD_TO_PASTE_PAD", side.row);
            limits && limits->Any()) {
            measured_ = true;
            const size_t first = out_.hazards.size();
            for (const NearPair& p : NearPairs(board_, pastes, pastes, Reach(*limits), g_, true)) {
                if (p.distance <= 0.0) continue;  // paste that touches is one print
                if (Finding* f = AddMinimum(out_, kPaste, "PASTE_PAD_TO_PASTE_PAD" + suffix, *limits,
                                            p.distance, layer, p.a, p.b))
                    PlaceBetween(*f, p.pa, p.pb);
            }
            MergePlaces(board_, out_.hazards, first);
        }

        const std::optional<Limits> limits = rules_.For("PASTE_TO_EXPOSED_CU_PAD", side.row);
        if (!limits || !limits->Any()) return;
        if (!side.copper) {
            LeaveOut(out_, kPaste, "PASTE_TO_EXPOSED_CU_PAD" + suffix,
                     NoSideFile("copper", side.side, "its outer copper layer"));
            return;
        }
        measured_ = true;
        GEOSContextHandle_t c = g_.Context();
        const std::vector<int> pads =
            LayerFeatures(board_, side.copper, [](const Feature& f) { return IsPad(f.kind); });
        // The bare part of each pad: all of it without a mask, else what the
        // openings over it lay bare.
        std::map<int, fab::GeosPtr> bare;
        PreparedShapes shapes(g_);  // after `bare`: gone before it
        std::vector<int> exposed = pads;
        if (const BoardLayer* mask = board_.Find(eLayerRole::kSoldermask, side.side)) {
            const std::vector<int> openings =
                LayerFeatures(board_, mask, [](const Feature&) { return true; });
            std::map<int, std::vector<int>> over;
            for (const NearPair& p : NearPairs(board_, pads, openings, 0.0, g_)) over[p.a].push_back(p.b);
            exposed.clear();
            for (const auto& [pad, in] : over) {
                const GEOSGeometry* shape = F(pad).shape.get();
                fab::GeosPtr united;
                const GEOSGeometry* opening = F(in.front()).shape.get();
                if (in.size() > 1) {
                    std::vector<fab::GeosPtr> parts;
                    for (int o : in) parts.push_back(g_.Own(GEOSGeom_clone_r(c, F(o).shape.get())));
                    united = g_.Union(parts);
                    opening = united.get();
                }
                exposed.push_back(pad);
                // A pad its opening holds (or matches) is bare whole.
                if (GEOSEqualsExact_r(c, shape, opening, 1e-9) == 1 || shapes.Covers(opening, shape, !united))
                    continue;
                fab::GeosPtr part = g_.Own(GEOSIntersection_r(c, shape, opening));
                if (!part || !(g_.Area(part.get()) > 0.0)) {  // an opening that only touches the pad
                    exposed.pop_back();
                    continue;
                }
                bare[pad] = std::move(part);
            }
        }
        // The pad each print is printed on: of the pads it lies on, the one
        // it covers most. Any other pad it reaches is bridged (a gap of 0),
        // unless that pad is of the same conductor (a via in the pad).
        std::map<int, int> printedOn;
        {
            std::map<int, std::vector<int>> under;
            for (const NearPair& p : NearPairs(board_, pastes, pads, 0.0, g_)) under[p.a].push_back(p.b);
            for (const auto& [print, on] : under) {
                int best = on.front();
                double most = -1.0;
                for (size_t i = 0; on.size() > 1 && i < on.size(); ++i) {
                    const fab::GeosPtr both =
                        g_.Own(GEOSIntersection_r(c, F(print).shape.get(), F(on[i]).shape.get()));
                    const double area = both ? g_.Area(both.get()) : 0.0;
                    if (area > most) most = area, best = on[i];
                }
                printedOn[print] = best;
            }
        }
        const size_t first = out_.hazards.size();
        for (const NearPair& p : NearPairs(board_, pastes, exposed, Reach(*limits), g_)) {
            if (auto on = printedOn.find(p.a); on != printedOn.end() && OneConductor(on->second, p.b))
                continue;
            std::optional<Closest> cl = Closest{p.distance, p.pa, p.pb};
            if (auto b = bare.find(p.b); b != bare.end())
                cl = ClosestPoints(g_, F(p.a).shape.get(), b->second.get());
            if (!cl) continue;
            if (Finding* f = AddMinimum(out_, kPaste, "PASTE_TO_EXPOSED_CU_PAD" + suffix, *limits,
                                        cl->distance, layer, p.a, p.b))
                PlaceBetween(*f, cl->a, cl->b);
        }
        MergePlaces(board_, out_.hazards, first);
    }

    // Pads of one conductor: the same pad, pads of one net, or (where a net
    // is not known) pads that touch.
    bool OneConductor(int a, int b) const {
        if (a == b) return true;
        const Feature& x = F(a);
        const Feature& y = F(b);
        if (!x.net.empty() && !y.net.empty()) return x.net == y.net;
        return BoxesTouch(x.box, y.box) && GEOSIntersects_r(g_.Context(), x.shape.get(), y.shape.get()) == 1;
    }

    const Board& board_;
    const RuleSet& rules_;
    const fab::FabGeometry& g_;
    Findings& out_;
    bool measured_ = false;
};

}  // namespace

void CheckSolderpaste(const Board& board, const RuleSet& rules, const fab::FabGeometry& geometry,
                      Findings& out) {
    PasteCheck(board, rules, geometry, out).Run();
}

}  // namespace qm::native

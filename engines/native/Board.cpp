#include "Board.h"

namespace qm::native {

const char* FeatureKindName(eFeatureKind kind) {
    switch (kind) {
        case eFeatureKind::kTrace:
            return "trace";
        case eFeatureKind::kSmdPad:
            return "SMD pad";
        case eFeatureKind::kPthPad:
            return "PTH pad";
        case eFeatureKind::kNpthPad:
            return "NPTH pad";
        case eFeatureKind::kViaPad:
            return "via pad";
        case eFeatureKind::kMiscPad:
            return "pad";
        case eFeatureKind::kPlane:
            return "plane";
        case eFeatureKind::kText:
            return "copper text";
        case eFeatureKind::kCopperOther:
            return "copper";
        case eFeatureKind::kPlatedHole:
            return "plated hole";
        case eFeatureKind::kNonPlatedHole:
            return "non-plated hole";
        case eFeatureKind::kViaHole:
            return "via hole";
        case eFeatureKind::kMaskOpening:
            return "soldermask opening";
        case eFeatureKind::kSilk:
            return "silkscreen";
        case eFeatureKind::kPaste:
            return "solder paste";
        case eFeatureKind::kOutline:
            return "outline";
    }
    return "feature";
}

const BoardLayer* Board::Copper(int index) const {
    for (const BoardLayer& l : layers)
        if (l.role == eLayerRole::kCopper && l.copperIndex == index) return &l;
    return nullptr;
}

const BoardLayer* Board::Find(eLayerRole role, eSide side) const {
    for (const BoardLayer& l : layers)
        if (l.role == role && l.side == side) return &l;
    return nullptr;
}

}  // namespace qm::native

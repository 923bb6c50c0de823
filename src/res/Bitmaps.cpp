#include "res/Bitmaps.h"

#include <algorithm>

namespace qm {

namespace {

constexpr eImageKind B = eImageKind::Bitmap;
constexpr eImageKind I = eImageKind::Icon;

// One row per image: id, kind, name, width, height.
constexpr ImageResource kImages[] = {
    // Icons of the dialogs' buttons.
    {133, I, "icon-save-scheme", 32, 32},
    {136, I, "icon-delete-scheme", 32, 32},
    {190, I, "icon-help", 32, 32},
    {198, I, "icon-browse", 32, 32},

    // Example pictures of the rule pages.
    {166, B, "signal-conductor-spacing", 290, 130},
    {167, B, "signal-pad-spacing", 290, 130},
    {168, B, "signal-trace-spacing", 290, 130},
    {170, B, "signal-trace-width", 290, 130},
    {171, B, "signal-acid-trap", 290, 130},
    {172, B, "signal-annular-ring", 290, 130},
    {174, B, "signal-pad-entry-sliver", 290, 130},
    {175, B, "signal-copper-sliver", 290, 130},
    {176, B, "signal-samenet-sliver", 290, 130},
    {177, B, "signal-text-spacing", 290, 130},
    {178, B, "signal-board-edge", 290, 130},
    {179, B, "signal-starved-thermal", 290, 130},
    {180, B, "silkscreen-1", 290, 130},
    {181, B, "silkscreen-2", 290, 130},
    {182, B, "silkscreen-3", 290, 130},
    {183, B, "silkscreen-4", 290, 130},
    {185, B, "silkscreen-6", 290, 130},
    {186, B, "silkscreen-7", 290, 130},
    {187, B, "silkscreen-8", 290, 130},
    {188, B, "silkscreen-10", 290, 130},
    {189, B, "silkscreen-9", 290, 130},
    {190, B, "silkscreen-11", 290, 130},
    {191, B, "plane-proximity", 290, 130},
    {193, B, "soldermask-1", 290, 130},
    {201, B, "drill-1", 290, 130},
    {202, B, "drill-2", 290, 130},
    {207, B, "drill-3", 290, 130},
    {208, B, "drill-4", 290, 130},
    {209, B, "drill-5", 290, 130},
    {210, B, "drill-6", 290, 130},
    {211, B, "drill-7", 290, 130},
    {212, B, "drill-8", 290, 130},
    {216, B, "drill-9", 290, 130},
    {218, B, "drill-10", 290, 130},
    {259, B, "solderpaste-2", 290, 130},
    {260, B, "solderpaste-1", 290, 130},
    {583, B, "soldermask-2", 290, 130},
    {586, B, "soldermask-3", 290, 130},
    {587, B, "soldermask-4", 290, 130},
    {588, B, "soldermask-5", 290, 130},
    {590, B, "soldermask-6", 290, 130},
    {591, B, "soldermask-7", 290, 130},
    {593, B, "soldermask-8", 290, 130},
    {594, B, "soldermask-9", 290, 130},
    {595, B, "soldermask-10", 290, 130},
    {596, B, "soldermask-11", 290, 130},
    {597, B, "soldermask-12", 290, 130},
    {598, B, "soldermask-13", 290, 130},
    {599, B, "soldermask-14", 290, 130},
    {600, B, "soldermask-15", 290, 130},
};

}  // namespace

const ImageResource* FindImage(unsigned id, eImageKind kind) {
    for (const ImageResource& image : kImages)
        if (image.id == id && image.kind == kind) return &image;
    return nullptr;
}

std::vector<ImageResource> Images(eImageKind kind) {
    std::vector<ImageResource> result;
    for (const ImageResource& image : kImages)
        if (image.kind == kind) result.push_back(image);
    std::sort(result.begin(), result.end(),
              [](const ImageResource& a, const ImageResource& b) { return a.id < b.id; });
    return result;
}

}  // namespace qm

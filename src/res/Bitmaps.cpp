#include "res/Bitmaps.h"

#include <algorithm>

namespace qm {

namespace {

// One row per image, from the list the artwork is drawn from.
constexpr ImageResource kImages[] = {
#define QM_PICTURE(id, kind, stem, width, height) {id, eImageKind::kind, stem, width, height},
#include "res/pictures/PictureTable.inc"
#undef QM_PICTURE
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

// Bitmap and icon resources by id. Bitmaps and icons are separate kinds, as
// in the resources of the dialog framework, so one number may name both an
// icon and a bitmap (190 is the Help icon and a Silkscreen example picture).
// The registry knows each image's id, its name and its size; the artwork
// itself is the file "<name>.svg" of src/res/pictures/ (see res/Pictures.h),
// which a drawing backend loads.
#pragma once

#include <vector>

namespace qm {

enum class eImageKind { Bitmap, Icon };

struct ImageResource {
    unsigned id;
    eImageKind kind;
    const char* name;
    int width;  // pixels
    int height;
};

// The image of this id and kind, or nullptr.
const ImageResource* FindImage(unsigned id, eImageKind kind);
// Every image of a kind, by ascending id.
std::vector<ImageResource> Images(eImageKind kind);

}  // namespace qm

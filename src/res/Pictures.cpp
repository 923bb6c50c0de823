#include "res/Pictures.h"

#include <algorithm>

namespace qm {

namespace {

constexpr PictureResource kPictures[] = {
#define QM_PICTURE(id, kind, stem, width, height) {id, eImageKind::kind, stem ".svg", width, height},
#include "res/pictures/PictureTable.inc"
#undef QM_PICTURE
};

}  // namespace

const PictureResource* FindPicture(int id, eImageKind kind) {
    for (const PictureResource& picture : kPictures)
        if (picture.id == id && picture.kind == kind) return &picture;
    return nullptr;
}

const char* PictureFileName(int id, eImageKind kind) {
    const PictureResource* picture = FindPicture(id, kind);
    return picture ? picture->fileName : nullptr;
}

std::vector<int> AllPictureIds(eImageKind kind) {
    std::vector<int> ids;
    for (const PictureResource& picture : kPictures)
        if (picture.kind == kind) ids.push_back(picture.id);
    std::sort(ids.begin(), ids.end());
    return ids;
}

}  // namespace qm

// The artwork of the bitmap and icon resources: one SVG file per image in
// src/res/pictures/, drawn by make_pictures.py there. Headless code only
// holds resource ids; a drawing front end asks here which file to load.
// Bitmaps and icons are separate kinds, as in res/Bitmaps.h: id 190 is both
// the Help icon and the Silkscreen sizes picture.
#pragma once

#include "res/Bitmaps.h"

#include <vector>

namespace qm {

struct PictureResource {
    int id;
    eImageKind kind;
    const char* fileName;  // file of src/res/pictures/
    int width;             // pixels
    int height;
};

// The picture of this id and kind, or nullptr when there is none.
const PictureResource* FindPicture(int id, eImageKind kind = eImageKind::Bitmap);
// Its SVG file name (no directory), or nullptr when there is none.
const char* PictureFileName(int id, eImageKind kind = eImageKind::Bitmap);
// Every id of a kind that has a picture, ascending.
std::vector<int> AllPictureIds(eImageKind kind = eImageKind::Bitmap);

}  // namespace qm

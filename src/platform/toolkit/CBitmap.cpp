/*
 * Records which bitmap resource a CBitmap stands for, with its size and optional colour mapping,
 * without holding any pixels.
 */
#include "platform/toolkit/CBitmap.h"

#include "res/Bitmaps.h"
#include "res/ResourceSwitch.h"

bool CBitmap::LoadBitmap(UINT id) {
    // Runs before the checks, so a failed load leaves the object empty, whatever it held before.
    DeleteObject();
    if (!qm::ComponentResourcesCurrent()) return false;
    const qm::ImageResource* image = qm::FindImage(id, qm::eImageKind::Bitmap);
    if (!image) return false;
    id_ = id;
    size_ = {image->width, image->height};
    return true;
}

bool CBitmap::LoadMappedBitmap(UINT id, COLORREF from, COLORREF to) {
    if (!LoadBitmap(id)) return false;
    mapped_ = true;
    from_ = from;
    to_ = to;
    return true;
}

void CBitmap::DeleteObject() {
    id_ = 0;
    mapped_ = false;
    from_ = to_ = 0;
    size_ = {};
}

// A bitmap loaded from the resources by id, optionally with one colour
// mapped to another (the example pictures' light-grey ground becomes the
// dialog face). It remembers what it was loaded from; a drawing backend
// renders it from that.
#pragma once

#include "platform/toolkit/WinDefs.h"

class CBitmap {
public:
    // Loads bitmap resource `id`; false when there is none (or the
    // component's resources are not current).
    bool LoadBitmap(UINT id);
    // Loads it with colour `from` shown as `to`.
    bool LoadMappedBitmap(UINT id, COLORREF from, COLORREF to);
    // Releases the bitmap; the object can be loaded again.
    void DeleteObject();

    bool IsLoaded() const { return id_ != 0; }
    UINT GetResourceId() const { return id_; }
    bool IsMapped() const { return mapped_; }
    COLORREF GetMapFrom() const { return from_; }
    COLORREF GetMapTo() const { return to_; }
    CSize GetBitmapSize() const { return size_; }

private:
    UINT id_ = 0;
    bool mapped_ = false;
    COLORREF from_ = 0;
    COLORREF to_ = 0;
    CSize size_;
};

#pragma once
// Pictures from the program's resources, each with an owner that gives it
// back: every window that opens loads its own and frees it when it closes.

#include "sys/Handle.h"

#include <windows.h>

namespace tw {

inline UniqueIcon LoadIconResource(HINSTANCE instance, int id, int size) {
    return UniqueIcon(static_cast<HICON>(
        LoadImageA(instance, MAKEINTRESOURCEA(id), IMAGE_ICON, size, size, 0)));
}

// A 32-bit picture with its alpha kept (a DIB section).
inline UniqueBitmap LoadBitmapResource(HINSTANCE instance, int id) {
    return UniqueBitmap(static_cast<HBITMAP>(
        LoadImageA(instance, MAKEINTRESOURCEA(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
}

}  // namespace tw

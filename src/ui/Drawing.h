#pragma once
// Gradients and pictures with alpha. The system's MSIMG32 draws them where
// it exists (Windows 98, 2000 and later); Windows NT 4.0 has no MSIMG32,
// and there the same pictures are drawn in code.

#include <windows.h>

namespace tw {

// Fills r from the top colour to the bottom one.
void FillVerticalGradient(HDC dc, const RECT& r, COLORREF top, COLORREF bottom);

// Draws a 32-bit picture with premultiplied alpha at x, y, stretched to
// w by h, its alpha further scaled by opacity (255 is as it is).
void DrawAlphaBitmap(HDC dc, HBITMAP bitmap, int x, int y, int w, int h, BYTE opacity = 255);

}  // namespace tw

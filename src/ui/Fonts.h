#pragma once
// The program's fonts, made once and kept for the whole run. Every text is
// Verdana; a size is the character height in pixels.

#include <windows.h>

namespace tw {

enum FontStyle : unsigned { fsNormal = 0, fsBold = 1, fsUnderline = 2 };

HFONT UiFont(int pixels, unsigned style = fsNormal);
HFONT FixedFont();  // the Details page's fixed-pitch text

// Standard colours of the pages.
constexpr COLORREF clBlack = RGB(0, 0, 0);
constexpr COLORREF clWhite = RGB(255, 255, 255);
constexpr COLORREF clBlue = RGB(0, 0, 255);
constexpr COLORREF clMaroon = RGB(128, 0, 0);
constexpr COLORREF clRed = RGB(255, 0, 0);
constexpr COLORREF clGreen = RGB(0, 128, 0);
constexpr COLORREF clNavy = RGB(27, 58, 107);
// A reminder that is not yet a fault: dark enough to read on white.
constexpr COLORREF clWarning = RGB(200, 100, 0);
constexpr COLORREF clPageBack = RGB(255, 255, 255);
constexpr COLORREF clPanelBack = RGB(236, 241, 248);

}  // namespace tw

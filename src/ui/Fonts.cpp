/*
 * Hands out shared GDI fonts, created on first request; callers select them but must not delete
 * them, as later calls return the same handles.
 */
#include "ui/Fonts.h"

#include <map>
#include <utility>

namespace tw {

HFONT UiFont(int pixels, unsigned style) {
    static std::map<std::pair<int, unsigned>, HFONT> cache;
    // A new key starts as null, and a failed creation stays null, so the next call tries again.
    HFONT& font = cache[{pixels, style}];
    if (!font)
        font = CreateFontA(-pixels, 0, 0, 0, (style & fsBold) ? FW_BOLD : FW_NORMAL, FALSE,
                           (style & fsUnderline) ? TRUE : FALSE, FALSE, DEFAULT_CHARSET,
                           OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                           VARIABLE_PITCH | FF_SWISS, "Verdana");
    return font;
}

HFONT FixedFont() {
    static HFONT font = CreateFontA(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                    OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                                    FIXED_PITCH | FF_MODERN, "Courier New");
    return font;
}

}  // namespace tw

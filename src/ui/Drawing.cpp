/*
 * Paints vertical gradients and premultiplied-alpha bitmaps on a device context. Both entry points
 * turn away empty sizes first, then ask for the msimg32 function by name, and fall back to the
 * pixel loops here when it is absent or its call fails. The loops rely on those early checks, as
 * they divide by the sizes and allocate from them. They share one 32-bit bottom-up bitmap layout,
 * so rows can be indexed without padding.
 */
#include "ui/Drawing.h"

#include "sys/Handle.h"
#include "sys/OptionalEntry.h"

#include <cstdint>
#include <vector>

namespace tw {

namespace {

using GradientFillFn = BOOL(WINAPI*)(HDC, PTRIVERTEX, ULONG, PVOID, ULONG, ULONG);
using AlphaBlendFn = BOOL(WINAPI*)(HDC, int, int, int, int, HDC, int, int, int, int, BLENDFUNCTION);

// 32 bits a pixel, rows from the bottom up: the form of device-independent
// bitmap every system reads and writes alike.
BITMAPINFO PixelFormat(int w, int h) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    // A positive height is what makes the rows run from the bottom up.
    info.bmiHeader.biHeight = h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

// Integer steps from one channel value towards another, in either direction: Mix(0, 200, 1, 4) is
// 50 and Mix(200, 0, 1, 4) is 150. With step below steps the end value is not quite reached; steps
// must not be zero.
BYTE Mix(BYTE from, BYTE to, int step, int steps) {
    return static_cast<BYTE>(from + (to - from) * step / steps);
}

// The pixel layout in memory is blue, green, red, alpha.
uint32_t Pixel(BYTE r, BYTE g, BYTE b) { return (static_cast<uint32_t>(r) << 16) | (g << 8) | b; }

void FillGradientInCode(HDC dc, const RECT& r, COLORREF top, COLORREF bottom) {
    const int w = r.right - r.left, h = r.bottom - r.top;
    // One column of colours, stretched across.
    std::vector<uint32_t> column(static_cast<size_t>(h));
    // y counts from the top while the rows are stored from the bottom, so with h = 4 the top
    // colour lands in column[3].
    for (int y = 0; y < h; ++y)
        column[static_cast<size_t>(h - 1 - y)] =
            Pixel(Mix(GetRValue(top), GetRValue(bottom), y, h), Mix(GetGValue(top), GetGValue(bottom), y, h),
                  Mix(GetBValue(top), GetBValue(bottom), y, h));
    BITMAPINFO info = PixelFormat(1, h);
    StretchDIBits(dc, r.left, r.top, w, h, 0, 0, 1, h, column.data(), &info, DIB_RGB_COLORS, SRCCOPY);
}

// The premultiplied blend, over what the destination already shows.
void BlendInCode(HDC dc, HBITMAP bitmap, const BITMAP& bm, int x, int y, int w, int h, BYTE opacity) {
    const int sw = bm.bmWidth, sh = bm.bmHeight;
    std::vector<uint32_t> source(static_cast<size_t>(sw) * static_cast<size_t>(sh));
    BITMAPINFO sourceFormat = PixelFormat(sw, sh);
    // Whatever the bitmap's own depth, GetDIBits converts it to the 32-bit layout. If it does not
    // deliver all the rows, nothing is drawn.
    const int rows = GetDIBits(WindowDc(nullptr).get(), bitmap, 0, static_cast<UINT>(sh), source.data(),
                               &sourceFormat, DIB_RGB_COLORS);
    if (rows != sh) return;

    BITMAPINFO targetFormat = PixelFormat(w, h);
    void* bits = nullptr;
    UniqueBitmap target(CreateDIBSection(dc, &targetFormat, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!target) return;
    const UniqueMemoryDc mem(CreateCompatibleDC(dc));
    HGDIOBJ old = SelectObject(mem.get(), target.get());
    // The blend needs the pixels already on the destination, so they are copied into the section
    // first.
    BitBlt(mem.get(), 0, 0, w, h, dc, x, y, SRCCOPY);
    // GDI may batch its calls; the copy must be finished before the bits are read directly.
    GdiFlush();
    auto* out = static_cast<uint32_t*>(bits);
    for (int row = 0; row < h; ++row) {
        // Nearest-row sampling: with sh = 2 and h = 4, rows 0 and 1 read source row 0, rows 2 and
        // 3 read row 1. Both images are bottom-up, so no flip is needed.
        const uint32_t* in = &source[static_cast<size_t>(row * sh / h) * static_cast<size_t>(sw)];
        for (int col = 0; col < w; ++col) {
            const uint32_t s = in[col * sw / w];
            uint32_t& d = out[static_cast<size_t>(row) * static_cast<size_t>(w) + static_cast<size_t>(col)];
            const unsigned alpha = (s >> 24) * opacity / 255;
            uint32_t blended = 0;
            for (int shift = 0; shift < 24; shift += 8) {
                // The colour already carries its own alpha, so only opacity scales it here.
                const unsigned sc = ((s >> shift) & 0xFF) * opacity / 255;
                const unsigned dc8 = (d >> shift) & 0xFF;
                // With sc = 64, alpha = 64 and a destination of 200 this gives 64 + 149 = 213.
                const unsigned c = sc + dc8 * (255 - alpha) / 255;
                // A colour larger than its alpha can push the sum past 255; unclamped, it would
                // spill into the next channel.
                blended |= (c > 255 ? 255u : c) << shift;
            }
            d = blended;
        }
    }
    BitBlt(dc, x, y, w, h, mem.get(), 0, 0, SRCCOPY);
    SelectObject(mem.get(), old);
}

}  // namespace

void FillVerticalGradient(HDC dc, const RECT& r, COLORREF top, COLORREF bottom) {
    if (r.right <= r.left || r.bottom <= r.top) return;
    if (auto gradientFill = OptionalEntry<GradientFillFn>("msimg32.dll", "GradientFill")) {
        // TRIVERTEX channels are 16 bits wide with the colour in the high byte: 0x80 becomes
        // 0x8000.
        auto channel = [](BYTE v) { return static_cast<COLOR16>(v << 8); };
        TRIVERTEX v[2] = {
            {r.left, r.top, channel(GetRValue(top)), channel(GetGValue(top)), channel(GetBValue(top)), 0xFF00},
            {r.right, r.bottom, channel(GetRValue(bottom)), channel(GetGValue(bottom)), channel(GetBValue(bottom)),
             0xFF00}};
        GRADIENT_RECT g{0, 1};
        if (gradientFill(dc, v, 2, &g, 1, GRADIENT_FILL_RECT_V)) return;
    }
    FillGradientInCode(dc, r, top, bottom);
}

void DrawAlphaBitmap(HDC dc, HBITMAP bitmap, int x, int y, int w, int h, BYTE opacity) {
    if (!bitmap || w <= 0 || h <= 0) return;
    BITMAP bm{};
    if (!GetObject(bitmap, sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0) return;
    if (auto alphaBlend = OptionalEntry<AlphaBlendFn>("msimg32.dll", "AlphaBlend")) {
        const UniqueMemoryDc mem(CreateCompatibleDC(dc));
        HGDIOBJ old = SelectObject(mem.get(), bitmap);
        const BLENDFUNCTION blend{AC_SRC_OVER, 0, opacity, AC_SRC_ALPHA};
        const BOOL drawn = alphaBlend(dc, x, y, w, h, mem.get(), 0, 0, bm.bmWidth, bm.bmHeight, blend);
        // Taken out of the context before any fallback, because GetDIBits requires a bitmap that
        // is not selected.
        SelectObject(mem.get(), old);
        if (drawn) return;
    }
    BlendInCode(dc, bitmap, bm, x, y, w, h, opacity);
}

}  // namespace tw

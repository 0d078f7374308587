// Gradients and alpha pictures drawn by the system's MSIMG32 and, as on
// Windows NT 4.0 which has none, in code: both must give the same pixels.
#include "ui/Drawing.h"
#include "sys/Handle.h"
#include "sys/OptionalEntry.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

// A 32-bit picture whose pixels can be read, with a DC to draw on it.
class Canvas {
public:
    Canvas(int w, int h, COLORREF fill) : w_(w), h_(h) {
        BITMAPINFO info{};
        // The negative height makes the picture top-down, so row 0 is the first in memory. At 32
        // bits a row has no padding, and At can index with y * w + x.
        info.bmiHeader = {sizeof info.bmiHeader, w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        bitmap_ = tw::UniqueBitmap(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
        bits_ = static_cast<uint32_t*>(bits);
        dc_ = CreateCompatibleDC(nullptr);
        old_ = SelectObject(dc_, bitmap_.get());
        const RECT all{0, 0, w, h};
        HBRUSH brush = CreateSolidBrush(fill);
        FillRect(dc_, &all, brush);
        DeleteObject(brush);
    }
    ~Canvas() {
        // The bitmap must be out of the DC before it is deleted. This body runs before the members
        // are destroyed, so bitmap_ frees it only after the DC is gone.
        SelectObject(dc_, old_);
        DeleteDC(dc_);
    }
    HDC dc() const { return dc_; }
    uint32_t At(int x, int y) const {
        // GDI may still hold drawing calls in a batch; without the flush the memory could be read
        // before they are carried out. The top byte is masked off, since only the colour is
        // compared.
        GdiFlush();
        return bits_[y * w_ + x] & 0xFFFFFF;
    }
    int w() const { return w_; }
    int h() const { return h_; }

private:
    int w_, h_;
    tw::UniqueBitmap bitmap_;
    uint32_t* bits_ = nullptr;
    HDC dc_ = nullptr;
    HGDIOBJ old_ = nullptr;
};

// The largest difference of one channel, not a sum: 0x0F2547 against 0x10234A differs by 1, 2 and
// 3 and gives 3.
int Distance(uint32_t a, uint32_t b) {
    int most = 0;
    for (int shift = 0; shift < 24; shift += 8)
        most = std::max(most, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
    return most;
}

// The same drawing by the system and in code, and the largest difference
// of one colour channel between the two.
struct BothWays {
    template <typename Draw>
    BothWays(int w, int h, COLORREF background, Draw draw)
        : system(std::make_unique<Canvas>(w, h, background)), inCode(std::make_unique<Canvas>(w, h, background)) {
        draw(*system);
        // The switch outlives this object, so it is put back at once; otherwise later drawings
        // meant for the system would run in code too.
        tw::PretendOldestSystem(true);
        draw(*inCode);
        tw::PretendOldestSystem(false);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) most = std::max(most, Distance(system->At(x, y), inCode->At(x, y)));
    }
    std::unique_ptr<Canvas> system, inCode;
    int most = 0;
};

// A COLORREF keeps red in the lowest byte, a pixel of the picture keeps blue there. RGB(200, 100,
// 50) becomes 0xC86432.
uint32_t Rgb(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

TEST(Drawing, GradientWithAndWithoutMsimg32) {
    const COLORREF top = RGB(0x0F, 0x25, 0x47), bottom = RGB(0x2F, 0x6F, 0xD0);
    const BothWays drawn(30, 120, RGB(255, 255, 255), [&](Canvas& c) {
        tw::FillVerticalGradient(c.dc(), {5, 10, 25, 110}, top, bottom);
    });
    EXPECT_LE(drawn.most, 2);
    // Each picture is also checked by itself, since two that are wrong in the same way would still
    // agree.
    for (const Canvas* c : {drawn.system.get(), drawn.inCode.get()}) {
        EXPECT_LE(Distance(c->At(10, 10), Rgb(top)), 1);
        // Row 109 is the last inside, 99 of 100 steps down. Blue runs from 71 to 208 and is about
        // 1.4 short of the end there, so the bottom gets more room than the top.
        EXPECT_LE(Distance(c->At(10, 109), Rgb(bottom)), 3);
        EXPECT_EQ(c->At(4, 50), 0xFFFFFFu) << "nothing outside the rectangle";
        EXPECT_EQ(c->At(10, 110), 0xFFFFFFu) << "nothing outside the rectangle";
    }
}

// A picture with premultiplied alpha: see-through, half and solid pixels.
tw::UniqueBitmap Picture() {
    const int w = 4, h = 3;
    BITMAPINFO info{};
    info.bmiHeader = {sizeof info.bmiHeader, w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    tw::UniqueBitmap b(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    const uint8_t alphas[] = {0, 64, 128, 255};
    auto* p = static_cast<uint32_t*>(bits);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t a = alphas[x];
            // Each colour is scaled by the pixel's alpha, as AlphaBlend expects. In row 0 at alpha
            // 128, the colours 255, 90 and 10 become 128, 45 and 5.
            const uint32_t r = (y == 0 ? 255 : 40) * a / 255, g = (y == 1 ? 255 : 90) * a / 255,
                           bl = (y == 2 ? 255 : 10) * a / 255;
            p[y * w + x] = (a << 24) | (r << 16) | (g << 8) | bl;
        }
    return b;
}

TEST(Drawing, AlphaPictureWithAndWithoutMsimg32) {
    const tw::UniqueBitmap picture = Picture();
    const COLORREF background = RGB(200, 100, 50);
    // The opacity applies on top of each pixel's own alpha; 110 tests the two together.
    for (BYTE opacity : {BYTE(255), BYTE(110)}) {
        const BothWays drawn(8, 6, background, [&](Canvas& c) {
            tw::DrawAlphaBitmap(c.dc(), picture.get(), 2, 1, 4, 3, opacity);
        });
        EXPECT_LE(drawn.most, 2) << int(opacity);
        const Canvas* inCode = drawn.inCode.get();
        // The picture is drawn at (2, 1), so this is its first column, with alpha 0.
        EXPECT_EQ(inCode->At(2, 1), Rgb(background)) << "a see-through pixel leaves the background";
        EXPECT_EQ(inCode->At(0, 0), Rgb(background)) << "nothing outside the picture";
        // Only at full opacity does the solid column, x = 2 + 3, hide the background: 255, 90, 10
        // is 0xFF5A0A. At 110 it is mixed with it.
        if (opacity == 255) {
            EXPECT_EQ(inCode->At(5, 1), 0xFF5A0Au) << "a solid pixel covers it";
        }
    }
}

}  // namespace

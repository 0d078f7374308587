// The hint window with the real mouse pointer under Xvfb: it appears after
// the usual delay over a control with a hint, as a rounded rectangle with
// its shadow, and goes when the mouse leaves or clicks. Both ways of seeing
// the mouse leave are run: the system's TrackMouseEvent, and the timer of
// the systems without it.
#include "UiTestSupport.h"

#include "ui/HintWindow.h"
#include "sys/OptionalEntry.h"

#include <functional>

namespace twtest {
namespace {

class HintWindowTest : public UiTest {
protected:
    void TearDown() override {
        tw::PretendOldestSystem(false);
        UiTest::TearDown();
    }
    // Lets the windows work for a while, or until done holds.
    static bool PumpUntil(const std::function<bool()>& done, DWORD ms) {
        const DWORD start = GetTickCount();
        do {
            tw::Application().ProcessMessagesNow();
            if (done()) return true;
            Sleep(10);
        } while (GetTickCount() - start < ms);
        return done();
    }
    static HWND Hint() { return FindWindowA(tw::kHintWindowClass, nullptr); }
    static bool HintShowing() { return Hint() && IsWindowVisible(Hint()); }
    // Puts the pointer far from the window, long enough for the window to
    // see it gone (the system looks a few times a second), then on the
    // control.
    static POINT Hover(const tw::TContainer& page, const tw::TGraphicControl& control) {
        SetCursorPos(0, 0);
        PumpUntil([] { return false; }, 600);
        const RECT& r = control.Bounds();
        POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ClientToScreen(page.Handle(), &at);
        SetCursorPos(at.x, at.y);
        return at;
    }
};

TEST_F(HintWindowTest, AppearsAfterTheDelayAndGoesOnLeaveOrClick) {
    CopySampleDatabase();
    tw::TMainForm form(Options());
    form.Create();
    form.Show();
    SetForegroundWindow(form.Handle());
    tw::TStatusPage& page = *form.StatusPage;
    const tw::TLabel& link = *page.lblEnableDisable;

    struct Case { const char* name; std::function<void(POINT)> putAway; };
    const Case cases[] = {
        {"the mouse leaves the window", [](POINT) { SetCursorPos(0, 0); }},
        {"the mouse moves off the control",
         [&](POINT at) { SetCursorPos(at.x - (link.Width() / 2 + 30), at.y); }},
        {"a click on the control",
         [&](POINT) {
             const RECT& r = link.Bounds();
             const LPARAM on = MAKELPARAM(r.left + 2, r.top + 2);
             PostMessageA(page.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, on);
             PostMessageA(page.Handle(), WM_LBUTTONUP, 0, on);
         }},
    };
    for (bool oldest : {false, true}) {
        tw::PretendOldestSystem(oldest);
        for (const Case& c : cases) {
            const std::string name = std::string(c.name) + (oldest ? ", without TrackMouseEvent" : "");
            const POINT at = Hover(page, link);
            ASSERT_TRUE(PumpUntil(HintShowing, 3000)) << name;

            char text[128] = {};
            GetWindowTextA(Hint(), text, sizeof text);
            EXPECT_STREQ(text, "Click here to enable or disable\nactive monitoring") << name;
            RECT box;
            GetWindowRect(Hint(), &box);
            EXPECT_GT(box.top, at.y) << name << ": below the pointer";
            // Rounded corners and a shadow along the right and bottom edges.
            const int w = box.right - box.left, h = box.bottom - box.top;
            HRGN shape = CreateRectRgn(0, 0, 0, 0);
            ASSERT_EQ(GetWindowRgn(Hint(), shape), COMPLEXREGION) << name;
            EXPECT_FALSE(PtInRegion(shape, 0, 0)) << name;
            EXPECT_FALSE(PtInRegion(shape, w - 1, 0)) << name << ": the shadow is only right and below";
            EXPECT_TRUE(PtInRegion(shape, w - 1, h / 2)) << name;
            EXPECT_TRUE(PtInRegion(shape, w / 2, h - 1)) << name;
            EXPECT_TRUE(PtInRegion(shape, w / 2, h / 2)) << name;
            DeleteObject(shape);

            c.putAway(at);
            EXPECT_TRUE(PumpUntil([] { return !HintShowing(); }, 1000)) << name << ": still shown";
        }
    }
}

}  // namespace
}  // namespace twtest

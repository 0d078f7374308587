/*
 * Lays out the page at fixed positions, with widths that follow PageWidth, and keeps pointers to
 * the controls that other code wires or reads.
 */
#include "browser/HijackPage.h"

namespace tw {

void THijackPage::Build() {
    // Texts and fields start at 16 and are w - 32 wide, which leaves 16 on both sides: with w =
    // 500 they end at 484.
    const int w = PageWidth();
    AddHeading("Homepage monitor", 8, 6, 300).Name = "Label17";
    TLabel& text18 = AddText(
        "To protect your homepage from being taken over by third-party software, you can enable the "
        "ability to constantly monitor it and track all changes to it. Just enable the ability to "
        "monitor your homepage and enter your default homepage in the edit field below.",
        16, 28, w - 32, 58);
    text18.WordWrap = true;
    text18.Name = "Label18";
    chkEnableMonitor = &AddCheckBox("Enable monitor", 16, 86, 300, 20);
    Homepage = &AddEdit(16, 110, w - 32, 22);
    // Matches the box above, which starts unchecked; THijackGuard::chkEnableMonitorClick enables
    // the field together with it.
    Homepage->SetEnabled(false);

    AddHeading("ActiveX installations monitor", 8, 142, 300).Name = "Label19";
    TLabel& text27 = AddText(
        "To protect you from unwanted ActiveX installations that can install spyware or adware on "
        "your computer, you can enable the ActiveX installations monitor to disable ActiveX "
        "installations in Internet Explorer. This normally does not interact with your usual "
        "browsing, but if you are unable to view a site that requires an ActiveX installation, "
        "remember to enable them again.",
        16, 164, w - 32, 70);
    text27.WordWrap = true;
    text27.Name = "Label27";
    // Each box stands as far below its text as "Enable monitor" does; the
    // texts keep a little room for a wider font.
    chkDisableActiveX = &AddCheckBox("Disable ActiveX installations in Internet Explorer", 16, 234,
                                     w - 32, 20);
    // THijackGuard::Setup attaches no handler to this box, so a click on it starts no reaction
    // there.
    chkPopupBlocker = &AddCheckBox("Block popups in Internet Explorer", 16, 258, w - 32, 20);
}

}  // namespace tw

// The pop-up blocker's page rules on pages parsed from real HTML: the two
// passes a completed page gets (frames, then links), and what is left.
#include "ParsedPage.h"

#include "browser/PopupRules.h"

#include <gtest/gtest.h>

namespace twtest {
namespace {

// What the browser does at a completed page.
void CleanPage(ParsedPage& page) {
    // The frame pass comes first and leaves images outside frames alone, so a banner image inside
    // a link is still there for the link pass to judge.
    tw::RemoveAdElements(page, "IFRAME");
    tw::RemoveAdElements(page, "A");
}

// One row of the table: the test puts body between the html and body tags, and remaining must
// equal Ids() exactly, with one space between ids and an empty string when nothing with an id is
// left.
struct PageCase {
    const char* name;
    const char* body;
    const char* remaining;  // ids left in the page, in document order
};

// The elements carry ids, so one string shows both what went and what stayed. In the row with two
// adjacent frames, f1 (468 x 60) and f2 (120 x 600) go in the first pass and image i (234 x 60) in
// the second, which leaves "a". In the percentage row "100%" is no whole number, so f1 stays, yet
// the pass must go on and take f2.
const PageCase kPages[] = {
    {"banner frame", R"(<iframe id=f width=468 height=60 src=ad.html></iframe><p id=p>text</p>)", "p"},
    {"one pixel wider stays", R"(<iframe id=f width=469 height=60></iframe>)", "f"},
    {"names in capitals", R"(<IFRAME ID=f WIDTH="728" HEIGHT="90"></IFRAME><IFRAME id=g Width=120 Height=600></IFRAME>)",
     ""},
    {"sizes in quotes or not", R"(<iframe id=f width='300' height="250"></iframe><iframe id=g width=88 height=31></iframe>)",
     ""},
    {"linked banner image goes, the link stays",
     R"(<a id=a href=x><img id=i src=b.gif width=88 height=31>Sponsor</a>)", "a"},
    {"only the first image is tested",
     R"(<a id=a href=x><img id=small width=10 height=10><img id=big width=468 height=60></a>)", "a small big"},
    {"two adjacent frames, then the links",
     R"(<iframe id=f1 width=468 height=60></iframe><iframe id=f2 width=120 height=600></iframe>)"
     R"(<a id=a href=x><img id=i width=234 height=60></a>)",
     "a"},
    {"a percentage stays and the next frame is still tested",
     R"(<iframe id=f1 width="100%" height=60></iframe><iframe id=f2 width=160 height=600></iframe>)", "f1"},
    {"not whole numbers", R"(<iframe id=f1 width=468px height=60></iframe><iframe id=f2 width=468.0 height=60></iframe>)"
                          R"(<iframe id=f3 width="" height=60></iframe>)",
     "f1 f2 f3"},
    {"a missing height", R"(<iframe id=f width=468></iframe>)", "f"},
    {"an ad-sized link goes with its text", R"(<p id=p><a id=a href=x width=468 height=60>Click</a></p>)", "p"},
    {"a page without frames", R"(<p id=p>Hello <a id=a href=x>world</a> <img id=i width=468 height=60></p>)", "p a i"},
    {"an image outside links stays", R"(<img id=i width=468 height=60>)", "i"},
    {"a frame is not looked into for images", R"(<iframe id=f width=10 height=10></iframe><img id=i width=88 height=31>)",
     "f i"},
    {"an empty page", "", ""},
};

TEST(PopupRules, CompletedPages) {
    for (const PageCase& c : kPages) {
        // The first piece is made a std::string because two plain character pointers cannot be
        // added. The page is new for each row, so no row sees what another removed.
        ParsedPage page(std::string("<html><body>") + c.body + "</body></html>");
        CleanPage(page);
        EXPECT_EQ(page.Ids(), c.remaining) << c.name;
    }
}

// The table compares ids and would not notice lost text, so this test reads the text itself, both
// inside the link and after it.
TEST(PopupRules, TheLinkTextStaysWhenItsImageGoes) {
    ParsedPage page(R"(<html><body><a href=x><img src=b.gif width=88 height=31>Sponsor</a> after</body></html>)");
    CleanPage(page);
    EXPECT_EQ(page.Count("IMG"), 0u);
    EXPECT_EQ(page.Count("A"), 1u);
    EXPECT_EQ(page.Text(), "Sponsor after");
}

// The sizes come from the rules' own table, so a size added there is tested here without further
// work. For 468 x 60 the first frame goes and the 60 x 468 one stays, which leaves 1; a square
// size loses both. A size whose turn is also in the table would break this expectation.
TEST(PopupRules, EveryBannerSizeIsAnAd) {
    for (const tw::AdSize& size : tw::AdSizes) {
        const std::string w = std::to_string(size.width), h = std::to_string(size.height);
        ParsedPage page("<iframe width=" + w + " height=" + h + "></iframe><iframe width=" + h + " height=" + w +
                        "></iframe>");
        tw::RemoveAdElements(page, "IFRAME");
        // Turned on its side, no size is a banner (125 x 125 is its own turn).
        EXPECT_EQ(page.Count("IFRAME"), size.width == size.height ? 0u : 1u) << w << " x " << h;
    }
}

TEST(PopupRules, ManyFramesInARowAllGo) {
    std::string html;
    for (int i = 0; i < 50; ++i) html += "<iframe width=468 height=60></iframe>";
    ParsedPage page(html + "<iframe id=last width=1 height=1></iframe>");
    tw::RemoveAdElements(page, "IFRAME");
    EXPECT_EQ(page.Ids(), "last");
}

TEST(PopupRules, WholeNumbers) {
    struct Case { const char* text; std::optional<int> value; };
    // Blanks around the number and a leading sign are accepted, but one foreign character spoils
    // the whole text: "468px" gives no value rather than 468. Ten digits give none either, even
    // where, as here, the number would fit a 32-bit int.
    const Case cases[] = {{"468", 468}, {" 60 ", 60}, {"+31", 31}, {"-5", -5}, {"", std::nullopt},
                          {"50%", std::nullopt}, {"468px", std::nullopt}, {"4 68", std::nullopt},
                          {"1234567890", std::nullopt}, {"+", std::nullopt}};
    for (const Case& c : cases) EXPECT_EQ(tw::ParseWholeNumber(c.text), c.value) << '"' << c.text << '"';
}

}  // namespace
}  // namespace twtest

/*
 * Decides by size alone whether a page element is a banner, and takes banners out of the page.
 * RemoveAdElements walks a collected list and asks IsAdSized about each element, which reads two
 * attributes through ParseWholeNumber and looks for the pair in AdSizes.
 */
#include "browser/PopupRules.h"

#include <cstdlib>

namespace tw {

const AdSize AdSizes[12] = {{468, 60}, {120, 600}, {160, 600}, {728, 90}, {234, 60}, {125, 125},
                            {120, 60}, {300, 250}, {88, 31},   {120, 90}, {120, 240}, {125, 125}};

std::optional<int> ParseWholeNumber(const std::string& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
    size_t i = begin;
    if (i < end && (text[i] == '+' || text[i] == '-')) ++i;
    const size_t digits = i;
    // Nine digits at most: no banner is that large, and no overflow.
    while (i < end && text[i] >= '0' && text[i] <= '9' && i - digits < 9) ++i;
    // Fails unless digits fill the rest of the text: "468px" stops at the "p", and "1234567890"
    // stops after nine digits, so both give nothing, while " 468 " gives 468.
    if (i == digits || i != end) return std::nullopt;
    return std::atoi(text.substr(begin, end - begin).c_str());
}

bool IsAdSized(const PageElement& element) {
    const std::optional<std::string> widthText = element.Attribute("Width");
    const std::optional<std::string> heightText = element.Attribute("Height");
    if (!widthText || !heightText) return false;
    const std::optional<int> width = ParseWholeNumber(*widthText);
    const std::optional<int> height = ParseWholeNumber(*heightText);
    if (!width || !height) return false;
    // Both numbers must match exactly and in order: 468 by 60 is a banner, 60 by 468 is not.
    for (const AdSize& size : AdSizes)
        if (size.width == *width && size.height == *height) return true;
    return false;
}

void RemoveAdElements(PageDocument& document, const std::string& tag) {
    // Collected first: removing an element from a live collection would
    // make the element after it slip into its place and be skipped.
    const PageElements elements = document.ElementsByTagName(tag);
    for (const std::unique_ptr<PageElement>& element : elements) {
        if (IsAdSized(*element)) {
            element->RemoveOuterHtml();
            continue;
        }
        // Looks at the first image only; a banner-sized second image stays.
        PageElements images = element->ElementsByTagName("IMG");
        if (!images.empty() && IsAdSized(*images.front())) images.front()->RemoveOuterHtml();
    }
}

}  // namespace tw

#pragma once
// The pop-up blocker's page rules: which frames and images of a loaded page
// have the size of an advertising banner, and their removal. Portable: the
// rules see a page only through the small model below, which the browser's
// HTML object model fills on Windows and an HTML parser fills in tests.

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tw {

class PageElement;
using PageElements = std::vector<std::unique_ptr<PageElement>>;

class PageElement {
public:
    virtual ~PageElement() = default;
    // The attribute's value as text, its name matched without regard to
    // case; nothing when the element has no such attribute.
    virtual std::optional<std::string> Attribute(const std::string& name) const = 0;
    // The elements inside this one with the tag name, in document order.
    virtual PageElements ElementsByTagName(const std::string& tag) const = 0;
    // Takes the element and everything inside it out of the page, as
    // setting its outer HTML to the empty text does.
    virtual void RemoveOuterHtml() = 0;
};

class PageDocument {
public:
    virtual ~PageDocument() = default;
    virtual PageElements ElementsByTagName(const std::string& tag) const = 0;
};

struct AdSize {
    int width, height;
};
// The banner sizes, in pixels.
extern const AdSize AdSizes[12];

// A whole number in decimal, blanks around it allowed; nothing otherwise
// (a percentage, "468px", an empty text).
std::optional<int> ParseWholeNumber(const std::string& text);

// The element's "Width" and "Height" are whole numbers that form one of
// the banner sizes.
bool IsAdSized(const PageElement& element);

// One pass over the page: every element with the tag, as the page stood
// before the pass, is removed when ad-sized; otherwise its first image is
// removed when that one is.
void RemoveAdElements(PageDocument& document, const std::string& tag);

}  // namespace tw

#pragma once
// The pop-up rules' page model over a page parsed from real HTML text by
// libxml2's HTML parser, behaving as the browser's object model does where
// the rules rely on it: tag and attribute names match without regard to
// case, and removing an element's outer HTML takes it and everything
// inside it out of the page, while the rules may still hold it.

#include "browser/PopupRules.h"

#include <libxml/HTMLparser.h>

#include <string>
#include <vector>

namespace twtest {

class ParsedPage : public tw::PageDocument {
public:
    explicit ParsedPage(const std::string& html);
    ~ParsedPage() override;
    ParsedPage(const ParsedPage&) = delete;
    ParsedPage& operator=(const ParsedPage&) = delete;

    tw::PageElements ElementsByTagName(const std::string& tag) const override;

    // How many elements with the tag the page holds now.
    size_t Count(const std::string& tag) const { return ElementsByTagName(tag).size(); }
    // The page's text, as a reader sees it.
    std::string Text() const;
    // The ids of the elements the page holds now, in document order.
    std::string Ids() const;
    // The attribute of the n-th element with the tag, or "<none>".
    std::string AttributeOf(const std::string& tag, size_t n, const std::string& name) const;

    void Forget(xmlNodePtr removed) { removed_.push_back(removed); }

private:
    htmlDocPtr doc_;
    std::vector<xmlNodePtr> removed_;  // freed with the page
};

}  // namespace twtest

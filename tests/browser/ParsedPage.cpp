/*
 * Parses HTML with libxml2 and presents the tree through the page-element interface, so that code
 * working on pages can run without a browser. Each element is a thin handle on a tree node, and
 * every query walks the current tree afresh. A handle owns nothing, so the page must outlive it.
 * Removal takes a node out of the tree but leaves its memory to the page.
 */
#include "ParsedPage.h"

#include <libxml/tree.h>
#include <strings.h>

#include <stdexcept>

namespace twtest {

namespace {

bool SameName(const xmlChar* a, const std::string& b) {
    return a && strcasecmp(reinterpret_cast<const char*>(a), b.c_str()) == 0;
}

// Descendants of node with the tag, in document order.
void Collect(xmlNodePtr node, const std::string& tag, std::vector<xmlNodePtr>& out) {
    // A null node has no descendants, and the starting node itself is never collected.
    for (xmlNodePtr child = node ? node->children : nullptr; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE) continue;
        if (tag == "*" || SameName(child->name, tag)) out.push_back(child);
        Collect(child, tag, out);
    }
}

class ParsedElement : public tw::PageElement {
public:
    ParsedElement(ParsedPage& page, xmlNodePtr node) : page_(page), node_(node) {}

    std::optional<std::string> Attribute(const std::string& name) const override {
        for (xmlAttrPtr a = node_->properties; a; a = a->next) {
            if (!SameName(a->name, name)) continue;
            // An attribute without a value can give null here; it becomes an empty text, so it
            // stays distinct from a missing attribute, which gives nullopt.
            xmlChar* value = xmlNodeListGetString(node_->doc, a->children, 1);
            std::string text = value ? reinterpret_cast<const char*>(value) : "";
            xmlFree(value);
            return text;
        }
        return std::nullopt;
    }

    tw::PageElements ElementsByTagName(const std::string& tag) const override {
        std::vector<xmlNodePtr> nodes;
        Collect(node_, tag, nodes);
        tw::PageElements elements;
        for (xmlNodePtr n : nodes) elements.push_back(std::make_unique<ParsedElement>(page_, n));
        return elements;
    }

    void RemoveOuterHtml() override {
        // The browser refuses to replace an element that is no longer in a
        // page.
        if (!node_->parent) throw std::runtime_error("element not in the page");
        // Unlinked but not freed, since handles collected earlier may still point to this node or
        // into its subtree.
        xmlUnlinkNode(node_);
        page_.Forget(node_);
    }

private:
    ParsedPage& page_;
    xmlNodePtr node_;
};

}  // namespace

ParsedPage::ParsedPage(const std::string& html)
    : doc_(htmlReadMemory(html.data(), static_cast<int>(html.size()), "page.html", "UTF-8",
                          HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET)) {
    if (!doc_) throw std::runtime_error("the page did not parse");
}

ParsedPage::~ParsedPage() {
    // Unlinked nodes are out of xmlFreeDoc's reach. They go first because xmlFreeNode consults the
    // document's dictionary.
    for (xmlNodePtr n : removed_) xmlFreeNode(n);
    xmlFreeDoc(doc_);
}

tw::PageElements ParsedPage::ElementsByTagName(const std::string& tag) const {
    std::vector<xmlNodePtr> nodes;
    // libxml2's document and node structs begin with the same fields, children included, so the
    // walk can start above the root element and collect that too.
    Collect(reinterpret_cast<xmlNodePtr>(doc_), tag, nodes);
    tw::PageElements elements;
    for (xmlNodePtr n : nodes)
        elements.push_back(std::make_unique<ParsedElement>(const_cast<ParsedPage&>(*this), n));
    return elements;
}

std::string ParsedPage::Text() const {
    xmlChar* text = xmlNodeGetContent(xmlDocGetRootElement(doc_));
    std::string result = text ? reinterpret_cast<const char*>(text) : "";
    xmlFree(text);
    return result;
}

std::string ParsedPage::Ids() const {
    std::string ids;
    for (const auto& e : ElementsByTagName("*"))
        if (const auto id = e->Attribute("id")) ids += (ids.empty() ? "" : " ") + *id;
    return ids;
}

std::string ParsedPage::AttributeOf(const std::string& tag, size_t n, const std::string& name) const {
    const tw::PageElements elements = ElementsByTagName(tag);
    // The index counts from zero; a missing element and a missing attribute give the same answer.
    if (n >= elements.size()) return "<none>";
    return elements[n]->Attribute(name).value_or("<none>");
}

}  // namespace twtest

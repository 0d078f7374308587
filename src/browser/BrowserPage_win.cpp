/*
 * Lets rules read and change an MSHTML page through PageDocument and PageElement without touching
 * COM themselves. HtmlDocumentOf is the way in: it answers null when there is no usable HTML
 * document, and otherwise a BrowserDocument. Tag searches on the document or on an element go
 * through ElementsOf, whose results can be searched in turn. From then on a search or attribute
 * read that the page refuses throws Failure.
 */
#include "browser/BrowserPage.h"

#include "base/Failure.h"
#include "win/Com.h"

#include <exdisp.h>
#include <mshtml.h>

namespace tw {

namespace {

void Check(HRESULT hr, const char* what) {
    if (FAILED(hr)) throw Failure(std::string("The page refused ") + what + ".");
}

// Declared ahead because BrowserElement calls it, while its body needs the complete BrowserElement
// to create one.
PageElements ElementsOf(IHTMLElementCollection* collection);

class BrowserElement : public PageElement {
public:
    explicit BrowserElement(ComRef<IHTMLElement> element) : element_(std::move(element)) {}

    std::optional<std::string> Attribute(const std::string& name) const override {
        const Bstr attribute(name);
        VARIANT value;
        VariantInit(&value);
        // Flags 0: the name is matched without regard to case. An image
        // answers its width and height as numbers, in pixels.
        Check(element_->getAttribute(attribute.get(), 0, &value), "an attribute");
        std::optional<std::string> text;
        // An empty or null value, or one that cannot be turned into text, leaves the result
        // without a value. A width that arrives as the number 468 comes back as the text "468".
        if (value.vt != VT_EMPTY && value.vt != VT_NULL) {
            VARIANT asText;
            VariantInit(&asText);
            if (SUCCEEDED(VariantChangeType(&asText, &value, 0, VT_BSTR)) && asText.vt == VT_BSTR)
                text = NarrowBstr(asText.bstrVal);
            VariantClear(&asText);
        }
        VariantClear(&value);
        return text;
    }

    PageElements ElementsByTagName(const std::string& tag) const override {
        const ComRef<IHTMLElement2> element = QueryAs<IHTMLElement2>(element_.get());
        if (!element) throw Failure("The page refused an element.");
        const Bstr name(tag);
        ComRef<IHTMLElementCollection> collection;
        Check(element->getElementsByTagName(name.get(), collection.put()), "its elements");
        return ElementsOf(collection.get());
    }

    void RemoveOuterHtml() override {
        const Bstr empty("");
        Check(element_->put_outerHTML(empty.get()), "a change");
    }

private:
    ComRef<IHTMLElement> element_;
};

class BrowserDocument : public PageDocument {
public:
    explicit BrowserDocument(ComRef<IHTMLDocument3> document) : document_(std::move(document)) {}

    PageElements ElementsByTagName(const std::string& tag) const override {
        const Bstr name(tag);
        ComRef<IHTMLElementCollection> collection;
        Check(document_->getElementsByTagName(name.get(), collection.put()), "its elements");
        return ElementsOf(collection.get());
    }

private:
    ComRef<IHTMLDocument3> document_;
};

// The collection as it stands now, in document order.
PageElements ElementsOf(IHTMLElementCollection* collection) {
    PageElements elements;
    if (!collection) return elements;
    long length = 0;
    Check(collection->get_length(&length), "its elements");
    for (long i = 0; i < length; ++i) {
        VARIANT index, none;
        VariantInit(&index);
        VariantInit(&none);
        // VT_I4 picks the item by its position; the second argument stays empty because no
        // sub-index is wanted.
        index.vt = VT_I4;
        index.lVal = i;
        ComRef<IDispatch> item;
        Check(collection->item(index, none, item.put()), "an element");
        ComRef<IHTMLElement> element = QueryAs<IHTMLElement>(item.get());
        if (!element) throw Failure("The page refused an element.");
        // Each wrapper holds its own element, so the caller can remove elements while walking this
        // list without shifting the positions of those still to come.
        elements.push_back(std::make_unique<BrowserElement>(std::move(element)));
    }
    return elements;
}

}  // namespace

std::unique_ptr<PageDocument> HtmlDocumentOf(IWebBrowser2* browser) {
    if (!browser) return nullptr;
    ComRef<IDispatch> document;
    if (FAILED(browser->get_Document(document.put())) || !document) return nullptr;
    // Asked only as a test for an HTML document; the searches later use IHTMLDocument3.
    if (!QueryAs<IHTMLDocument2>(document.get())) return nullptr;
    ComRef<IHTMLDocument3> document3 = QueryAs<IHTMLDocument3>(document.get());
    if (!document3) return nullptr;
    return std::make_unique<BrowserDocument>(std::move(document3));
}

}  // namespace tw

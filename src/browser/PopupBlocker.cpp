#include "browser/PopupBlocker.h"

#include "browser/BrowserPage.h"

namespace tw {

void TPopupBlocker::Setup(std::function<bool()> optionOn, bool watch) {
    optionOn_ = std::move(optionOn);
    IESniffer.MonitorInterval = 2000;
    IESniffer.OnWBNewWindow2 = [this](const std::string&, IWebBrowser2*, bool& cancel) {
        IESnifferWBNewWindow2(cancel);
    };
    IESniffer.OnWBDocumentComplete = [this](const std::string&, IWebBrowser2* browser) {
        IESnifferWBDocumentComplete(browser);
    };
    IESniffer.SetActive(watch);
}

void TPopupBlocker::IESnifferWBNewWindow2(bool& cancel) {
    if (optionOn_ && optionOn_()) cancel = true;
}

void TPopupBlocker::IESnifferWBDocumentComplete(IWebBrowser2* browser) {
    if (!optionOn_ || !optionOn_() || !browser) return;
    // The window's top-level page, whichever of its documents completed.
    const std::unique_ptr<PageDocument> page = HtmlDocumentOf(browser);
    if (!page) return;
    RemoveAdElements(*page, "IFRAME");
    RemoveAdElements(*page, "A");
}

}  // namespace tw

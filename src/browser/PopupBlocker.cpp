/*
 * Ties the sniffer's two events to the host's option, asked anew at each event. Setup stores the
 * host and both handlers before SetActive, so polling starts with them in place; the host must
 * outlive the sniffer's activity.
 */
#include "browser/PopupBlocker.h"

#include "browser/BrowserPage.h"

namespace tw {

void TPopupBlocker::Setup(THijackHost& host, bool watch) {
    host_ = &host;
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
    // Only ever sets cancel to true, so a refusal made earlier stands.
    if (host_ && host_->BlockPopups()) cancel = true;
}

void TPopupBlocker::IESnifferWBDocumentComplete(IWebBrowser2* browser) {
    if (!host_ || !host_->BlockPopups() || !browser) return;
    // The window's top-level page, whichever of its documents completed.
    const std::unique_ptr<PageDocument> page = HtmlDocumentOf(browser);
    if (!page) return;
    RemoveAdElements(*page, "IFRAME");
    RemoveAdElements(*page, "A");
}

}  // namespace tw

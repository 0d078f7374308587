#pragma once
// The pop-up blocker: while "Block popups in Internet Explorer" is checked,
// the browser windows open no new windows, and every page that finishes
// loading loses its banner-sized frames and linked images. The component
// watches the windows for the program's whole life; the check box, read at
// each event, decides whether the reactions do anything.

#include "browser/HijackGuard.h"
#include "browser/IESniffer.h"

namespace tw {

class TPopupBlocker {
public:
    // Starts the component (unless watch is false): every shell browser
    // window, polled every 2000 ms. The host tells, at each event, whether
    // the option is on.
    void Setup(THijackHost& host, bool watch = true);

    void IESnifferWBNewWindow2(bool& cancel);
    void IESnifferWBDocumentComplete(IWebBrowser2* browser);

    TIESniffer IESniffer;

private:
    THijackHost* host_ = nullptr;
};

}  // namespace tw

#pragma once
// The page model of the pop-up rules over the browser's HTML object model:
// the one adapter between the rules and COM. Every call that the browser
// refuses throws Failure, which ends the reaction to that event.

#include "browser/PopupRules.h"

#include <memory>

struct IWebBrowser2;

namespace tw {

// The window's current document when it is an HTML page; nothing for any
// other document (a folder view of the shell, a page still empty).
std::unique_ptr<PageDocument> HtmlDocumentOf(IWebBrowser2* browser);

}  // namespace tw

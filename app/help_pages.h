#pragma once
// The help stand-in: there is no viewer for the help file, so each help context opens a page of
// our own from the folder "help" beside the help file: "<context>.html", or the contents page
// "index.html" for a context without a page of its own. Pages open in the desktop's browser.

#include <functional>
#include <string>

#include "framework/types.h"

// The page for Context ("" when not even the contents page is there).
std::string HelpPageFor(const std::string& HelpFile, Integer Context);
// The help handler of the application: opens the page for Context (0: the contents); false when
// there is none or it could not be opened, which the user is told.
bool ShowHelpPage(const std::string& HelpFile, Integer Context);
// What opens a page: true when it was handed over. The desktop's opener (the default unless a
// test put another here) is not waited for: when it fails later, the user is told then, once.
extern std::function<bool(const std::string& Page)> HelpPageOpener;
// Whether the desktop's opener of a page has not ended yet.
bool HelpPagesPending();

#pragma once
// What the tip of the day, the getting-started form and the about box ask of the main window:
// the two start-up switches they show and write, the help, the browser and the window commands.
// The program installs the main window's answers; tests and demos install their own. An empty
// member answers false or "" and does nothing.

#include <functional>
#include <string>

#include "framework/types.h"

struct TSmallFormsWindow {
    // The program's folder with a trailing "/" (where "lmtips.ini" and "lumora.ico" are); empty:
    // the executable's folder.
    std::function<std::string()> ProgramFolder;
    // "TipsOnStart" and "GetStarted".
    std::function<bool()> TipsOnStart;
    std::function<void(bool)> SetTipsOnStart;
    std::function<bool()> GetStarted;
    std::function<void(bool)> SetGetStarted;
    // The help at Context; the help contents (the main window's help-contents action).
    std::function<void(Integer Context)> ShowHelp;
    std::function<void()> HelpContents;
    // Opens an address in the browser; failures are swallowed.
    std::function<void(const std::string& Address)> LaunchBrowser;
    // The main window's window commands.
    std::function<void()> CloseAllSecondaryWindows;
    std::function<void()> ShowMainWindow;
    std::function<void()> NextWindow;
};

TSmallFormsWindow& SmallFormsWindow();
// The program's folder as the record answers it (the executable's folder when it does not).
std::string SmallFormsProgramFolder();

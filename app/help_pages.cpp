#include "app/help_pages.h"

#include "framework/dialog_service.h"
#include "framework/file_utils.h"
#include "framework/sysutils.h"
#include "platform/launch.h"

namespace {

// How long the desktop's opener is waited for: one that fails (no program for web pages) ends
// within it, one that opened a browser may still be running.
constexpr int kOpenerWaitMilliseconds = 3000;

bool OpenWithDesktop(const std::string& Page) {
    return StartDetachedAndWait({"xdg-open", Page}, "", kOpenerWaitMilliseconds) != TWaitedStart::Failed;
}

}  // namespace

std::function<bool(const std::string& Page)> HelpPageOpener = OpenWithDesktop;

std::string HelpPageFor(const std::string& HelpFile, Integer Context) {
    const std::string folder = ExtractFilePath(HelpFile) + "help/";
    if (Context > 0) {
        const std::string page = folder + IntToStr(Context) + ".html";
        if (FileExists(page)) return page;
    }
    const std::string contents = folder + "index.html";
    return FileExists(contents) ? contents : std::string();
}

bool ShowHelpPage(const std::string& HelpFile, Integer Context) {
    const std::string page = HelpPageFor(HelpFile, Context);
    if (page.empty() || !HelpPageOpener) return false;
    if (HelpPageOpener(page)) return true;
    MessageDlg("The help page could not be opened: " + page, mtWarning, {mbOK}, 0);
    return false;
}

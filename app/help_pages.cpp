#include "app/help_pages.h"

#include <list>
#include <memory>

#include "framework/descriptor_watch.h"
#include "framework/dialog_service.h"
#include "framework/file_utils.h"
#include "framework/sysutils.h"
#include "platform/launch.h"

namespace {

// How long the desktop's opener is watched: one that fails (no program for web pages) ends
// within it, however busy the machine; one that started a browser may run as long as the
// browser does, and is left to itself then.
constexpr int kOpenerWatchMilliseconds = 60000;

void ReportUnopenedHelpPage(const std::string& Page) {
    MessageDlg("The help page could not be opened: " + Page, mtWarning, {mbOK}, 0);
}

// An opener whose outcome is not known yet. The list is never destroyed, so a watch still
// waiting when the program ends outlives nothing it needs.
struct TPendingOpen {
    std::string Page;
    int Fd = -1;
    std::unique_ptr<TDescriptorWatch> Watch;
};
std::list<TPendingOpen>& PendingOpens() {
    static auto* pending = new std::list<TPendingOpen>;
    return *pending;
}

// Hands Page to the desktop's opener without waiting for it: a failure is told when the opener
// ends, the user interface going on meanwhile.
bool OpenWithDesktop(const std::string& Page) {
    const int fd = StartDetachedWatched({"xdg-open", Page}, "", kOpenerWatchMilliseconds);
    if (fd < 0) return false;
    std::list<TPendingOpen>& pending = PendingOpens();
    auto entry = pending.insert(pending.end(), TPendingOpen{Page, fd, nullptr});
    entry->Watch = std::make_unique<TDescriptorWatch>(fd, [entry] {
        std::list<TPendingOpen>& list = PendingOpens();
        const std::string page = entry->Page;
        entry->Watch->Stop();
        const TWaitedStart outcome = ReadStartOutcome(entry->Fd);
        list.erase(entry);  // the watch goes too, which its own callback may do
        if (outcome == TWaitedStart::Failed) ReportUnopenedHelpPage(page);
    });
    return true;
}

}  // namespace

std::function<bool(const std::string& Page)> HelpPageOpener = OpenWithDesktop;

bool HelpPagesPending() {
    return !PendingOpens().empty();
}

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
    ReportUnopenedHelpPage(page);
    return false;
}

/*
 * Watches one shell tree node's folder through the shared change notifier, mapping the
 * Windows-style filter onto inotify events, and asks the tree on the user-interface thread to
 * refresh that node. The notifier callback captures only TShared, never the monitor itself. The
 * queued refresh finds its monitor by id in LiveMonitors, so a monitor destroyed in the meantime
 * is skipped. Pending collapses a burst of changes into one queued refresh, and Failed stops all
 * further rewatching.
 */
#include <unordered_map>

#include "components/shell_tree.h"
#include "framework/thread.h"

// What the notifier's worker and the user-interface thread share of one monitor.
struct TDiscMonitorThread::TShared {
    uint64_t Id = 0;
    std::atomic<Cardinal> Filter{0};
    std::atomic<bool> Pending{false};  // a refresh is queued and has not run yet
    std::atomic<bool> Failed{false};
};

namespace {

// The monitors alive, by id; touched on the user-interface thread only.
std::unordered_map<uint64_t, TDiscMonitorThread*>& LiveMonitors() {
    static std::unordered_map<uint64_t, TDiscMonitorThread*> monitors;
    return monitors;
}

uint64_t NextMonitorId() {
    // Ids start at 1 and are never reused, so a stale queued refresh cannot find a newer monitor.
    static uint64_t next = 0;
    return ++next;
}

}  // namespace

uint32_t TDiscMonitorThread::WatchMask(Cardinal Filter) {
    uint32_t mask = 0;
    if (Filter & FILE_NOTIFY_CHANGE_ATTRIBUTES) mask |= IN_ATTRIB;
    if (Filter & (FILE_NOTIFY_CHANGE_DIR_NAME | FILE_NOTIFY_CHANGE_FILE_NAME)) mask |= kNameEvents;
    return mask;
}

bool TDiscMonitorThread::Wanted(Cardinal Filter, uint32_t EventMask) {
    // An overflow means changes were lost, so it is always treated as wanted.
    if (EventMask & IN_Q_OVERFLOW) return true;
    if ((EventMask & IN_ATTRIB) && (Filter & FILE_NOTIFY_CHANGE_ATTRIBUTES)) return true;
    if (!(EventMask & kNameEvents)) return false;
    // A name event is wanted through the directory-name or the file-name filter bit, depending on
    // whether IN_ISDIR says it concerns a directory.
    return (Filter & ((EventMask & IN_ISDIR) ? FILE_NOTIFY_CHANGE_DIR_NAME : FILE_NOTIFY_CHANGE_FILE_NAME)) != 0;
}

TDiscMonitorThread::TDiscMonitorThread(TShellnode* Node, Cardinal Filter)
    : FNode(Node), FPath(Node->GetPath()), FShared(std::make_shared<TShared>()) {
    FShared->Id = NextMonitorId();
    FShared->Filter = Filter;
    // The monitor is registered before Watch, so a change reported at once can already find it.
    LiveMonitors()[FShared->Id] = this;
    Watch();
}

TDiscMonitorThread::~TDiscMonitorThread() {
    // Erasing the id makes any refresh still queued for this monitor return without touching it.
    LiveMonitors().erase(FShared->Id);
    if (FWatch) ChangeNotifier().Unwatch(FWatch);
}

Cardinal TDiscMonitorThread::GetFilter() const {
    return FShared->Filter;
}

bool TDiscMonitorThread::GetFailed() const {
    return FShared->Failed;
}

void TDiscMonitorThread::SetFilter(Cardinal Value) {
    // Once the watch has failed, no filter change watches again.
    if (Value == FShared->Filter || FShared->Failed) return;
    FShared->Filter = Value;
    if (FWatch) ChangeNotifier().Unwatch(FWatch);
    FWatch = 0;
    Watch();
}

void TDiscMonitorThread::Watch() {
    std::shared_ptr<TShared> shared = FShared;
    FWatch = ChangeNotifier().WatchFolder(FPath, WatchMask(shared->Filter), [shared](const auto& Changes) {
        bool wanted = false;
        for (const TFolderChange& c : Changes) {
            if (c.Mask & IN_IGNORED)
                shared->Failed = true;  // the folder went; its parent's monitor reports that
            else if (Wanted(shared->Filter, c.Mask))
                wanted = true;
        }
        // Only the first wanted change since the last refresh ran queues a call; later changes
        // ride on it.
        if (!wanted || shared->Pending.exchange(true)) return;
        TThread::Queue(nullptr, [id = shared->Id] {
            auto it = LiveMonitors().find(id);
            if (it == LiveMonitors().end()) return;  // its node was deleted meanwhile
            TDiscMonitorThread* monitor = it->second;
            // Cleared before the refresh, so a change arriving during MonitorChanged queues
            // another call.
            monitor->FShared->Pending = false;
            if (TShellTree* tree = monitor->FNode->GetShellTree()) tree->MonitorChanged(monitor->FNode);
        });
    });
    if (!FWatch) FShared->Failed = true;
}

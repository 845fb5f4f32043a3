#pragma once
// The other program of the drag and drop tests on a real X server: gtk_drop_peer.py (a GTK 3
// window run by /usr/bin/python3), outside commands that run while the program's loop goes on,
// and a pointer drag made with xdotool.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/testing/tool_run.h"
#include "framework/types.h"

namespace gtkpeer {

inline bool Available() {
    return testtools::RunTool("/usr/bin/python3 -c \"import gi; gi.require_version('Gtk', '3.0'); "
                              "from gi.repository import Gtk\" 2>&1")
               .Status == 0;
}

// An outside command run on a thread of its own while the program's loop goes on (the program
// serves the clipboard and the drags the command takes part in): its output line by line.
class TBackground {
public:
    explicit TBackground(std::string Command)
        : FThread([this, Command] {
              if (FILE* f = popen(Command.c_str(), "r")) {
                  char line[4096];
                  while (std::fgets(line, sizeof line, f)) {
                      std::string l(line);
                      if (!l.empty() && l.back() == '\n') l.pop_back();
                      std::lock_guard<std::mutex> lock(FMutex);
                      FLines.push_back(l);
                  }
                  pclose(f);
              }
              FDone = true;
          }) {}
    ~TBackground() { FThread.join(); }
    bool Done() const { return FDone; }
    bool Has(const std::string& Line) {
        std::lock_guard<std::mutex> lock(FMutex);
        for (const std::string& l : FLines)
            if (l == Line) return true;
        return false;
    }
    // The rest of the first line that starts with Prefix, empty when none does.
    std::string After(const std::string& Prefix) {
        std::lock_guard<std::mutex> lock(FMutex);
        for (const std::string& l : FLines)
            if (l.compare(0, Prefix.size(), Prefix) == 0) return l.substr(Prefix.size());
        return {};
    }
    std::vector<std::string> Lines() {
        std::lock_guard<std::mutex> lock(FMutex);
        return FLines;
    }
    std::string Text() {
        std::string t;
        for (const std::string& l : Lines()) t += l + "\n";
        return t;
    }

private:
    std::mutex FMutex;
    std::vector<std::string> FLines;
    std::atomic<bool> FDone{false};
    std::thread FThread;
};

inline std::string Quoted(const std::string& S) {
    std::string q = "'";
    for (char c : S) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// The X drag and drop log of the program's toolkit, for the environment of a check's child: what
// the program was offered and answered is then in the output of a check that fails.
inline const char* const kDragLog = "QT_LOGGING_RULES=qt.qpa.xdnd=true";

// The peer ends on its own after kPeerSeconds (gtk_drop_peer.py), longer than a check waits for it
// in all: its window (20 s), the pointer over it (uitest::WaitUntil's 30 s), the drag and the end.
inline constexpr int kPeerSeconds = 200;

inline std::string Peer() {
    const char* source = std::getenv("LUMORA_TEST_SOURCE_DIR");
    return std::string("/usr/bin/python3 ") + (source ? source : ".") + "/components/tests/gtk_drop_peer.py";
}

// A pointer drag with xdotool from From to To, the button held, on a thread of its own: the
// program's loop goes on meanwhile, inside its own drag loop where it is the source. The pointer
// is at From already, where the caller has seen the source's window under it (x11check::PointAt),
// as a user looks before pressing. The press and the moves need no wait between them: the X
// server hands a window its events in the order they came, and each move is made (--sync) before
// the next. The button comes up once Answered says that the other side has answered the drag
// with an action (a GTK peer's "OVER", "TAKEN" or "ACTION move"), the pointer stirring a pixel
// meanwhile, as a hand does, for a drag that began only once the pointer had passed. Every step is
// bounded: the drag ends within kSeconds, the button comes up in any case, and Failure() names the
// step that was not met.
class TDrag {
public:
    static constexpr int kSeconds = 60;
    static constexpr int kReleaseSeconds = 20;
    // What a test waits for the drag: its steps, and the release after them.
    static constexpr int kMilliseconds = (kSeconds + kReleaseSeconds + 10) * 1000;
    static_assert(kPeerSeconds > 20 + 30 + kMilliseconds / 1000 + 30);

    TDrag(TPoint From, TPoint To, std::function<bool()> Answered)
        : FThread([this, From, To, Answered] { Run(From, To, Answered); }) {}
    ~TDrag() { FThread.join(); }
    bool Done() const { return FDone; }
    // Empty when every step was met.
    std::string Failure() {
        std::lock_guard<std::mutex> lock(FMutex);
        return FFailure;
    }

private:
    using TClock = std::chrono::steady_clock;

    static std::string At(TPoint P) { return std::to_string(P.X) + " " + std::to_string(P.Y); }

    void Fail(const std::string& What) {
        std::lock_guard<std::mutex> lock(FMutex);
        if (FFailure.empty()) FFailure = What;
    }

    // Runs xdotool with Arguments for Seconds at most; false (the failure named) when it fails.
    bool Step(const std::string& Arguments, int Seconds) {
        const testtools::TToolRun run = testtools::RunTool("xdotool " + Arguments + " 2>&1", std::max(Seconds, 1));
        if (run.Status == 0) return true;
        Fail("xdotool " + Arguments + " failed: " + run.Output);
        return false;
    }

    void Run(TPoint From, TPoint To, const std::function<bool()>& Answered) {
        const auto end = TClock::now() + std::chrono::seconds(kSeconds);
        auto left = [&] { return int(std::chrono::duration_cast<std::chrono::seconds>(end - TClock::now()).count()); };
        if (Step("mousedown 1", left())) {
            bool moved = true;
            TPoint last = From;
            for (int i = 1; i <= 12 && moved; ++i) {
                const TPoint next{From.X + (To.X - From.X) * i / 12, From.Y + (To.Y - From.Y) * i / 12};
                // (A move to where the pointer is already would wait for a motion that never comes.)
                if (!(next == last)) moved = Step("mousemove --sync " + At(next), left());
                last = next;
            }
            for (int turn = 1; moved && !Answered(); ++turn) {
                if (TClock::now() > end) {
                    Fail("nothing answered the drag at " + At(To) + " within " + std::to_string(kSeconds) + " s");
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                if (turn % 25 == 0) moved = Step("mousemove --sync " + At({To.X + turn / 25 % 2, To.Y}), left());
            }
            Step("mouseup 1", kReleaseSeconds);
        }
        FDone = true;
    }

    std::mutex FMutex;
    std::string FFailure;
    std::atomic<bool> FDone{false};
    std::thread FThread;
};

}  // namespace gtkpeer

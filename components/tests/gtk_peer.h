#pragma once
// The other program of the drag and drop tests on a real X server: gtk_drop_peer.py (a GTK 3
// window run by /usr/bin/python3), outside commands that run while the program's loop goes on,
// and a pointer drag made with xdotool.

#include <atomic>
#include <cstdio>
#include <cstdlib>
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

inline std::string Peer() {
    const char* source = std::getenv("LUMORA_TEST_SOURCE_DIR");
    return std::string("/usr/bin/python3 ") + (source ? source : ".") + "/components/tests/gtk_drop_peer.py";
}

// A pointer drag from one screen point to another in small steps, the button held.
inline std::string DragCommand(TPoint From, TPoint To) {
    std::string c = "xdotool mousemove " + std::to_string(From.X) + " " + std::to_string(From.Y) +
                    " sleep 0.3 mousedown 1 sleep 0.2";
    for (int i = 1; i <= 12; ++i) {
        const int x = From.X + (To.X - From.X) * i / 12, y = From.Y + (To.Y - From.Y) * i / 12;
        c += " mousemove " + std::to_string(x) + " " + std::to_string(y) + " sleep 0.15";
    }
    return c + " sleep 0.4 mouseup 1 2>&1";
}

}  // namespace gtkpeer

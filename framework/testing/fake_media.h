#pragma once
// A scripted media engine for tests (install it with TFakeMediaScope) and a private PulseAudio
// server with a null sink for playback tests on the real engine.
//
// The fake plays the files the test lists in Files() (length, picture size, frame rate); time
// moves only when the test calls Advance; posted calls (the player's notifications) run when the
// test calls RunPosted. Its frames are the left half red and the right half blue.

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/graphics.h"
#include "framework/media_player.h"
#include "framework/sysutils.h"
#include "framework/testing/tool_run.h"

class TFakeMediaEngine : public TMediaEngine {
public:
    struct TFile {
        Int64 Length = 0;
        TSize Size;
        double Rate = 0;
    };
    static std::map<std::string, TFile>& Files() {
        static std::map<std::string, TFile> files;
        return files;
    }
    // The engine made last (null when it is gone).
    static TFakeMediaEngine*& Last() {
        static TFakeMediaEngine* last = nullptr;
        return last;
    }

    TFakeMediaEngine() { Last() = this; }
    ~TFakeMediaEngine() override {
        if (Last() == this) Last() = nullptr;
    }

    bool Open(const std::string& FileName, Integer, std::string& Error) override {
        Calls.push_back("open " + FileName);
        auto it = Files().find(FileName);
        if (it == Files().end()) {
            Error = "cannot play";
            return false;
        }
        File = it->second;
        IsOpen = true;
        State = mesStopped;
        Position = 0;
        return true;
    }
    void Close() override {
        Calls.push_back("close");
        IsOpen = false;
        State = mesStopped;
        Position = 0;
    }
    void Play() override {
        Calls.push_back("play");
        State = mesPlaying;
    }
    void Pause() override {
        Calls.push_back("pause");
        State = mesPaused;
    }
    void Stop() override {
        Calls.push_back("stop");
        State = mesStopped;
    }
    void Seek(Int64 To) override {
        Calls.push_back("seek " + IntToStr(To));
        Position = To;
    }
    TMediaEngineState GetState() override { return State; }
    Int64 GetPosition() override { return Position; }
    Int64 GetLength() override { return IsOpen ? File.Length : 0; }
    TSize GetVideoSize() override { return IsOpen ? File.Size : TSize{}; }
    double GetFrameRate() override { return File.Rate; }
    bool DrawFrame(TCanvas* Canvas, const TRect& Dest) override {
        if (!IsOpen || File.Size.cx < 1) return false;
        const Integer mid = (Dest.Left + Dest.Right) / 2;
        Canvas->GetBrush()->SetColor(clRed);
        Canvas->FillRect(TRect(Dest.Left, Dest.Top, mid, Dest.Bottom));
        Canvas->GetBrush()->SetColor(clBlue);
        Canvas->FillRect(TRect(mid, Dest.Top, Dest.Right, Dest.Bottom));
        ++Draws;
        return true;
    }
    Int64 GetFrameCount() override { return Frames; }
    Int64 GetFrameTime() override { return IsOpen && File.Size.cx > 0 && State != mesPlaying ? Position : -1; }
    bool WaitForFrame(Integer) override { return true; }
    void Post(std::function<void()> Call) override { Posted.push_back(std::move(Call)); }

    // Runs the posted calls (and those they post).
    void RunPosted() {
        while (!Posted.empty()) {
            auto call = std::move(Posted.front());
            Posted.pop_front();
            call();
        }
    }
    // Plays on for Ms milliseconds; at the end the engine stops there and reports it.
    void Advance(Int64 Ms) {
        if (State != mesPlaying) return;
        Position += Ms;
        if (File.Length > 0 && Position >= File.Length) {
            Position = File.Length;
            State = mesStopped;
            if (OnEndOfMedia) OnEndOfMedia();
        }
    }
    void NewFrame() {
        ++Frames;
        if (OnFrame) OnFrame();
    }

    std::vector<std::string> Calls;
    std::deque<std::function<void()>> Posted;
    TFile File;
    TMediaEngineState State = mesStopped;
    Int64 Position = 0;
    bool IsOpen = false;
    int Draws = 0;
    Int64 Frames = 0;
};

// Players made while it lives get a fake engine.
struct TFakeMediaScope {
    TFakeMediaScope() {
        FOld = SetMediaEngineFactory([] { return std::make_unique<TFakeMediaEngine>(); });
    }
    ~TFakeMediaScope() {
        SetMediaEngineFactory(std::move(FOld));
        TFakeMediaEngine::Files().clear();
    }
    TMediaEngineFactory FOld;
};

// A PulseAudio server of this program's own with a null sink, for the real engine and the
// system's mixer: PULSE_SERVER points at it while it runs. Started() is false where it cannot
// start (no pulseaudio installed, or it refuses to run). The server is a child of this program
// that the kernel ends when the program ends, however it ends, and its folder lies in the
// program's temporary folder, so neither outlives a test, demo or benchmark that failed.
class TPrivatePulseServer {
public:
    TPrivatePulseServer() {
        if (testtools::RunTool("command -v pulseaudio >/dev/null 2>&1").Status != 0) return;
        // Its socket's path must fit a socket address (107 bytes); a temporary folder too deep
        // for it gives way to /tmp.
        const char* tmp = getenv("TMPDIR");
        std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/lumora-pulse-XXXXXX";
        if (tmpl.size() + std::strlen("/pulse/native") > 107) tmpl = "/tmp/lumora-pulse-XXXXXX";
        if (!mkdtemp(tmpl.data())) return;
        FDir = tmpl.c_str();
        // Everything the child needs is made before the fork: it only calls what is safe there.
        std::vector<std::string> env{"XDG_RUNTIME_DIR=" + FDir, "HOME=" + FDir};
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "XDG_RUNTIME_DIR=", 16) != 0 && std::strncmp(*e, "HOME=", 5) != 0) env.push_back(*e);
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        const char* argv[] = {"pulseaudio",
                              "--daemonize=no",
                              "--exit-idle-time=-1",
                              "-n",
                              "--load=module-null-sink sink_name=lumora_null",
                              "--load=module-native-protocol-unix",
                              "--log-target=stderr",
                              nullptr};
        const pid_t parent = getpid();
        FPid = fork();
        if (FPid < 0) return;
        if (FPid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent) _exit(1);
            const int null = open("/dev/null", O_RDWR);
            if (null >= 0) {
                dup2(null, 0);
                dup2(null, 1);
                dup2(null, 2);
            }
            execvpe(argv[0], const_cast<char* const*>(argv), envp.data());
            _exit(127);
        }
        // Its socket, within four minutes (a start on a busy machine takes seconds; the scripts'
        // waits, app/tests/x11_steps.sh).
        const std::string socket = FDir + "/pulse/native";
        for (int i = 0; i < 2400 && access(socket.c_str(), F_OK) != 0; ++i) {
            if (waitpid(FPid, nullptr, WNOHANG) == FPid) {
                FPid = -1;
                return;
            }
            usleep(100000);
        }
        if (access(socket.c_str(), F_OK) != 0) return;
        const char* old = getenv("PULSE_SERVER");
        if (old) FOldServer = old;
        FHadServer = old != nullptr;
        setenv("PULSE_SERVER", ("unix:" + socket).c_str(), 1);
        FStarted = true;
    }
    ~TPrivatePulseServer() {
        if (FStarted) {
            if (FHadServer)
                setenv("PULSE_SERVER", FOldServer.c_str(), 1);
            else
                unsetenv("PULSE_SERVER");
        }
        if (FPid > 0) {
            kill(FPid, SIGTERM);
            bool ended = false;
            for (int i = 0; i < 100 && !ended; ++i) {
                ended = waitpid(FPid, nullptr, WNOHANG) == FPid;
                if (!ended) usleep(50000);
            }
            if (!ended) {
                kill(FPid, SIGKILL);
                waitpid(FPid, nullptr, 0);
            }
        }
        if (!FDir.empty()) testtools::RunTool("rm -rf '" + FDir + "'");
    }
    bool Started() const { return FStarted; }
    // The server's socket ("unix:...").
    std::string Server() const { return "unix:" + FDir + "/pulse/native"; }

private:
    std::string FDir, FOldServer;
    pid_t FPid = -1;
    bool FStarted = false, FHadServer = false;
};

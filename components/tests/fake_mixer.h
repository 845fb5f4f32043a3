#pragma once
// A sound mixer for tests (install it with TFakeMixerScope): the elements the test lists, their
// values kept here, the writes counted, and changes "made elsewhere" that make its descriptor
// readable until HandleEvents takes them in.

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/sound_mixer.h"

class TFakeSoundMixer : public TSoundMixer {
public:
    explicit TFakeSoundMixer(std::vector<TSoundMixerElement> Elements, std::string Name = "Fake Card")
        : FElements(std::move(Elements)), FName(std::move(Name)) {
        if (pipe2(FPipe, O_NONBLOCK | O_CLOEXEC) != 0) FPipe[0] = FPipe[1] = -1;
    }
    ~TFakeSoundMixer() override {
        for (int fd : FPipe)
            if (fd >= 0) close(fd);
    }
    std::string CardName() override { return FName; }
    const std::vector<TSoundMixerElement>& Elements() override { return FElements; }
    bool GetVolume(size_t Element, int Channel, long& Value) override {
        Value = Volumes[{Element, FElements[Element].MonoVolume ? 0 : Channel}];
        return true;
    }
    bool SetVolume(size_t Element, int Channel, long Value) override {
        ++Writes;
        Volumes[{Element, FElements[Element].MonoVolume ? 0 : Channel}] = Value;
        Changed();
        return true;
    }
    bool GetSwitch(size_t Element, int Channel, bool& On) override {
        auto it = Switches.find({Element, FElements[Element].MonoSwitch ? 0 : Channel});
        On = it == Switches.end() || it->second;
        return true;
    }
    bool SetSwitch(size_t Element, int Channel, bool On) override {
        ++Writes;
        Switches[{Element, FElements[Element].MonoSwitch ? 0 : Channel}] = On;
        Changed();
        return true;
    }
    std::vector<int> Descriptors() override { return {FPipe[0]}; }
    void HandleEvents() override {
        char buf[64];
        while (read(FPipe[0], buf, sizeof buf) > 0) {}
    }
    // Whether changes wait for HandleEvents to take them in.
    bool Unread() const {
        int bytes = 0;
        return FPipe[0] >= 0 && ioctl(FPipe[0], FIONREAD, &bytes) == 0 && bytes > 0;
    }
    // A change made elsewhere.
    void OutsideVolume(size_t Element, int Channel, long Value) {
        Volumes[{Element, Channel}] = Value;
        Changed();
    }
    void OutsideSwitch(size_t Element, int Channel, bool On) {
        Switches[{Element, Channel}] = On;
        Changed();
    }

    std::map<std::pair<size_t, int>, long> Volumes;
    std::map<std::pair<size_t, int>, bool> Switches;
    int Writes = 0;

private:
    // The mixer reports every change, ours included.
    void Changed() {
        if (FPipe[1] >= 0 && write(FPipe[1], "x", 1) < 0) {}
    }
    std::vector<TSoundMixerElement> FElements;
    std::string FName;
    int FPipe[2];
};

// Mixers opened while it lives are fakes over Elements (null: no card, error -ENODEV); Last
// is the one opened last.
struct TFakeMixerScope {
    explicit TFakeMixerScope(std::vector<TSoundMixerElement> Elements, bool NoCard = false) {
        FOld = SetSoundMixerOpener([this, Elements, NoCard](const std::string& Device, int& Error) {
            Devices.push_back(Device);
            std::unique_ptr<TSoundMixer> out;
            if (NoCard) {
                Error = -19;
                Last = nullptr;
                return out;
            }
            auto mixer = std::make_unique<TFakeSoundMixer>(Elements);
            Last = mixer.get();
            Last->Volumes = Initial;
            out = std::move(mixer);
            return out;
        });
    }
    ~TFakeMixerScope() { SetSoundMixerOpener(std::move(FOld)); }
    TFakeSoundMixer* Last = nullptr;
    std::map<std::pair<size_t, int>, long> Initial;
    std::vector<std::string> Devices;
    TSoundMixerOpener FOld;
};

// A master line with stereo volume 0..100 and a switch; optional tone and synthesizer lines.
inline std::vector<TSoundMixerElement> FakeMixerElements(bool Tone, bool Synth) {
    std::vector<TSoundMixerElement> out;
    out.push_back({"Master", true, true, false, true, 0, 100});
    out.push_back({"PCM", true, false, false, true, 0, 255});
    if (Tone) {
        out.push_back({"Bass", true, false, true, true, -10, 10});
        out.push_back({"Treble", true, false, true, true, -10, 10});
    }
    if (Synth) out.push_back({"Synth", true, true, false, false, 0, 31});
    return out;
}

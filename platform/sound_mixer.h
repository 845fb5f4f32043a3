#pragma once
// The system's sound mixer as libasound's simple mixer shows it: the playback controls of one
// device ("default" is the card, PulseAudio or PipeWire, whichever the system routes sound to),
// each a volume with its range and/or an on switch, per channel. Changes made elsewhere make the
// descriptors readable; HandleEvents takes them in. Tests put their own mixer in place with
// SetSoundMixerOpener.

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct TSoundMixerElement {
    std::string Name;  // "Master", "PCM", "Synth", "Bass", ...
    bool HasVolume = false;  // a playback volume
    bool HasSwitch = false;  // a playback switch (on: sound passes)
    bool MonoVolume = true;  // one volume for all channels
    bool MonoSwitch = true;
    long Min = 0, Max = 0;  // the volume's range
};

class TSoundMixer {
public:
    virtual ~TSoundMixer() = default;
    // The card's name as the system gives it.
    virtual std::string CardName() = 0;
    virtual const std::vector<TSoundMixerElement>& Elements() = 0;
    // Channel 0 is the left (or only) one, 1 the right. False when the system refuses.
    virtual bool GetVolume(size_t Element, int Channel, long& Value) = 0;
    virtual bool SetVolume(size_t Element, int Channel, long Value) = 0;
    virtual bool GetSwitch(size_t Element, int Channel, bool& On) = 0;
    virtual bool SetSwitch(size_t Element, int Channel, bool On) = 0;
    // The descriptors that become readable when the mixer changes, and taking in what changed.
    virtual std::vector<int> Descriptors() = 0;
    virtual void HandleEvents() = 0;
};

// Opens the mixer of Device; null with Error (a negative errno) when there is none.
std::unique_ptr<TSoundMixer> OpenSoundMixer(const std::string& Device, int& Error);

using TSoundMixerOpener = std::function<std::unique_ptr<TSoundMixer>(const std::string& Device, int& Error)>;
// Installs the opener OpenSoundMixer uses (null: libasound); returns the one before.
TSoundMixerOpener SetSoundMixerOpener(TSoundMixerOpener Opener);

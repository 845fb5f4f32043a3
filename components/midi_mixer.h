#pragma once
// TMidiMixer: a non-visual component over the system's sound mixer (platform/sound_mixer.h)
// with six controls: volume and mute of the synthesizer line and master volume, master mute,
// treble and bass of the speakers line, each with two channel values, bounds and an
// availability flag. Changes made elsewhere (another mixer program) fire OnControlChange.
//
// The lines are what the system's mixer has: the speakers line is the "Master" element (else
// the first with a playback volume), its mute the playback switch read inverted; treble and bass
// exist only where "Treble" and "Bass" elements do, the synthesizer line only where a "Synth"
// element does. The whole mixer (MidiDeviceID -2) opens without a synthesizer line, with its two
// controls unavailable; a MIDI device (any other id) needs one.

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/component.h"
#include "framework/exceptions.h"

class TSoundMixer;
class TDescriptorWatch;

enum TMixerControlType { mcMidiVolume, mcMasterVolume, mcMidiMute, mcMasterMute, mcMasterTreble, mcMasterBass };
constexpr int MixerControlCount = 6;

// "Multimedia Mixer Error 1024 - Invalid Mixer Line in mixerGetLineControls".
class EMMError : public Exception {
public:
    EMMError(Integer Code, const std::string& Function);
    const char* ClassName() const noexcept override { return "EMMError"; }
    Integer Code;
};
// The text of a multimedia error code.
std::string MMErrorText(Integer Code);

using TMixerNotifyEvent = std::function<void(TObject* Sender, TMixerControlType Control)>;

class TMidiMixer : public TComponent {
    LUMORA_CLASS(TMidiMixer, TComponent)
public:
    explicit TMidiMixer(TComponent* AOwner);
    ~TMidiMixer() override;
    void Loaded() override;

    bool GetActive() const { return FActive; }
    // True opens the mixer (EMMError or Exception when it cannot), False closes it.
    void SetActive(bool Value);
    Integer GetMidiDeviceID() const { return FMidiDeviceID; }
    void SetMidiDeviceID(Integer Value);
    // The device the id stands for: -2 and -1 "default", n the card "hw:n".
    static std::string DeviceForId(Integer Id);

    bool GetAvailable(TMixerControlType Control) const { return FControls[Control].Available; }
    Integer GetMinimum(TMixerControlType Control) const { return FControls[Control].Min; }
    Integer GetMaximum(TMixerControlType Control) const { return FControls[Control].Max; }
    Integer GetValue(TMixerControlType Control, Integer Channel) const {
        return FControls[Control].Values[Channel == 1 ? 1 : 0];
    }
    // Stores and writes a changed channel value (the same value writes nothing).
    void SetValue(TMixerControlType Control, Integer Channel, Integer Value);
    void SetValues(TMixerControlType Control, const std::array<Integer, 2>& Values);
    // The card's name (empty while inactive).
    const std::string& GetDeviceName() const { return FDeviceName; }

    // Takes in the changes the mixer reports (the watch on its descriptors calls it).
    void HandleMixerEvents();

    TMixerNotifyEvent OnControlChange;

private:
    struct TControl {
        bool Available = false;
        int Element = -1;
        bool IsSwitch = false;  // a mute: the switch read inverted
        bool Uniform = true;  // one value for both channels
        Integer Min = 0, Max = 0;
        std::array<Integer, 2> Values{0, 0};
    };
    void Open();
    void Close();
    void ReadControl(TControl& Control);
    void WriteControl(TControl& Control);
    void WatchMixer();

    std::unique_ptr<TSoundMixer> FMixer;
    std::vector<std::unique_ptr<TDescriptorWatch>> FWatches;
    std::array<TControl, MixerControlCount> FControls;
    std::string FDeviceName;
    bool FActive = false;
    Integer FMidiDeviceID = -1;
    bool FDestroying = false;
};

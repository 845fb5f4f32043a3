// TMidiMixer: opening the mixer and finding its lines and controls, reading and writing the
// controls, and the changes made elsewhere.

#include "components/midi_mixer.h"

#include <strings.h>

#include "framework/descriptor_watch.h"
#include "framework/forms.h"
#include "framework/sysutils.h"
#include "platform/sound_mixer.h"

// Codes 1 to 20 index the first table and 1024 to 1026 the second: 2 gives "Device ID out of
// range" and 1025 gives "Invalid Mixer Control". Any other code, 0 included, gives "Unknown
// error".
std::string MMErrorText(Integer Code) {
    static const char* const system[] = {
        "Unspecified error",         "Device ID out of range",
        "Driver failed enable",      "Device already allocated",
        "Device handle is invalid",  "No device driver present",
        "Memory allocation error",   "Function isn't supported",
        "Error value out of range",  "Invalid flag passed",
        "Invalid parameter passed",  "Handle being used simultaneously on another thread (eg callback)",
        "Specified alias not found", "Bad registry database",
        "Registry key not found",    "Registry read error",
        "Registry write error",      "Registry delete error",
        "Registry value not found",  "Driver does not call DriverCallback"};
    static const char* const mixer[] = {"Invalid Mixer Line", "Invalid Mixer Control", "Invalid Mixer Value"};
    if (Code >= 1 && Code <= 20) return system[Code - 1];
    if (Code >= 1024 && Code <= 1026) return mixer[Code - 1024];
    return "Unknown error";
}

namespace {

// For code 2 in "mixerOpen" this reads "Multimedia System Error 2 - Device ID out of range in
// mixerOpen".
std::string MMErrorMessage(Integer Code, const std::string& Function) {
    const char* kind = Code >= 1 && Code <= 20 ? "System" : Code >= 1024 && Code <= 1026 ? "Mixer" : "Unknown";
    return std::string("Multimedia ") + kind + " Error " + IntToStr(Code) + " - " + MMErrorText(Code) + " in " +
           Function;
}

// The failure codes the component raises with.
constexpr Integer MMSYSERR_ERROR = 1;
constexpr Integer MMSYSERR_BADDEVICEID = 2;

// Names match without regard to case. With Volume set, a match that lacks a playback volume is
// passed over. Returns -1 when nothing fits.
int FindElement(const std::vector<TSoundMixerElement>& Elements, const char* Name, bool Volume) {
    for (size_t i = 0; i < Elements.size(); ++i)
        if (strcasecmp(Elements[i].Name.c_str(), Name) == 0 && (!Volume || Elements[i].HasVolume)) return int(i);
    return -1;
}

}  // namespace

EMMError::EMMError(Integer Code_, const std::string& Function)
    : Exception(MMErrorMessage(Code_, Function)), Code(Code_) {}

TMidiMixer::TMidiMixer(TComponent* AOwner) : TComponent(AOwner), FActive(true) {}

TMidiMixer::~TMidiMixer() {
    FDestroying = true;
    Close();
}

void TMidiMixer::Loaded() {
    TComponent::Loaded();
    if (FActive) {
        // Cleared first so SetActive(true) does not return early as unchanged. It then opens the
        // device unless the state still holds csLoading or csDesigning.
        FActive = false;
        SetActive(true);
    }
}

void TMidiMixer::SetActive(bool Value) {
    if (Value == FActive) return;
    // While loading or designing only the flag is kept, and nothing is opened.
    if (GetComponentState().Contains(csLoading) || GetComponentState().Contains(csDesigning)) {
        FActive = Value;
        return;
    }
    if (Value)
        Open();
    else
        Close();
}

// Reopens only if it was open before; if that fails, the component stays closed with the new id.
void TMidiMixer::SetMidiDeviceID(Integer Value) {
    if (Value == FMidiDeviceID) return;
    const bool wasActive = FActive;
    Close();
    FMidiDeviceID = Value;
    SetActive(wasActive);
}

std::string TMidiMixer::DeviceForId(Integer Id) {
    // Any negative id, -2 included, uses "default"; an id of 3 gives "hw:3".
    return Id >= 0 ? "hw:" + IntToStr(Id) : "default";
}

void TMidiMixer::Open() {
    int error = 0;
    std::unique_ptr<TSoundMixer> mixer = OpenSoundMixer(DeviceForId(FMidiDeviceID), error);
    if (!mixer) throw EMMError(MMSYSERR_BADDEVICEID, "mixerOpen");
    const std::string name = mixer->CardName();
    const std::vector<TSoundMixerElement>& elements = mixer->Elements();

    // The speakers line: "Master", else the first element with a playback volume.
    int speakers = FindElement(elements, "Master", false);
    for (size_t i = 0; speakers < 0 && i < elements.size(); ++i)
        if (elements[i].HasVolume) speakers = int(i);
    if (speakers < 0) throw Exception("Can't find audio output mixer line for " + name);
    const int synth = FindElement(elements, "Synth", false);
    // An id of -2 accepts a card without a "Synth" element; the MIDI controls then stay
    // unavailable.
    if (synth < 0 && FMidiDeviceID != -2) throw Exception("Can't find MIDI output source line for " + name);

    // Every control starts unavailable, and use marks only those whose element has the matching
    // switch or volume. A switch gets the range 0 to 1, and a volume gets the element's Min and
    // Max.
    FControls = {};
    auto use = [&](TMixerControlType Index, int Element, bool Switch) {
        if (Element < 0) return;
        const TSoundMixerElement& e = elements[size_t(Element)];
        if (Switch ? !e.HasSwitch : !e.HasVolume) return;
        TControl& c = FControls[Index];
        c.Available = true;
        c.Element = Element;
        c.IsSwitch = Switch;
        c.Uniform = Switch ? e.MonoSwitch : e.MonoVolume;
        c.Min = Switch ? 0 : Integer(e.Min);
        c.Max = Switch ? 1 : Integer(e.Max);
    };
    use(mcMasterVolume, speakers, false);
    use(mcMasterMute, speakers, true);
    use(mcMasterTreble, FindElement(elements, "Treble", true), false);
    use(mcMasterBass, FindElement(elements, "Bass", true), false);
    use(mcMidiVolume, synth, false);
    use(mcMidiMute, synth, true);
    // Installed before the first reads, because ReadControl gives zeros without FMixer; a failed
    // read closes the device again.
    FMixer = std::move(mixer);
    FDeviceName = name;
    try {
        for (TControl& c : FControls) ReadControl(c);
    } catch (...) {
        Close();
        throw;
    }
    FActive = true;
    WatchMixer();
}

void TMidiMixer::Close() {
    // The descriptor watches are dropped before the mixer they came from.
    FWatches.clear();
    FMixer.reset();
    FDeviceName.clear();
    FActive = false;
}

void TMidiMixer::ReadControl(TControl& Control) {
    if (!Control.Available || !FMixer) {
        Control.Values = {0, 0};
        return;
    }
    for (int channel = 0; channel < 2; ++channel) {
        // A uniform control reads channel 0 for both entries, so the two always agree.
        const int ch = Control.Uniform ? 0 : channel;
        if (Control.IsSwitch) {
            bool on = true;
            if (!FMixer->GetSwitch(size_t(Control.Element), ch, on))
                throw EMMError(MMSYSERR_ERROR, "mixerGetControlDetails");
            // On stores 0 and off stores 1; WriteControl reverses this mapping.
            Control.Values[size_t(channel)] = on ? 0 : 1;
        } else {
            long value = 0;
            if (!FMixer->GetVolume(size_t(Control.Element), ch, value))
                throw EMMError(MMSYSERR_ERROR, "mixerGetControlDetails");
            Control.Values[size_t(channel)] = Integer(value);
        }
    }
}

void TMidiMixer::WriteControl(TControl& Control) {
    if (!Control.Available || !FMixer) return;
    // A uniform control writes channel 0 only. The first failure throws, leaving any later channel
    // unwritten.
    const int channels = Control.Uniform ? 1 : 2;
    for (int channel = 0; channel < channels; ++channel) {
        const Integer value = Control.Values[size_t(channel)];
        const bool ok = Control.IsSwitch ? FMixer->SetSwitch(size_t(Control.Element), channel, value == 0)
                                         : FMixer->SetVolume(size_t(Control.Element), channel, value);
        if (!ok) throw EMMError(MMSYSERR_ERROR, "mixerSetControlDetails");
    }
}

void TMidiMixer::SetValue(TMixerControlType Control, Integer Channel, Integer Value) {
    TControl& c = FControls[Control];
    // Any channel other than 1 means channel 0. An equal value writes nothing, and a new one
    // writes back the whole control.
    Integer& stored = c.Values[Channel == 1 ? 1 : 0];
    if (stored == Value) return;
    stored = Value;
    WriteControl(c);
}

void TMidiMixer::SetValues(TMixerControlType Control, const std::array<Integer, 2>& Values) {
    TControl& c = FControls[Control];
    // Unlike SetValue, this writes even when the values are unchanged.
    c.Values = Values;
    WriteControl(c);
}

void TMidiMixer::HandleMixerEvents() {
    if (!FMixer) return;
    try {
        FMixer->HandleEvents();
        for (int i = 0; i < MixerControlCount; ++i) {
            TControl& c = FControls[size_t(i)];
            if (!c.Available) continue;
            const std::array<Integer, 2> before = c.Values;
            ReadControl(c);
            // Our own writes come back as changes too: only a value that differs from the one
            // stored is news.
            if (c.Values != before && !FDestroying && OnControlChange) OnControlChange(this, TMixerControlType(i));
        }
    } catch (Exception& E) {
        // This runs from a descriptor watch callback, so failures go to the application's handler
        // instead of escaping. If a read fails partway, the later controls are not checked in this
        // round.
        if (Application) Application->HandleException(this, E);
    }
}

void TMidiMixer::WatchMixer() {
    // Changes made elsewhere make the mixer's descriptors readable; the loop then hands them in.
    for (int fd : FMixer->Descriptors())
        FWatches.push_back(std::make_unique<TDescriptorWatch>(fd, [this] { HandleMixerEvents(); }));
}

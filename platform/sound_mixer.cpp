// The system's sound mixer through libasound's simple mixer interface.

#include "platform/sound_mixer.h"

#include <alsa/asoundlib.h>
#include <poll.h>

namespace {

// libasound's own reports (a missing card, a sound server that is not running) would go to
// standard error; failures reach the caller as error codes instead.
void QuietErrors(const char*, int, const char*, int, const char*, ...) {}

// Any channel other than 1 maps to front left, so 0 and out-of-range numbers both use the left
// channel.
snd_mixer_selem_channel_id_t ChannelId(int Channel) {
    return Channel == 1 ? SND_MIXER_SCHN_FRONT_RIGHT : SND_MIXER_SCHN_FRONT_LEFT;
}

// Holds one libasound mixer handle. FElements and FElems are filled together in Open, so index i
// of one describes the element handle at index i of the other.
class TAlsaMixer : public TSoundMixer {
public:
    // FMixer is set as soon as snd_mixer_open succeeds, so a mixer whose later Open steps failed
    // is still closed here.
    ~TAlsaMixer() override {
        if (FMixer) snd_mixer_close(FMixer);
    }

    int Open(const std::string& Device) {
        // libasound keeps this handler process-wide, not per mixer.
        snd_lib_error_set_handler(QuietErrors);
        int err = snd_mixer_open(&FMixer, 0);
        if (err < 0) return err;
        // Attach, register and load run in this order: loading builds the elements from the
        // attached device's controls through the registered simple-element layer.
        if ((err = snd_mixer_attach(FMixer, Device.c_str())) < 0 ||
            (err = snd_mixer_selem_register(FMixer, nullptr, nullptr)) < 0 || (err = snd_mixer_load(FMixer)) < 0)
            return err;
        // The device string stays as the card name when no control handle or card name can be had.
        FCardName = Device;
        snd_ctl_t* ctl = nullptr;
        if (snd_ctl_open(&ctl, Device.c_str(), SND_CTL_NONBLOCK) >= 0) {
            snd_ctl_card_info_t* info;
            snd_ctl_card_info_alloca(&info);
            if (snd_ctl_card_info(ctl, info) >= 0 && *snd_ctl_card_info_get_name(info))
                FCardName = snd_ctl_card_info_get_name(info);
            snd_ctl_close(ctl);
        }
        for (snd_mixer_elem_t* e = snd_mixer_first_elem(FMixer); e; e = snd_mixer_elem_next(e)) {
            // Inactive elements, and those with neither a playback volume nor a playback switch,
            // are left out, so element indices count only the kept ones.
            if (!snd_mixer_selem_is_active(e)) continue;
            TSoundMixerElement element;
            element.Name = snd_mixer_selem_get_name(e);
            element.HasVolume = snd_mixer_selem_has_playback_volume(e);
            element.HasSwitch = snd_mixer_selem_has_playback_switch(e);
            if (!element.HasVolume && !element.HasSwitch) continue;
            // One value serves every channel when the element is mono, has joined channels, or has
            // no front-right channel.
            element.MonoVolume = snd_mixer_selem_is_playback_mono(e) || snd_mixer_selem_has_playback_volume_joined(e) ||
                                 !snd_mixer_selem_has_playback_channel(e, SND_MIXER_SCHN_FRONT_RIGHT);
            element.MonoSwitch = snd_mixer_selem_is_playback_mono(e) || snd_mixer_selem_has_playback_switch_joined(e) ||
                                 !snd_mixer_selem_has_playback_channel(e, SND_MIXER_SCHN_FRONT_RIGHT);
            // An element without volume keeps the range 0..0.
            if (element.HasVolume) snd_mixer_selem_get_playback_volume_range(e, &element.Min, &element.Max);
            FElements.push_back(element);
            FElems.push_back(e);
        }
        return 0;
    }

    std::string CardName() override { return FCardName; }
    const std::vector<TSoundMixerElement>& Elements() override { return FElements; }

    bool GetVolume(size_t Element, int Channel, long& Value) override {
        if (Element >= FElems.size()) return false;
        // A mono element is always read through channel 0.
        const int channel = FElements[Element].MonoVolume ? 0 : Channel;
        return snd_mixer_selem_get_playback_volume(FElems[Element], ChannelId(channel), &Value) >= 0;
    }
    bool SetVolume(size_t Element, int Channel, long Value) override {
        if (Element >= FElems.size()) return false;
        // A mono element is written on all channels at once, and Channel is ignored.
        if (FElements[Element].MonoVolume) return snd_mixer_selem_set_playback_volume_all(FElems[Element], Value) >= 0;
        return snd_mixer_selem_set_playback_volume(FElems[Element], ChannelId(Channel), Value) >= 0;
    }
    bool GetSwitch(size_t Element, int Channel, bool& On) override {
        if (Element >= FElems.size()) return false;
        const int channel = FElements[Element].MonoSwitch ? 0 : Channel;
        int value = 0;
        if (snd_mixer_selem_get_playback_switch(FElems[Element], ChannelId(channel), &value) < 0) return false;
        On = value != 0;
        return true;
    }
    bool SetSwitch(size_t Element, int Channel, bool On) override {
        if (Element >= FElems.size()) return false;
        if (FElements[Element].MonoSwitch) return snd_mixer_selem_set_playback_switch_all(FElems[Element], On) >= 0;
        return snd_mixer_selem_set_playback_switch(FElems[Element], ChannelId(Channel), On) >= 0;
    }

    std::vector<int> Descriptors() override {
        std::vector<int> out;
        const int count = snd_mixer_poll_descriptors_count(FMixer);
        if (count <= 0) return out;
        std::vector<pollfd> fds(static_cast<size_t>(count));
        // The call may fill fewer descriptors than were counted, so n bounds the copy, and only
        // the descriptor numbers are kept.
        const int n = snd_mixer_poll_descriptors(FMixer, fds.data(), static_cast<unsigned>(count));
        for (int i = 0; i < n; ++i) out.push_back(fds[static_cast<size_t>(i)].fd);
        return out;
    }

    // Takes pending changes into libasound's element state; the element list stays as Open built
    // it.
    void HandleEvents() override { snd_mixer_handle_events(FMixer); }

private:
    snd_mixer_t* FMixer = nullptr;
    std::string FCardName;
    std::vector<TSoundMixerElement> FElements;
    std::vector<snd_mixer_elem_t*> FElems;
};

TSoundMixerOpener& Opener() {
    static TSoundMixerOpener opener;
    return opener;
}

}  // namespace

// An installed opener replaces libasound entirely. If Open fails, the half-opened mixer is
// destroyed here, which closes its handle.
std::unique_ptr<TSoundMixer> OpenSoundMixer(const std::string& Device, int& Error) {
    Error = 0;
    if (Opener()) return Opener()(Device, Error);
    auto mixer = std::make_unique<TAlsaMixer>();
    Error = mixer->Open(Device);
    if (Error < 0) return nullptr;
    return mixer;
}

// Returning the previous opener lets a test put it back afterwards.
TSoundMixerOpener SetSoundMixerOpener(TSoundMixerOpener Opener_) {
    TSoundMixerOpener old = std::move(Opener());
    Opener() = std::move(Opener_);
    return old;
}

/*
 * Tests TMidiMixer: the texts of its EMMError messages, then a mixer built the way a form loads it
 * (inactive, device id set, opened later) against a fake mixer scope whose elements, initial
 * values, opened device names and writes the tests inspect. The fixture puts the mixer under an
 * owner component and records every OnControlChange the mixer raises after it is built. Device id
 * -2 opens "default" and an id N opens "hw:N". A last test drives the system mixer on a private
 * PulseAudio server, checks it with amixer, and skips when either of them is missing.
 */
#include <gtest/gtest.h>

#include <regex>

#include "components/midi_mixer.h"
#include "components/tests/fake_mixer.h"
#include "framework/testing/fake_media.h"
#include "framework/testing/tool_run.h"
#include "framework/testing/ui_test.h"

namespace {

TEST(MidiMixerErrors, MessagesNameKindCodeTextAndFunction) {
    const std::pair<Integer, const char*> cases[] = {
        {1, "Multimedia System Error 1 - Unspecified error in f"},
        {2, "Multimedia System Error 2 - Device ID out of range in f"},
        {20, "Multimedia System Error 20 - Driver does not call DriverCallback in f"},
        {21, "Multimedia Unknown Error 21 - Unknown error in f"},
        {1024, "Multimedia Mixer Error 1024 - Invalid Mixer Line in f"},
        {1026, "Multimedia Mixer Error 1026 - Invalid Mixer Value in f"},
        {0, "Multimedia Unknown Error 0 - Unknown error in f"},
    };
    // Codes 1, 2 and 20 read as System errors, 1024 and 1026 as Mixer errors, and 21 and 0 fall to
    // Unknown; each message ends with "in" and the function name passed.
    for (auto [code, text] : cases) EXPECT_STREQ(EMMError(code, "f").what(), text);
}

class MidiMixerTest : public ::testing::Test {
protected:
    void SetUp() override { uitest::Start(); }
    void TearDown() override {
        // owner_ is still null when a test never called Make.
        if (owner_) owner_->Free();
    }
    // A mixer as a form holds it: stored inactive, activated afterwards.
    TMidiMixer* Make(Integer DeviceId) {
        // Only the mixer from the latest Make stays alive, so one test can build several in a row.
        if (owner_) owner_->Free();
        owner_ = new TComponent(nullptr);
        BuildComponents(owner_, [&] {
            mixer_ = new TMidiMixer(owner_);
            mixer_->SetActive(false);
            mixer_->SetMidiDeviceID(DeviceId);
        });
        // The handler is set after building, so changes_ holds only changes that come later.
        mixer_->OnControlChange = [this](TObject*, TMixerControlType C) { changes_.push_back(C); };
        return mixer_;
    }
    TComponent* owner_ = nullptr;
    TMidiMixer* mixer_ = nullptr;
    std::vector<TMixerControlType> changes_;
};

TEST_F(MidiMixerTest, OpensTheLinesTheMixerHas) {
    TFakeMixerScope fake(FakeMixerElements(false, false));
    // Initial is keyed by element and channel; element 0 is the master volume, with channels 0 and
    // 1.
    fake.Initial[{0, 0}] = 60;
    fake.Initial[{0, 1}] = 30;
    TMidiMixer* m = Make(-2);
    EXPECT_FALSE(m->GetActive());
    EXPECT_TRUE(fake.Devices.empty());
    m->SetActive(true);
    EXPECT_EQ(fake.Devices, std::vector<std::string>{"default"});
    EXPECT_EQ(m->GetDeviceName(), "Fake Card");
    EXPECT_TRUE(m->GetAvailable(mcMasterVolume));
    EXPECT_EQ(m->GetMinimum(mcMasterVolume), 0);
    EXPECT_EQ(m->GetMaximum(mcMasterVolume), 100);
    EXPECT_EQ(m->GetValue(mcMasterVolume, 0), 60);
    EXPECT_EQ(m->GetValue(mcMasterVolume, 1), 30);
    // Mute is the switch read inverted: a switch that is on is not muted.
    EXPECT_TRUE(m->GetAvailable(mcMasterMute));
    EXPECT_EQ(m->GetValue(mcMasterMute, 0), 0);
    // No tone controls and no synthesizer: unavailable, reading 0.
    for (TMixerControlType c : {mcMasterTreble, mcMasterBass, mcMidiVolume, mcMidiMute}) {
        EXPECT_FALSE(m->GetAvailable(c)) << c;
        EXPECT_EQ(m->GetValue(c, 0), 0);
        EXPECT_EQ(m->GetValue(c, 1), 0);
    }
    m->SetValue(mcMasterMute, 0, 1);
    EXPECT_FALSE((fake.Last->Switches[{0, 0}]));
}

TEST_F(MidiMixerTest, ToneAndSynthesizerWhereTheyExist) {
    TFakeMixerScope fake(FakeMixerElements(true, true));
    // With tone controls and a synthesizer present, element 2 is the bass and element 4 the
    // synthesizer.
    fake.Initial[{2, 0}] = -4;  // bass
    fake.Initial[{4, 0}] = 17;  // synth, left
    TMidiMixer* m = Make(0);
    m->SetActive(true);
    EXPECT_EQ(fake.Devices, std::vector<std::string>{"hw:0"});
    EXPECT_TRUE(m->GetAvailable(mcMasterBass));
    EXPECT_EQ(m->GetMinimum(mcMasterBass), -10);
    // A uniform control reads its one value for both channels.
    EXPECT_EQ(m->GetValue(mcMasterBass, 1), -4);
    EXPECT_TRUE(m->GetAvailable(mcMidiVolume));
    EXPECT_EQ(m->GetValue(mcMidiVolume, 0), 17);
    EXPECT_EQ(m->GetMaximum(mcMidiVolume), 31);
}

TEST_F(MidiMixerTest, OpenFailures) {
    {
        TFakeMixerScope fake(FakeMixerElements(false, false));
        TMidiMixer* m = Make(1);
        // EMMError is caught first, so one raised here is reported as the wrong exception and does
        // not reach the general handler.
        try {
            m->SetActive(true);
            ADD_FAILURE() << "opened without a synthesizer line";
        } catch (EMMError&) {
            ADD_FAILURE() << "wrong exception";
        } catch (Exception& E) {
            EXPECT_EQ(E.Message, "Can't find MIDI output source line for Fake Card");
        }
        EXPECT_FALSE(m->GetActive());
    }
    {
        // Here the only element is a capture element, so there is no playback line to open.
        TFakeMixerScope fake({{"Capture", false, true, true, true, 0, 0}});
        TMidiMixer* m = Make(-2);
        EXPECT_THROW(m->SetActive(true), Exception);
        EXPECT_FALSE(m->GetActive());
    }
    // An empty element list with the flag set means no card, so mixerOpen fails with code 2.
    TFakeMixerScope none({}, true);
    TMidiMixer* m = Make(-2);
    try {
        m->SetActive(true);
        ADD_FAILURE() << "opened without a card";
    } catch (EMMError& E) {
        EXPECT_EQ(E.Code, 2);
        EXPECT_STREQ(E.what(), "Multimedia System Error 2 - Device ID out of range in mixerOpen");
    }
}

TEST_F(MidiMixerTest, WritesOnlyChangesAndDeviceChangesKeepTheActiveState) {
    TFakeMixerScope fake(FakeMixerElements(false, false));
    fake.Initial[{0, 0}] = 50;
    TMidiMixer* m = Make(-2);
    m->SetMidiDeviceID(-1);  // inactive: stays inactive
    EXPECT_FALSE(m->GetActive());
    EXPECT_TRUE(fake.Devices.empty());
    m->SetMidiDeviceID(-2);
    m->SetActive(true);
    // The value equals the initial 50, so nothing is written; the later change to 70 writes at
    // least once.
    m->SetValue(mcMasterVolume, 0, 50);
    EXPECT_EQ(fake.Last->Writes, 0);
    m->SetValue(mcMasterVolume, 1, 70);
    EXPECT_GE(fake.Last->Writes, 1);
    EXPECT_EQ((fake.Last->Volumes[{0, 1}]), 70);
    m->SetValues(mcMasterVolume, {20, 40});
    EXPECT_EQ((fake.Last->Volumes[{0, 0}]), 20);
    EXPECT_EQ((fake.Last->Volumes[{0, 1}]), 40);
    // Active: a new device id reopens there.
    TFakeMixerScope synth(FakeMixerElements(false, true));
    m->SetMidiDeviceID(3);
    EXPECT_TRUE(m->GetActive());
    EXPECT_EQ(synth.Devices, std::vector<std::string>{"hw:3"});
}

TEST_F(MidiMixerTest, OutsideChangesAreReportedOurOwnAreNot) {
    TFakeMixerScope fake(FakeMixerElements(false, false));
    TMidiMixer* m = Make(-2);
    m->SetActive(true);
    m->SetValues(mcMasterVolume, {10, 20});
    // Our own writes come back through the watch as no change.
    ASSERT_TRUE(fake.Last->Unread());
    ASSERT_TRUE(uitest::WaitUntil([&] { return !fake.Last->Unread(); }));
    EXPECT_TRUE(changes_.empty());
    fake.Last->OutsideVolume(0, 1, 90);
    fake.Last->OutsideSwitch(0, 0, false);
    // The mixer's descriptor is watched from the loop.
    ASSERT_TRUE(uitest::WaitUntil([&] { return changes_.size() >= 2; }));
    // The order of the reports follows the order of the outside changes.
    EXPECT_EQ(changes_, (std::vector<TMixerControlType>{mcMasterVolume, mcMasterMute}));
    EXPECT_EQ(m->GetValue(mcMasterVolume, 1), 90);
    EXPECT_EQ(m->GetValue(mcMasterMute, 0), 1);
}

// The system's mixer through libasound on a private PulseAudio server, checked with amixer.
TEST(MidiMixerSystem, WritesReachPulseAudioAndItsChangesComeBack) {
    TPrivatePulseServer pulse;
    if (!pulse.Started()) GTEST_SKIP() << "no PulseAudio server can start here";
    if (testtools::RunTool("command -v amixer").Status != 0) GTEST_SKIP() << "amixer is needed";
    uitest::Start();
    TComponent* owner = new TComponent(nullptr);
    TMidiMixer* m = nullptr;
    BuildComponents(owner, [&] {
        m = new TMidiMixer(owner);
        m->SetActive(false);
        m->SetMidiDeviceID(-2);
    });
    std::vector<TMixerControlType> changes;
    m->OnControlChange = [&](TObject*, TMixerControlType C) { changes.push_back(C); };
    try {
        m->SetActive(true);
    } catch (Exception& E) {
        // The owner is freed before skipping, because GTEST_SKIP returns from the test.
        owner->Free();
        GTEST_SKIP() << "the default device is not the PulseAudio server: " << E.Message;
    }
    ASSERT_TRUE(m->GetAvailable(mcMasterVolume));
    const Integer max = m->GetMaximum(mcMasterVolume);
    m->SetValues(mcMasterVolume, {max / 2, max / 4});
    const std::string shown = testtools::RunTool("amixer -D pulse get Master").Output;
    // amixer prints "Playback N " for each channel, so both halves of the write must appear.
    EXPECT_NE(shown.find("Playback " + std::to_string(max / 2) + " "), std::string::npos) << shown;
    EXPECT_NE(shown.find("Playback " + std::to_string(max / 4) + " "), std::string::npos) << shown;
    // Setting both channels to 10% from outside must come back as a change and leave the two
    // channels equal.
    testtools::RunTool("amixer -q -D pulse set Master 10%,10%");
    EXPECT_TRUE(uitest::WaitUntil([&] { return !changes.empty(); }));
    EXPECT_EQ(m->GetValue(mcMasterVolume, 0), m->GetValue(mcMasterVolume, 1));
    owner->Free();
}

}  // namespace

// Our source manager through the unchanged acquisition engine, scanning from SANE's "test"
// device (no hardware is probed: the configuration names only that backend). The pictures are
// compared pixel for pixel with what scanimage makes of the same device and settings.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "framework/dialog_service.h"
#include "framework/dib_reader.h"
#include "framework/file_utils.h"
#include "framework/list_controls.h"
#include "framework/registry.h"
#include "imaging/formats/twain.h"
#include "platform/sane_dsm/sane_source.h"
#include "platform/sane_dsm/tests/pnm_pixels.h"

namespace {

using scantest::FromPnm;
using scantest::TPixels;

// The shell answers zero only when it finds scanimage on the PATH. SetUp skips every test
// otherwise.
bool HaveScanimage() {
    return std::system("command -v scanimage > /dev/null 2>&1") == 0;
}

// Gives the same layout as FromPnm, 0x00RRGGBB top row first, so the two can be compared with ==.
// A block that cannot be read leaves width 0 and no data, which the tests catch with their width
// checks.
TPixels FromDib(HGLOBAL Dib) {
    TPixels p;
    auto* data = static_cast<const uint8_t*>(GlobalLock(Dib));
    TDibBlock block;
    if (DibReadBlock(data, GlobalSize(Dib), nullptr, 0, block) == TDibError::None) {
        p.Width = Integer(block.Header.Width);
        p.Height = Integer(block.Header.Height);
        p.Data.resize(size_t(p.Width) * size_t(p.Height));
        size_t rowBytes = block.Header.RowBytes();
        for (Integer y = 0; y < p.Height; ++y) {
            // A bottom-up DIB stores the last picture row first; with Height 12, row y 0 is read
            // from stored row 11.
            Integer stored = block.Header.TopDown ? y : p.Height - 1 - y;
            DibDecodeRow(block.Format, block.Pixels + size_t(stored) * rowBytes, p.Width,
                         &p.Data[size_t(y) * size_t(p.Width)]);
        }
    }
    // Unlocked whether or not reading succeeded, to balance the GlobalLock.
    GlobalUnlock(Dib);
    return p;
}

// Each test gets a private SANE configuration folder naming only the test backend, no stored
// default source, hidden scan UI, and a scripted dialog service that fails the test on any dialog
// it was not told to answer.
class SaneSource : public ::testing::Test {
protected:
    // SANE and its test backend stay loaded for the whole run, so that what they leave allocated
    // when closed is told apart by its library (.ci/lsan.supp) instead of an unloaded module.
    static void SetUpTestSuite() {
        // RTLD_NODELETE keeps the library mapped after every handle to it is closed.
        void* sane = dlopen("libsane.so.1", RTLD_NOW | RTLD_NODELETE);
        Dl_info info{};
        // The test backend is looked for beside the file sane_init came from. When libsane is
        // missing or cannot be located, the suite runs without preloading it.
        if (!sane || !dladdr(dlsym(sane, "sane_init"), &info) || !info.dli_fname) return;
        std::string folder = ExtractFilePath(info.dli_fname);
        // A failure to load the backend here is ignored.
        dlopen((folder + "sane/libsane-test.so.1").c_str(), RTLD_NOW | RTLD_NODELETE);
    }
    void SetUp() override {
        if (!HaveScanimage()) GTEST_SKIP() << "scanimage (sane-utils) is not installed";
        // The process id in the folder name keeps concurrent test runs from sharing configuration
        // files.
        folder_ = GetTempPath() + "lumora_sane_" + std::to_string(::getpid()) + "/";
        ForceDirectories(folder_);
        // A dll.conf naming only "test" keeps SANE from loading any other backend.
        Write("dll.conf", "test\n");
        Configure("");
        // The environment variable reaches both the manager in this process and the scanimage
        // child started through std::system, so both read the same files.
        setenv("SANE_CONFIG_DIR", folder_.c_str(), 1);
        SetWindowsDirectory(LUMORA_PROGRAM_DIR);
        TWAIN_SetHideUI(true);
        TRegistry reg;
        reg.SetRootKey(HKEY_CURRENT_USER);
        // Without a stored value the manager opens the first device found, so each test starts
        // from the same source.
        if (reg.OpenKey(SaneSourceKey, false)) reg.DeleteValue(SaneSourceValue);
        // Any dialog not scripted through Answer or AnswerForm becomes a test failure carrying its
        // text.
        dialogs_.OnUnexpected = [](const TDialogRequest& r) { ADD_FAILURE() << "unexpected dialog: " << r.Text; };
    }
    void TearDown() override {
        // A skipped SetUp leaves folder_ empty, so there is nothing to clean up.
        if (folder_.empty()) return;
        // Images the engine still holds are released before the state is checked.
        for (Integer i = 0; i < TWAIN_GetImageCount(); ++i) TWAIN_ReleaseDIB(TWAIN_GetImage(i));
        // State 1 means the source manager is unloaded again, however the test left off.
        EXPECT_EQ(TWAIN_GetState(), 1);
        TWAIN_SetHideUI(false);
        SetWindowsDirectory("");
        for (const char* f : {"dll.conf", "test.conf", "oracle.pnm"}) DeleteFile(folder_ + f);
        RemoveDir(folder_);
    }
    void Write(const std::string& Name, const std::string& Text) { std::ofstream(folder_ + Name) << Text; }
    // The test device's settings: a small grey picture at 25 dpi, changed by the Extra lines that
    // follow. Every setting is written, as the backend keeps those of the last configuration
    // read while it stays loaded.
    void Configure(const std::string& Extra) {
        Write("test.conf",
              "resolution 25.0\nbr_x 26.0\nbr_y 12.0\nmode Gray\ndepth 8\nhand-scanner false\nthree-pass false\n"
              "three-pass-order RGB\ntest-picture \"Solid black\"\nread-status-code \"Default\"\n" +
                  Extra);
    }
    // What scanimage makes of the device. It runs the backend in a process of its own, which the
    // test waits for: a minute at most, so a scan that never ends fails the test instead of hanging.
    TPixels Oracle(const std::string& Options = "") {
        std::string out = folder_ + "oracle.pnm";
        // Options are passed to the shell unquoted, while the output path is single-quoted; error
        // output is discarded.
        std::string cmd = "timeout 60 scanimage -d test:0 --format=pnm " + Options + " > '" + out + "' 2>/dev/null";
        // A non-zero exit, including a timeout, fails the test, but whatever file was written is
        // still read.
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
        return FromPnm(out);
    }

    std::string folder_;
    TScriptedDialogs dialogs_;
};

TEST_F(SaneSource, EachKindOfPictureEqualsScanimagesPixelForPixel) {
    struct Case {
        const char* Name;
        const char* Settings;
        Integer BitCount;
        Integer Colours;
        bool Oracle = true;  // scanimage writes no 1-bit colour
    };
    // Colour of every sample depth is expected at 24 bits without a palette. Grey, including
    // 16-bit samples, comes at 8 bits with 256 entries, and only 1-bit grey comes at 1 bit with
    // two entries.
    const Case cases[] = {
        {"colour", "mode Color\ntest-picture \"Color pattern\"\n", 24, 0},
        {"colour, 16-bit samples", "mode Color\ndepth 16\ntest-picture \"Color pattern\"\n", 24, 0},
        {"colour, 1-bit samples", "mode Color\ndepth 1\ntest-picture \"Color pattern\"\n", 24, 0, false},
        {"colour, three passes", "mode Color\nthree-pass true\nthree-pass-order GBR\ntest-picture \"Color pattern\"\n",
         24, 0},
        {"grey", "mode Gray\ntest-picture \"Color pattern\"\n", 8, 256},
        {"grey, 16-bit samples", "mode Gray\ndepth 16\ntest-picture \"Color pattern\"\n", 8, 256},
        {"lineart", "mode Gray\ndepth 1\ntest-picture \"Grid\"\n", 1, 2},
        {"hand scanner", "mode Gray\nhand-scanner true\ntest-picture \"Grid\"\n", 8, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Configure(c.Settings);
        HGLOBAL image = TWAIN_AcquireImages(nullptr, 0);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(TWAIN_GetImageCount(), 1);
        EXPECT_EQ(TWAIN_GetDIBBitCount(image), c.BitCount);
        EXPECT_EQ(TWAIN_GetDIBColorCount(image), c.Colours);
        auto* bi = static_cast<const BITMAPINFOHEADER*>(GlobalLock(image));
        EXPECT_EQ(bi->biXPelsPerMeter, 984);  // 25 dpi
        // Palette entries are blue, green, red and a reserved byte, so bytes 0 to 2 are entry 0
        // and bytes 4 to 6 are entry 1. Entry 0 must be black and entry 1 white, matching FromPnm,
        // which reads a set PBM bit as black.
        if (c.BitCount == 1) {
            auto* table = reinterpret_cast<const uint8_t*>(bi + 1);
            EXPECT_EQ(table[0] + table[1] + table[2], 0);
            EXPECT_EQ(table[4] + table[5] + table[6], 3 * 255);
        }
        GlobalUnlock(image);
        TPixels ours = FromDib(image);
        ASSERT_GT(ours.Width, 0);
        if (c.Oracle) {
            TPixels theirs = Oracle();
            EXPECT_EQ(ours.Width, theirs.Width);
            EXPECT_EQ(ours.Height, theirs.Height);
            EXPECT_TRUE(ours.Data == theirs.Data);
        } else {
            // Each channel fully on or off, and the pattern shows more than one colour.
            std::set<uint32_t> colours(ours.Data.begin(), ours.Data.end());
            EXPECT_GT(colours.size(), 2u);
            for (uint32_t v : colours)
                for (int shift : {0, 8, 16}) EXPECT_TRUE(((v >> shift) & 0xFF) % 255 == 0) << std::hex << v;
        }
        TWAIN_ReleaseDIB(image);
        dialogs_.Clear();
    }
    EXPECT_TRUE(dialogs_.Requests().empty());
}

TEST_F(SaneSource, TheScanDialogChoosesTheSettingsOrCancels) {
    // The first acquisition cancels the scan dialog, which must yield no image at all.
    Configure("mode Gray\ntest-picture \"Color pattern\"\n");
    TWAIN_SetHideUI(false);
    dialogs_.AnswerForm(mrCancel, [](TCustomForm*) {});
    EXPECT_EQ(TWAIN_AcquireImages(nullptr, 0), nullptr);
    EXPECT_EQ(TWAIN_GetImageCount(), 0);

    // Colour at 50 dpi from the document feeder, which runs out after ten pages.
    dialogs_.AnswerForm(mrOk, [](TCustomForm* f) {
        auto pick = [f](const char* Name, const std::string& Item) {
            auto* box = static_cast<TComboBox*>(f->FindComponent(Name));
            box->SetItemIndex(box->GetItems()->IndexOf(Item));
        };
        pick("cbxMode", "Color");
        pick("cbxResolution", "50 dpi");
        pick("cbxSource", "Automatic Document Feeder");
    });
    HGLOBAL last = TWAIN_AcquireImages(nullptr, 0);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(TWAIN_GetImageCount(), 10);
    // The call answers the last page, which must be the tenth image the engine keeps.
    EXPECT_EQ(last, TWAIN_GetImage(9));
    EXPECT_EQ(TWAIN_GetDIBBitCount(last), 24);
    // One scanimage run is the reference, and every feeder page is expected to equal it.
    TPixels theirs = Oracle("--mode Color --resolution 50");
    for (Integer i = 0; i < TWAIN_GetImageCount(); ++i) {
        TPixels ours = FromDib(TWAIN_GetImage(i));
        EXPECT_EQ(ours.Width, theirs.Width);
        EXPECT_TRUE(ours.Data == theirs.Data) << "page " << i;
    }
    // Two requests are expected, the cancelled dialog and the one that scanned.
    ASSERT_EQ(dialogs_.Requests().size(), 2u);
    EXPECT_EQ(dialogs_.Requests()[1].DialogName, "frmSaneScan");
}

TEST_F(SaneSource, PixelTypesAndCapabilitiesFollowTheScanMode) {
    Configure("mode Color\ntest-picture \"Color pattern\"\n");
    HGLOBAL grey = TWAIN_AcquireImages(nullptr, 1u << TWPT_GRAY);
    ASSERT_NE(grey, nullptr);
    EXPECT_EQ(TWAIN_GetDIBBitCount(grey), 8);
    HGLOBAL bw = TWAIN_AcquireImages(nullptr, (1u << TWPT_BW) | (1u << 7));
    ASSERT_NE(bw, nullptr);
    EXPECT_EQ(TWAIN_GetDIBBitCount(bw), 1);
    TWAIN_ReleaseDIB(grey);

    // Opening the manager and the default source directly lets capabilities be read and set
    // without acquiring.
    ASSERT_TRUE(TWAIN_OpenSourceManager(nullptr));
    ASSERT_TRUE(TWAIN_OpenDefaultSource());
    // The colour mode written by Configure shows as RGB at 24 bits.
    EXPECT_EQ(TWAIN_GetPixelType(), TWPT_RGB);
    EXPECT_EQ(TWAIN_GetBitDepth(), 24);
    EXPECT_EQ(TWAIN_GetCurrentUnits(), TWUN_INCHES);
    EXPECT_EQ(TWAIN_SetCurrentUnits(TWUN_CENTIMETERS), 1);
    EXPECT_EQ(TWAIN_GetCurrentUnits(), TWUN_CENTIMETERS);
    EXPECT_EQ(TWAIN_SetCurrentPixelType(TWPT_GRAY), 1);
    EXPECT_EQ(TWAIN_GetPixelType(), TWPT_GRAY);
    EXPECT_EQ(TWAIN_GetBitDepth(), 8);
    // In grey mode 24 bits is refused, leaving TWCC_BADVALUE as the condition code.
    EXPECT_EQ(TWAIN_SetBitDepth(24), 0);
    EXPECT_EQ(TWAIN_GetConditionCode(), TWCC_BADVALUE);
    EXPECT_EQ(TWAIN_SetXferCount(2), 1);
    TW_INT16 count = 0;
    EXPECT_EQ(TWAIN_GetCapCurrent(CAP_XFERCOUNT, TWTY_INT16, &count), 1);
    EXPECT_EQ(count, 2);
    TW_UINT16 unused = 0;
    // Resolution cannot be read as a capability, so the call answers 0 with TWCC_CAPUNSUPPORTED.
    EXPECT_EQ(TWAIN_GetCapCurrent(ICAP_XRESOLUTION, TWTY_UINT16, &unused), 0);
    EXPECT_EQ(TWAIN_GetConditionCode(), TWCC_CAPUNSUPPORTED);
    // Closing and unloading lets TearDown find the engine back in state 1.
    TWAIN_CloseSourceManager(nullptr);
    TWAIN_UnloadSourceManager();
}

TEST_F(SaneSource, TheChosenDeviceBecomesTheDefaultSource) {
    TWAIN_SetHideUI(false);
    dialogs_.AnswerForm(mrOk, [](TCustomForm* f) {
        auto* list = static_cast<TListBox*>(f->FindComponent("lstSources"));
        // The test backend shows two devices here, and the second one is chosen.
        EXPECT_EQ(list->GetItems()->GetCount(), 2);
        list->SetItemIndex(1);
    });
    EXPECT_EQ(TWAIN_SelectImageSource(nullptr), 1);
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    ASSERT_TRUE(reg.OpenKeyReadOnly(SaneSourceKey));
    EXPECT_EQ(reg.ReadString(SaneSourceValue), "test:1");

    dialogs_.AnswerForm(mrCancel, [](TCustomForm*) {});
    // Cancelling the selection answers 0.
    EXPECT_EQ(TWAIN_SelectImageSource(nullptr), 0);
    dialogs_.AnswerForm(mrCancel, [](TCustomForm*) {});
    TWAIN_AcquireImages(nullptr, 0);
    ASSERT_EQ(dialogs_.Requests().size(), 3u);
    // The scan dialog's caption naming test:1 shows that the stored default was the device opened.
    EXPECT_NE(dialogs_.Requests()[2].Caption.find("(test:1)"), std::string::npos) << dialogs_.Requests()[2].Caption;
}

TEST_F(SaneSource, FailuresEndInStateOneWithoutImages) {
    // A read error ends the transfers without a box.
    Configure("read-status-code \"SANE_STATUS_IO_ERROR\"\n");
    // An I/O error from reading must end the transfers with no image and no dialog.
    EXPECT_EQ(TWAIN_AcquireImages(nullptr, 0), nullptr);
    EXPECT_EQ(TWAIN_GetImageCount(), 0);
    EXPECT_TRUE(dialogs_.Requests().empty());

    // No device at all.
    Write("dll.conf", "");
    // With dll.conf emptied, SANE finds no device at its next opening; the single error box is
    // answered with OK.
    dialogs_.Answer(mrOk);
    EXPECT_EQ(TWAIN_AcquireImages(nullptr, 0), nullptr);
    ASSERT_EQ(dialogs_.Requests().size(), 1u);
    EXPECT_EQ(dialogs_.Requests()[0].Text, "Unable to open the scanner: SANE finds no scanner");
    // The failure is also kept for the caller, with TWCC_NODS as its condition code.
    EXPECT_EQ(TWAIN_LastFailure().ConditionCode, TWCC_NODS);
}

}  // namespace

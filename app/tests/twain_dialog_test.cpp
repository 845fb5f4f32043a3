// The scan dialog with SANE's "test" device through our source manager and the unchanged
// acquisition engine: names numbered per image, pages saved as PNG equal to what scanimage makes
// of the same device, the overwrite protocol on a name that is taken, name checks, and the file
// shown on closing.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "app/browse_rules.h"
#include "app/tests/image_test_support.h"
#include "app/tests/sane_test_device.h"
#include "dialogs/file_ops_window.h"
#include "dialogs/open_directory.h"
#include "dialogs/overwrite.h"
#include "dialogs/twain_dialog.h"
#include "framework/dialog_service.h"
#include "framework/edit_controls.h"
#include "framework/exceptions.h"
#include "framework/file_utils.h"
#include "framework/list_controls.h"
#include "framework/std_controls.h"
#include "framework/sysutils.h"
#include "framework/testing/ui_test.h"
#include "framework/tests/scratch_folder.h"
#include "imaging/formats/twain.h"
#include "platform/sane_dsm/tests/pnm_pixels.h"

namespace {

// The pixels of an image file, read by our own readers.
scantest::TPixels PixelsOf(const std::string& File) {
    auto bitmap = imagetest::LoadPicture(File);
    scantest::TPixels p{bitmap->GetWidth(), bitmap->GetHeight(), {}};
    for (Integer y = 0; y < p.Height; ++y) {
        auto* row = static_cast<const TImgRGB*>(bitmap->ScanLine(y));
        for (Integer x = 0; x < p.Width; ++x)
            p.Data.push_back(uint32_t(row[x].r) << 16 | uint32_t(row[x].g) << 8 | row[x].b);
    }
    return p;
}

class TwainDialogTest : public ScratchFolderTest {
protected:
    static void SetUpTestSuite() { TSaneTestDevice::KeepLoaded(); }
    void SetUp() override {
        ScratchFolderTest::SetUp();
        if (!TSaneTestDevice::Available()) GTEST_SKIP() << "scanimage (sane-utils) is not installed";
        uitest::Start();
        device_ = std::make_unique<TSaneTestDevice>();
        chooser_ = new TdlgOpenDirectory(nullptr);
        dlgOpenDirectory = chooser_;
        TFileOpsWindow& w = FileOpsWindow();
        w.FormatSupported = [](const std::string& Name, bool, Integer) {
            return CheckImageFormatSupported(Name, false) || LowerCase(ExtractFileExt(Name)) == ".txt";
        };
        w.FolderTreePath = [this] { return dir_; };
        w.AskJPEGQuality = [this](const std::string& Prompt) {
            prompts_.push_back(Prompt);
            return 80;
        };
        w.ShowWarningLater = [this](Integer Number) { warnings_.push_back(Number); };
        w.RefreshFileList = [this] { ++refreshed_; };
        w.DirectShow = [this](const std::string& Name, bool) { shown_.push_back(Name); };
        dialogs_.OnUnexpected = [](const TDialogRequest& r) {
            ADD_FAILURE() << "unexpected dialog: " << r.Text << " " << r.DialogClass;
            throw EAbort("unexpected");
        };
        ResetFileOpStates();
    }
    void TearDown() override {
        if (chooser_) {
            chooser_->Free();
            dlgOpenDirectory = nullptr;
            FileOpsWindow() = TFileOpsWindow{};
        }
        device_.reset();
        ScratchFolderTest::TearDown();
    }
    // Shows the dialog; in it Steps run (the edit starts as the dialog sets it), the questions
    // they meet get Answers in turn, then it closes.
    void Show(const std::function<void(TdlgTwain*)>& Steps, const std::vector<Integer>& Answers = {}) {
        auto* d = new TdlgTwain(nullptr);
        dialogs_.AnswerForm(mrCancel, [&](TCustomForm*) { Steps(d); });
        for (Integer a : Answers) dialogs_.Answer(a);
        d->ShowModal();
        d->Free();
    }
    std::vector<std::string> Asked() const {
        std::vector<std::string> texts;
        for (const TDialogRequest& r : dialogs_.Requests()) texts.push_back(r.Kind == dkForm ? r.DialogClass : r.Text);
        return texts;
    }

    TScriptedDialogs dialogs_;
    std::unique_ptr<TSaneTestDevice> device_;
    TdlgOpenDirectory* chooser_ = nullptr;
    std::vector<std::string> prompts_, shown_;
    std::vector<Integer> warnings_;
    int refreshed_ = 0;
};

}  // namespace

TEST_F(TwainDialogTest, EveryPageOfTheFeederIsSavedUnderANumberedNameAsScanimageMakesIt) {
    // The source's own dialog takes the pages from its feeder, which holds ten.
    TWAIN_SetHideUI(false);
    std::string edit;
    Show([&](TdlgTwain* d) {
        EXPECT_FALSE(d->Chkinsert->GetVisible());
        EXPECT_EQ(d->edtsavename->GetText(), dir_ + "Image.jpg");
        d->edtsavename->SetText(dir_ + "scans/Image.png");
        ForceDirectories(dir_ + "scans");
        dialogs_.AnswerForm(mrOk, [](TCustomForm* f) {
            auto* source = static_cast<TComboBox*>(f->FindComponent("cbxSource"));
            ASSERT_NE(source, nullptr);
            source->SetItemIndex(source->GetItems()->IndexOf("Automatic Document Feeder"));
        });
        dialogs_.Answer(mrOk);  // the information after several images
        d->btnscan->Click();
        edit = d->edtsavename->GetText();
    });
    EXPECT_EQ(warnings_, std::vector<Integer>{28});
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_ + "scans")) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 10u);  // the feeder holds ten pages
    EXPECT_EQ(names[0], "Image.png");
    EXPECT_EQ(names[1], "Image10.png");
    EXPECT_EQ(names[9], "Image9.png");
    EXPECT_EQ(edit, dir_ + "scans/Image11.png");
    EXPECT_EQ(Asked().back(), "The acquired images have been saved to the directory, " + dir_ + "scans/.");
    TWAIN_SetHideUI(true);
    EXPECT_TRUE(prompts_.empty());
    // Closing refreshes the list and shows the last file saved, not the next name.
    EXPECT_EQ(refreshed_, 1);
    EXPECT_EQ(shown_, std::vector<std::string>{dir_ + "scans/Image10.png"});

    const std::string oracle = dir_ + "oracle.ppm";
    // scanimage reads the same configuration of the device; a minute at most, so a scan that never
    // ends fails the test instead of hanging it.
    ASSERT_EQ(std::system(("timeout 60 scanimage -d test:0 --format=pnm --source 'Automatic Document Feeder' > '" + oracle +
                           "' 2>/dev/null")
                              .c_str()),
              0);
    const scantest::TPixels theirs = scantest::FromPnm(oracle);
    ASSERT_GT(theirs.Width, 0);
    for (const char* page : {"Image.png", "Image5.png"}) {
        const scantest::TPixels ours = PixelsOf(dir_ + "scans/" + page);
        EXPECT_EQ(ours.Width, theirs.Width);
        EXPECT_EQ(ours.Height, theirs.Height);
        EXPECT_TRUE(ours.Data == theirs.Data) << page;
    }
}

TEST_F(TwainDialogTest, OneImageKeepsTheNameSoTheNextAsksTheOverwriteProtocol) {
    // A JPEG name asks the quality; increment off keeps the edit; the second press finds the
    // name taken and is asked (No skips, the file stays as the first press wrote it).
    Show([&](TdlgTwain* d) {
        d->btnscan->Click();
        EXPECT_EQ(d->edtsavename->GetText(), dir_ + "Image.jpg");
        dialogs_.AnswerForm(mrNo);  // the overwrite dialog: skip
        d->btnscan->Click();
    });
    EXPECT_EQ(prompts_,
              (std::vector<std::string>(2, "What compression setting would you like to use for this image?")));
    EXPECT_EQ(Asked(), (std::vector<std::string>{"TdlgTwain", "TdlgOverwrite"}));
    EXPECT_TRUE(FileExists(dir_ + "Image.jpg"));
    EXPECT_EQ(shown_, std::vector<std::string>{dir_ + "Image.jpg"});

    // With the increment on, the edit moves on after each image.
    dialogs_.Clear();
    Show([&](TdlgTwain* d) {
        d->edtsavename->SetText(dir_ + "Page.png");
        d->chkautoincrement->SetChecked(true);
        d->btnscan->Click();
        EXPECT_EQ(d->edtsavename->GetText(), dir_ + "Page2.png");
        d->btnscan->Click();
        EXPECT_EQ(d->edtsavename->GetText(), dir_ + "Page22.png");
    });
    EXPECT_TRUE(FileExists(dir_ + "Page.png"));
    EXPECT_TRUE(FileExists(dir_ + "Page2.png"));
    EXPECT_EQ(shown_.back(), dir_ + "Page2.png");
}

TEST_F(TwainDialogTest, ABadNameIsRefusedAndAMissingFolderMadeOnlyWhenTheUserAgrees) {
    const std::string invalid =
        "You have not entered a valid filename or you are attempting to save to an image format that is not "
        "supported!  Please enter a new name.";
    for (const std::string& name : {std::string("Image.jpg"), dir_ + "Image", dir_ + "notes.txt", std::string("")}) {
        SCOPED_TRACE(name);
        dialogs_.Clear();
        Show(
            [&](TdlgTwain* d) {
                d->edtsavename->SetText("  " + name + " ");
                d->btnscan->Click();
                EXPECT_EQ(d->edtsavename->GetText(), name);
            },
            {mrOk});
        EXPECT_EQ(Asked().back(), invalid);
    }
    const std::string folder = dir_ + "new/deeper/";
    for (Integer answer : {mrNo, mrYes}) {
        dialogs_.Clear();
        Show(
            [&](TdlgTwain* d) {
                d->edtsavename->SetText(folder + "a.png");
                d->btnscan->Click();
            },
            {answer});
        ASSERT_GE(Asked().size(), 2u);
        EXPECT_EQ(Asked()[1], "The directory, " + folder + " does not exist.  Would you like to create it?");
        EXPECT_EQ(FileExists(folder + "a.png"), answer == mrYes);
    }
    EXPECT_TRUE(prompts_.empty());
}

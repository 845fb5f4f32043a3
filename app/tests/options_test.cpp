// The options dialog: its rules, then on the started program the store's file compared byte for
// byte before and after showing it and pressing OK (with the normalisations the dialog makes),
// and the edits that take effect at once or on OK: warnings and tips, the background colour and
// picture, the start folder, the affix of automatic names, the slideshow delay, the thumbnail
// settings, help per page and the Security page.

#include <gtest/gtest.h>

#include <fstream>

#include "app/options_dialog.h"
#include "app/tests/image_test_support.h"
#include "app/tests/program_test.h"
#include "catalogue/file_list.h"
#include "catalogue/img_functions.h"
#include "catalogue/thumb_grid.h"
#include "components/dock.h"
#include "components/ext_page_control.h"
#include "dialogs/access_password.h"
#include "dialogs/auto_rename.h"
#include "dialogs/colour_list.h"
#include "dialogs/new_password.h"
#include "framework/comctrls.h"
#include "framework/dialogs.h"
#include "framework/edit_controls.h"
#include "framework/graphics.h"
#include "framework/list_controls.h"
#include "framework/menus.h"
#include "framework/std_controls.h"
#include "imaging/img_view.h"

namespace {

// Each row of the cache table is a stored thumbnail count, the list item it selects and the count
// that item gives back. A count that is not one of the items' own comes back changed: 300 and -1
// both select item 2 and return as 500, while 0 selects item 0 and returns 0.
TEST(OptionsRules, CacheSizesAffixesCaptionsAndHelp) {
    const struct {
        Integer Stored, Item, Kept;
    } caches[] = {{0, 0, 0}, {200, 1, 200}, {500, 2, 500}, {1000, 3, 1000}, {9999, 4, 9999}, {300, 2, 500},
                  {-1, 2, 500}};
    for (const auto& c : caches) {
        EXPECT_EQ(DiskCacheItemOf(c.Stored), c.Item) << c.Stored;
        // The count is run through both functions, so each row checks the round trip from stored
        // count to item and back to the count that OK would write.
        EXPECT_EQ(DiskCacheCountOf(DiskCacheItemOf(c.Stored)), c.Kept) << c.Stored;
    }
    EXPECT_STREQ(DiskCacheItems[2], "Typical (500 Thumbnails)");

    // In a stored affix, a leading "^" puts the text before the name. The caret is removed from
    // the text, so "^" alone gives empty text that still goes before, and "" gives empty text
    // after.
    const struct {
        const char* Stored;
        const char* Text;
        bool Before;
    } affixes[] = {{"^Copy of ", "Copy of ", true}, {"_copy", "_copy", false}, {"", "", false}, {"^", "", true}};
    for (const auto& a : affixes) {
        const TRenameAffix affix = SplitRenameSuffix(a.Stored);
        EXPECT_EQ(affix.Text, a.Text) << a.Stored;
        EXPECT_EQ(affix.Before, a.Before) << a.Stored;
    }
    // Joining adds the caret only when the affix goes before: "Copy of " after gives "Copy of ",
    // and before gives "^Copy of ". With empty text the second argument, the stored value, comes
    // back unchanged ("^kept").
    EXPECT_EQ(JoinRenameSuffix({"Copy of ", false}, "^Copy of "), "Copy of ");
    EXPECT_EQ(JoinRenameSuffix({"Copy of ", true}, ""), "^Copy of ");
    EXPECT_EQ(JoinRenameSuffix({"", true}, "^kept"), "^kept");

    // The semicolons become ", " and the trailing one is dropped, and a single pattern stays as it
    // is.
    EXPECT_EQ(FalseExtensionCaption("*.LMR;*.NDE;*.X;"), "*.LMR, *.NDE, *.X");
    EXPECT_EQ(FalseExtensionCaption("*.LMR"), "*.LMR");
    EXPECT_EQ(ThumbSizeCaption(120, 90), "(120,90)");
    // For a 120 x 91 thumbnail the small frame is 57 x 42. Later the dialog's shape shows 72 x 32
    // for 150 x 71.
    EXPECT_EQ(SmallThumbFrame(120, 91).X, 57);
    EXPECT_EQ(SmallThumbFrame(120, 91).Y, 42);

    // There is one help context per page index, and the last page has 0. The help test below
    // expects 106, 123 and 40 from the view, thumbnails and file-functions pages.
    const Integer contexts[] = {106, 122, 123, 135, 107, 128, 40, 129, 78, 0};
    for (Integer page = 0; page < OptionsPageCount; ++page) EXPECT_EQ(OptionsHelpContext(page), contexts[page]);
}

class OptionsTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        start_ = dir_ + "Start/";
        ASSERT_TRUE(ForceDirectories(start_));
        RunOnce();
        // No start-up forms beside the main window.
        Store(MainSettingsKey, {{"TipsOnStart", "False"}, {"GetStarted", "False"}});
    }
    // Shows the options through the File menu's row; Action works in the dialog, which then
    // closes with Result unless Action closed it.
    void Options(std::function<void(TdlgOptions*)> Action, Integer Result = mrCancel) {
        // The answer is queued before the menu click, so the modal dialog finds it as it opens. An
        // ASSERT inside the lambda returns only from the lambda, not from the test.
        dialogs_.AnswerForm(Result, [Action](TCustomForm* Form) {
            auto* options = dynamic_cast<TdlgOptions*>(Form);
            ASSERT_NE(options, nullptr);
            Action(options);
        });
        // The row is found by its component name, and it must be visible before Click is used on
        // it.
        auto* item = dynamic_cast<TMenuItem*>(frmMain->FindComponent("mkOptions"));
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->GetVisible());
        item->Click();
        // A pending count of 0 shows that the queued answer was used, which means the dialog
        // really opened.
        EXPECT_EQ(dialogs_.Pending(), 0u);
    }
    // The click lands 3 pixels inside the control's top left corner.
    static void Click(TControl* Control) { uitest::Click(Control, 3, 3); }
    // A picture of W x H in the format of its name's extension.
    static void WritePicture(const std::string& Name, Integer W, Integer H) { imagetest::WritePattern(Name, W, H); }

    std::string start_;
};

// Every setting the dialog shows, away from its default.
TEST_F(OptionsTest, ShowThenOKLeavesTheStoreAsItWasBarTheNormalisations) {
    // The picture is 40 x 20, so the dock's background width of 40 later shows that this stored
    // file was loaded.
    WritePicture(dir_ + "back.bmp", 40, 20);
    Store(MainSettingsKey,
          {{"NewWindowFullSize", "False"}, {"ShowNewWindowIcon", "False"}, {"BeepOnError", "False"},
           {"BeepOnAction", "False"}, {"ShowSSName", "True"}, {"HideAllDuringSS", "True"},
           {"UseDefaultJPEGComp", "False"}, {"AlwaysSaveDefaultBookmarkFile", "False"},
           {"ConfirmBookmarkSaves", "False"}, {"AdvancedSave", "True"}, {"ShowShortcuts", "True"},
           {"ShowSystemFiles", "True"}, {"ShowTHBFiles", "True"}, {"ShowDlgProgress", "False"},
           {"ConfirmDeleteFile", "False"}, {"MoveToRecycleBin", "True"}, {"ConfirmDragDrop", "False"},
           {"ConfirmQuickMoveFiles", "False"}, {"SupportFalseExt", "True"}, {"UseWindowsMoveCopy", "True"},
           {"Launch16bitNames", "True"}, {"DoubleCheck_CDROM", "False"}, {"FlashAppBeforeVidCap", "False"},
           {"CanCancelLoading", "False"}, {"HideFlyoversInFS", "False"}, {"NoTextFileTitles", "True"},
           {"UseMouseWheel", "True"}, {"ConfirmFileInsert", "False"}, {"BackgroundColour", "$0000FF"},
           {"ToolbarTitles", "False"}, {"TabCaptionsVisible", "False"}, {"ShowHints", "False"},
           {"ShowHiddenFiles", "True"}, {"DirectoryRenaming", "True"}, {"FileSizeDetailLevel", "2"},
           {"JPEGThumbnails", "True"}, {"DiskCacheMaxCount", "300"}, {"ThumbnailHeight", "90"},
           {"ThumbnailWidth", "120"}, {"IconInfoColumnWidth", "200"}, {"FilenameColumnWidth", "150"},
           {"ThumbQualityHigh", "False"}, {"HideFileExt", "True"}, {"ZoomQuality", "2"}, {"SlideshowDelay", "7"},
           {"SlideshowMode", "Random"}, {"LoopSlideshow", "False"}, {"SSMultiHorz", "5"}, {"SSMultiVert", "2"},
           {"ShowPositionInMultiShow", "False"}, {"RenameSuffix", "^Copy of "}, {"DefaultJPEGQuality", "60"},
           {"SaveLastDirectory", "False"}, {"LastDir", start_}, {"BackgroundImage", dir_ + "back.bmp"}});
    // With the toolbar's slideshow setting off, chkSSToolbar is expected unchecked in the dialog.
    Store(ToolbarSettingsKey, {{"Slideshow", "False"}});
    // The store as the program writes it.
    Start();
    Settle();
    Close();
    // After the restart the program reads the store it rewrote itself. The snapshot then holds the
    // program's own form of every value, not the test's spelling.
    Restart();
    Settle();
    // The stored picture is on the top dock from the start.
    EXPECT_EQ(frmMain->dckTop->GetBackground()->GetWidth(), 40);

    // The whole store is read before the dialog opens, so it can be compared after OK.
    const std::string before = StoreSnapshot();
    Options(
        [](TdlgOptions* o) {
            // The database page's tab is hidden, and the view page is the one shown first.
            EXPECT_FALSE(o->Page(opDatabase)->GetTabVisible());
            EXPECT_EQ(o->pcoptions->GetActivePage(), o->Page(opView));
            // The stored 300 shows as item 2's caption, as in the rules test.
            EXPECT_EQ(o->cmbDiskCacheMaxCount->GetText(), "Typical (500 Thumbnails)");
            // "^Copy of " is split into its text and the "before" choice.
            EXPECT_EQ(o->edtRenameSuffix->GetText(), "Copy of ");
            EXPECT_EQ(o->cmbRenameSuffix->GetText(), "before");
            EXPECT_EQ(o->DelayTrack->GetPosition(), 7);
            EXPECT_EQ(o->pnlThumbnailSize->GetCaption(), "(120,90)");
            EXPECT_TRUE(o->chkdirectoryrename->GetChecked());
            // Inverted: "NewWindowFullSize" False checks "Resize new image windows to fit image".
            EXPECT_TRUE(o->chkmakenewwinfull->GetChecked());
            EXPECT_FALSE(o->ChkToolbartitles->GetChecked());
            EXPECT_FALSE(o->Chkshowhints->GetChecked());
            // SaveLastDirectory is False, so the default-folder choice is the one checked.
            EXPECT_TRUE(o->defaultdirrdb->GetChecked());
            EXPECT_FALSE(o->chkSSToolbar->GetChecked());
            EXPECT_EQ(frmMain->State.DeferredWarning, 29);
            // OK closes the dialog itself, so the mrCancel passed below is never used.
            Click(o->btnOK);
        },
        mrCancel);
    // OK writes what the dialog shows: the hidden database page keeps its values.
    std::string expected = before;
    // The only change OK makes is the cache count: 300 is saved as item 2's count, 500. Every
    // other byte must match.
    const std::string from = "\"DiskCacheMaxCount\"=\"300\"", to = "\"DiskCacheMaxCount\"=\"500\"";
    // This check comes first because replace with a position of npos throws std::out_of_range.
    ASSERT_NE(expected.find(from), std::string::npos) << from;
    expected.replace(expected.find(from), from.size(), to);
    EXPECT_EQ(StoreSnapshot(), expected);
}

// SetUp stored GetStarted as False. Cancelling all warnings sets it to True and sets TipsOnStart
// to False, and these stay in effect after the dialog is cancelled.
TEST_F(OptionsTest, CancelAllWarningsHoldsThroughCancelAndResetSwitchesThemOn) {
    Start();
    Settle();
    Options([](TdlgOptions* o) {
        Click(o->btnHideAllWarnings);
        Click(o->btncancel);
    });
    const TLumoraSettings& s = frmMain->Settings;
    EXPECT_FALSE(s.TipsOnStart);
    EXPECT_TRUE(s.GetStarted);
    for (bool visible : s.WarningVisible) EXPECT_FALSE(visible);
    // The values are checked in the store after Close, so they were written when the program
    // closed.
    Close();
    EXPECT_EQ(Stored(MainSettingsKey, "TipsOnStart"), "False");
    EXPECT_EQ(Stored(MainSettingsKey, "GetStarted"), "True");
    EXPECT_EQ(Stored(WarningSettingsKey, "Warning_35_Visible"), "False");

    // After the restart, Reset is tested on the warnings that were saved as hidden.
    Restart();
    Settle();
    // A cancelled dialog leaves the rest alone; Reset turns tips and warnings on again.
    Options([](TdlgOptions* o) {
        Click(o->btnresetwarnings);
        Click(o->btncancel);
    });
    EXPECT_TRUE(frmMain->Settings.TipsOnStart);
    for (bool visible : frmMain->Settings.WarningVisible) EXPECT_TRUE(visible);
}

TEST_F(OptionsTest, TheBackgroundColourIsLiveUntilCancelAndOtherCancelledKeepsIt) {
    Store(MainSettingsKey, {{"BackgroundColour", "$0000FF"}});
    Start();
    Settle();
    TImagoView* view = frmMain->imgimage;
    // The stored colour holds from the start.
    EXPECT_EQ(view->GetBackground(), TColor(0x0000FF));
    // The override box is checked and the colour list is enabled because a colour was stored.
    Options([&](TdlgOptions* o) {
        EXPECT_TRUE(o->chkbgcolour->GetChecked());
        EXPECT_TRUE(o->cmbbgcolour->GetEnabled());
        EXPECT_EQ(o->cmbbgcolour->GetChosenColour(), TColor(0x0000FF));
        // "Other.." with the colour dialog cancelled.
        dialogs_.AnswerDialog(mrCancel, nullptr);
        o->cmbbgcolour->SetItemIndex(TColourList::OtherItem);
        o->cmbbgcolour->OnChange(o->cmbbgcolour);
        // A cancelled colour dialog leaves the chosen colour unchanged.
        EXPECT_EQ(o->cmbbgcolour->GetChosenColour(), TColor(0x0000FF));
        // A swatch shows at once.
        o->cmbbgcolour->SetItemIndex(2);
        o->cmbbgcolour->OnChange(o->cmbbgcolour);
        EXPECT_EQ(view->GetBackground(), frmMain->Colourcodetocolour(3));
        Click(o->btncancel);
    });
    // Cancel puts back both the view's colour and the setting.
    EXPECT_EQ(view->GetBackground(), TColor(0x0000FF));
    EXPECT_EQ(frmMain->Settings.BackgroundColour, TColor(0x0000FF));

    // A colour chosen and kept, then the override switched off.
    Options(
        [&](TdlgOptions* o) {
            // The answer sets lime in the colour dialog before it returns OK.
            dialogs_.AnswerDialog(mrOk, [](TObject* Dialog) { static_cast<TColorDialog*>(Dialog)->SetColor(clLime); });
            o->cmbbgcolour->SetItemIndex(TColourList::OtherItem);
            o->cmbbgcolour->OnChange(o->cmbbgcolour);
            EXPECT_EQ(view->GetBackground(), clLime);
            Click(o->btnOK);
        },
        mrCancel);
    EXPECT_EQ(frmMain->Settings.BackgroundColour, clLime);
    Options(
        [&](TdlgOptions* o) {
            // Unchecking the override disables the list and puts the view back on clBtnFace. The
            // setting then reads 0.
            Click(o->chkbgcolour);
            EXPECT_FALSE(o->cmbbgcolour->GetEnabled());
            EXPECT_EQ(view->GetBackground(), clBtnFace);
            Click(o->btnOK);
        },
        mrCancel);
    EXPECT_EQ(frmMain->Settings.BackgroundColour, TColor(0));
    EXPECT_EQ(view->GetBackground(), clBtnFace);
}

// Not overridden, the view keeps its own background through every OK, and so does a GIF shown
// after it: the screen shows no black around the picture.
TEST_F(OptionsTest, OKWithoutTheOverrideLeavesTheViewsOwnBackground) {
    ASSERT_TRUE(ForceDirectories(start_));
    // An 8 x 8 frame saved as a GIF, shown with stretching and shrinking off, leaves most of the
    // view as background.
    TBitmap frame;
    frame.SetPixelFormat(pf24bit);
    frame.SetSize(8, 8);
    TImgFunctions img(nullptr);
    ASSERT_TRUE(img.SaveBitmapToFile(&frame, start_ + "dot.gif", false, false, 0));
    Store(MainSettingsKey, {{"ImageStretch", "False"}, {"ImageShrink", "False"}});
    StartListing(start_);
    ASSERT_TRUE(frmMain->LoadFile(start_ + "dot.gif", lhDirect));
    TImagoView* view = frmMain->imgimage;
    const TColor own = view->GetBackground();
    // The view's own colour must not be black, or the pixel check could not tell black apart from
    // it.
    ASSERT_NE(own, TColor(0));
    // OK is pressed twice, so the background must also survive an OK that follows another OK.
    for (int i = 0; i < 2; ++i) Options([&](TdlgOptions* o) { Click(o->btnOK); }, mrCancel);
    ASSERT_TRUE(frmMain->LoadFile(start_ + "dot.gif", lhDirect));
    Settle();
    EXPECT_EQ(view->GetBackground(), own);
    // A pixel near the view's lower right corner must be the view's own colour. ColorToRGB turns a
    // system colour into the RGB value that the capture reads.
    EXPECT_EQ(uitest::Capture(view).Pixel(view->GetClientWidth() - 4, view->GetClientHeight() - 4),
              TColor(ColorToRGB(own)));
}

TEST_F(OptionsTest, AnEmptyDefaultFolderIsRefusedAndTheAffixMovesAfterTheName) {
    Store(MainSettingsKey, {{"RenameSuffix", "^Copy of "}});
    Start();
    Settle();
    Options([&](TdlgOptions* o) {
        // This answer is for the warning that OK raises while the folder is empty.
        dialogs_.Answer(mrOk);
        // Saving the last folder is the default, and while it is chosen the folder edit is greyed.
        EXPECT_TRUE(o->Savelastrdb->GetChecked());
        EXPECT_FALSE(o->Defaultdiredit->GetEnabled());
        Click(o->defaultdirrdb);
        EXPECT_TRUE(o->Defaultdiredit->GetEnabled());
        o->Defaultdiredit->SetText("");
        // Item 1 moves the affix after the name.
        o->cmbRenameSuffix->SetItemIndex(1);
        Click(o->btnOK);
        // The warning was shown and the dialog stays open, with the values stored so far in effect.
        EXPECT_EQ(o->GetModalResult(), mrNone);
        EXPECT_EQ(frmMain->Settings.RenameSuffix, "Copy of ");
        o->Defaultdiredit->SetText(start_);
        Click(o->btnOK);
        EXPECT_EQ(o->GetModalResult(), mrOk);
    });
    // The folder warning is the second recorded request.
    ASSERT_GE(dialogs_.Requests().size(), 2u);
    EXPECT_EQ(dialogs_.Requests()[1].Text,
              "The directory that you have entered as the default directory for Browse mode is not valid.");
    // Choosing the default folder turns SaveLastDirectory off and stores the folder as LastDir.
    EXPECT_FALSE(frmMain->Settings.SaveLastDirectory);
    EXPECT_EQ(frmMain->Settings.LastDir, start_);
    EXPECT_EQ(Stored(MainSettingsKey, "RenameSuffix"), "Copy of ");
    EXPECT_EQ(Stored(MainSettingsKey, "LastDir"), start_);
}

TEST_F(OptionsTest, OKAppliesTheThumbnailFolderAndZoomSettingsAndTheDelayMovesAtOnce) {
    Store(MainSettingsKey, {{"SlideshowDelay", "4"}});
    Start();
    Settle();
    ASSERT_EQ(frmMain->DelayTrack->GetPosition(), 4);
    // Directory renaming is off by default, so the folder tree starts read-only.
    ASSERT_TRUE(frmMain->DirTree->GetReadOnly());
    Options(
        [](TdlgOptions* o) {
            // The delay starts where the main window's is, and moves it.
            EXPECT_EQ(o->DelayTrack->GetPosition(), 4);
            EXPECT_EQ(o->DelayEdit->GetText(), frmMain->DelayEdit->GetText());
            // Moving the dialog's track moves the main window's track at once, before OK.
            o->DelayTrack->SetPosition(9);
            EXPECT_EQ(frmMain->DelayTrack->GetPosition(), 9);
            EXPECT_EQ(o->DelayEdit->GetText(), frmMain->DelayEdit->GetText());

            // The order buttons act at once, on the main window's actions.
            EXPECT_TRUE(o->btnSSForward->GetDown());
            // The slideshow page is made active so its order buttons are shown when they are
            // clicked.
            o->pcoptions->SetActivePage(o->Page(opSlideshow));
            Click(o->btnSSRandom);
            // The order button changes the grid's slideshow method at once, and the two buttons
            // swap their down state.
            EXPECT_EQ(frmMain->GridControl->GetSlideshowMethod(), ssRandom);
            EXPECT_TRUE(o->btnSSRandom->GetDown());
            EXPECT_FALSE(o->btnSSForward->GetDown());

            o->trkThumbWidth->SetPosition(150);
            o->trkThumbHeight->SetPosition(71);
            // The caption and the small shape follow the sliders at once: 150 x 71 gives a 72 x 32
            // shape.
            EXPECT_EQ(o->pnlThumbnailSize->GetCaption(), "(150,71)");
            EXPECT_EQ(o->shpSmallThumb->GetWidth(), 72);
            EXPECT_EQ(o->shpSmallThumb->GetHeight(), 32);
            // Item 4 keeps 9999 thumbnails, as in the rules table, and item 0 of the JPEG list
            // turns JPEG thumbnails on.
            o->cmbDiskCacheMaxCount->SetItemIndex(4);
            o->cmbJPEGThumbnails->SetItemIndex(0);
            o->spnFilenameColumnWidth->SetValue(60);
            // Each click switches a box from its default: renaming and hidden files on, extensions
            // hidden, looping off.
            Click(o->chkdirectoryrename);
            Click(o->chkShowHiddenFiles);
            Click(o->chkHideFileExt);
            Click(o->chkSSLoop);
            o->cmbZoomQuality->SetItemIndex(0);
            // The JPEG quality edit follows its track at once.
            o->QualityTrack->SetPosition(42);
            EXPECT_EQ(o->EdtalwaysuseJPEGcomp->GetText(), "42");
            Click(o->btnOK);
        },
        mrCancel);
    TfrmMain* m = frmMain;
    EXPECT_EQ(m->ThumbGrid->GetThumbnailWidth(), 150);
    EXPECT_EQ(m->ThumbGrid->GetThumbnailHeight(), 71);
    EXPECT_EQ(m->ThumbGrid->GetDiskCacheMaxCacheCount(), 9999);
    EXPECT_TRUE(m->ThumbGrid->GetJPEGThumbnails());
    EXPECT_EQ(m->ThumbGrid->GetFilenameColumnWidth(), 60);
    EXPECT_TRUE(m->ThumbGrid->HideFileExtensions);
    // With renaming on, the folder tree is no longer read-only, and TF_HIDDEN makes it list hidden
    // folders.
    EXPECT_FALSE(m->DirTree->GetReadOnly());
    EXPECT_TRUE(m->DirTree->GetOptions().Contains(TF_HIDDEN));
    EXPECT_FALSE(m->GridControl->LoopSlideshow);
    EXPECT_EQ(m->imgimage->GetZoomFilter(), rfNone);
    // After OK these settings are in the store as text.
    for (auto [name, value] : {std::pair{"SlideshowDelay", "9"}, std::pair{"ThumbnailWidth", "150"},
                               std::pair{"DiskCacheMaxCount", "9999"}, std::pair{"DirectoryRenaming", "True"},
                               std::pair{"ShowHiddenFiles", "True"}, std::pair{"LoopSlideshow", "False"},
                               std::pair{"ZoomQuality", "0"}, std::pair{"DefaultJPEGQuality", "42"},
                               std::pair{"SlideshowMode", "Random"}})
        EXPECT_EQ(Stored(MainSettingsKey, name), value) << name;
}

TEST_F(OptionsTest, APictureBecomesABitmapCopyForTheToolbarBackground) {
    WritePicture(dir_ + "photo.png", 30, 12);
    Start();
    Settle();
    // The copy goes in program folder 4, with the picture's name and a .bmp extension.
    const std::string copy = frmMain->GetFolder(4) + "photo.bmp";
    Options(
        [&](TdlgOptions* o) {
            // Two answers are queued in order, one for the file dialog and one for a further
            // message box.
            dialogs_.AnswerFiles(mrOk, {dir_ + "photo.png"});
            dialogs_.Answer(mrOk);
            Click(o->btnbrowse);
            EXPECT_EQ(o->edtBackgroundImage->GetText(), copy);
            Click(o->btnOK);
        },
        mrCancel);
    // The copy, not the PNG, becomes the setting, and the dock loads it at its width of 30.
    EXPECT_TRUE(FileExists(copy));
    EXPECT_EQ(frmMain->Settings.BackgroundImage, copy);
    EXPECT_EQ(frmMain->dckTop->GetBackground()->GetWidth(), 30);

    // Clear takes the picture off; a picture that no longer loads is told.
    Options(
        [&](TdlgOptions* o) {
            // Clear empties the dock's picture and stores an empty name.
            Click(o->btnclear);
            Click(o->btnOK);
        },
        mrCancel);
    EXPECT_TRUE(frmMain->dckTop->GetBackground()->GetEmpty());
    EXPECT_EQ(Stored(MainSettingsKey, "BackgroundImage"), "");
    Options(
        [&](TdlgOptions* o) {
            // This answer is for the load error that OK raises.
            dialogs_.Answer(mrOk);
            o->edtBackgroundImage->SetText(dir_ + "gone.bmp");
            Click(o->btnOK);
        },
        mrCancel);
    EXPECT_EQ(dialogs_.Requests().back().Text, "Error loading your background file!");
    // The failed picture's name is still kept as the setting.
    EXPECT_EQ(frmMain->Settings.BackgroundImage, dir_ + "gone.bmp");
}

TEST_F(OptionsTest, HelpFollowsThePageAndTheSecurityPageSetsThePassword) {
    Start();
    Settle();
    std::vector<Integer> help;
    // The help handler is swapped for one that records each context. It is put back before the
    // checks, so a failed expectation cannot leave it in place.
    const auto savedHelp = TApplication::HelpHandler;
    TApplication::HelpHandler = [&](const std::string&, Integer Context) {
        help.push_back(Context);
        return true;
    };
    Options(
        [&](TdlgOptions* o) {
            for (Integer page : {opView, opThumbnails, opFileFunctions}) {
                o->pcoptions->SetActivePage(o->Page(page));
                // The same button asks for help on whichever page is active, so the contexts come
                // out in page order.
                Click(o->BitBtn2);
            }
            EXPECT_EQ(o->lblFalseExt->GetCaption(),
                      "*.LMR, *.NDE, *.OCN, *.PICT, *.PX, *.QTE, *.QLVX, *.LM, *.QLX, *.X, *.QVX, *.XXX");
            EXPECT_FALSE(o->chkUsePassword->GetChecked());
            EXPECT_FALSE(o->ChangePWbtn->GetEnabled());
            // Ticking the password box enables the change button and disables Cancel.
            Click(o->chkUsePassword);
            EXPECT_TRUE(o->ChangePWbtn->GetEnabled());
            // Once the password is touched the dialog can only end with OK.
            EXPECT_FALSE(o->btncancel->GetEnabled());
            // The new-password form is answered by typing the same text twice and pressing its OK.
            dialogs_.AnswerForm(mrCancel, [](TCustomForm* Form) {
                auto* dialog = dynamic_cast<TdlgNewPassword*>(Form);
                ASSERT_NE(dialog, nullptr);
                uitest::TypeText(dialog->pwedit1, "secret");
                uitest::TypeText(dialog->pwEdit2, "secret");
                dialog->OKbtn->Click();
            });
            Click(o->ChangePWbtn);
            // The setting stores calcaccesspw of the password, not the text itself.
            EXPECT_EQ(frmMain->Settings.TwainHandle, calcaccesspw("secret"));
            bool falseExtensions = true;
            // Opened from the options, the renamer reports its false-extension switch, which is
            // expected off.
            dialogs_.AnswerForm(mrCancel, [&](TCustomForm* Form) {
                auto* renamer = dynamic_cast<TdlgAutoRename_LM*>(Form);
                ASSERT_NE(renamer, nullptr);
                falseExtensions = renamer->FalseExtensionsOn;
            });
            Click(o->btnfilerenamer);
            EXPECT_FALSE(falseExtensions);
            Click(o->btnOK);
        },
        mrCancel);
    TApplication::HelpHandler = savedHelp;
    EXPECT_EQ(help, (std::vector<Integer>{106, 123, 40}));
    // The stored value is the same number written as text.
    EXPECT_EQ(Stored(MainSettingsKey, "TwainHandle"), IntToStr(calcaccesspw("secret")));
}

}  // namespace

// The settings with nothing to act on here are greyed alike, under their own captions, and the
// mouse resting on one shows why in its hint; the boxes beside them stay live, and a greyed box
// still carries its stored setting through OK.
TEST_F(OptionsTest, TheInertOptionsAreGreyedWithTheirReason) {
    // Both inert boxes are stored away from their defaults, so OK can show that it carries the
    // stored values through.
    Store(MainSettingsKey, {{"ShowSystemFiles", "True"}, {"AlwaysSaveDefaultBookmarkFile", "False"}});
    Start();
    Settle();
    // The hint pauses are set short for the hovers below, and the saved values are restored after
    // the dialog.
    const Integer pause = Application->GetHintPause(), hidePause = Application->GetHintHidePause();
    Application->SetHintPause(1);
    Application->SetHintHidePause(0);
    Options(
        [&](TdlgOptions* o) {
            const struct {
                TCheckBox* Box;
                Integer Page;
                const char* Caption;
                const char* Reason;  // a part of the hint
            } inert[] = {
                {o->chkShowSystemFiles, opFileDisplay, "Show System Files", "no System attribute"},
                {o->chkAlwaysSaveDefaultBookmarkFile, opSave, "Always save the default Bookmark file",
                 "always saved, as it changes"},
                {o->chkUseWindowsMoveCopy, opOther, "Use the system's own copying for moving/copying of files",
                 "moved and copied one way"},
                {o->chkLaunch16bitNames, opOther, "Use short (8.3) filenames when launching", "no short (8.3) names"},
                {o->chkDoubleCheck_CDROM, opOther, "Double check CD/DVD drive errors", "reports an error once"},
            };
            for (const auto& i : inert) {
                SCOPED_TRACE(i.Caption);
                EXPECT_EQ(i.Box->GetCaption(), i.Caption);
                EXPECT_FALSE(i.Box->GetEnabled());
                EXPECT_NE(i.Box->GetHint().find(i.Reason), std::string::npos) << i.Box->GetHint();
                // The box's page is made active so the box is on screen before the mouse moves
                // over it.
                o->pcoptions->SetActivePage(o->Page(i.Page));
                // Two moves inside the box let the application see the mouse resting over it.
                uitest::MouseMove(i.Box, 2, 2);
                uitest::MouseMove(i.Box, 4, 4);
                // The hint is shown only after its pause, so the check waits up to 5000 ms for it.
                EXPECT_TRUE(uitest::WaitUntil([&] { return Application->GetVisibleHint() == i.Box->GetHint(); }, 5000))
                    << "the hint shown is \"" << Application->GetVisibleHint() << "\"";
            }
            // The greyed boxes still show their stored values.
            EXPECT_TRUE(o->chkShowSystemFiles->GetChecked());
            EXPECT_FALSE(o->chkAlwaysSaveDefaultBookmarkFile->GetChecked());
            // The boxes beside the inert ones stay enabled.
            for (TCheckBox* live : {o->chkShowHiddenFiles, o->chkConfirmBookmarkSaves, o->chkcancancel}) {
                SCOPED_TRACE(live->GetName());
                EXPECT_TRUE(live->GetEnabled());
            }
        },
        mrOk);
    Application->SetHintPause(pause);
    Application->SetHintHidePause(hidePause);
    EXPECT_TRUE(frmMain->Settings.ShowSystemFiles);
    EXPECT_FALSE(frmMain->Settings.AlwaysSaveDefaultBookmarkFile);
}

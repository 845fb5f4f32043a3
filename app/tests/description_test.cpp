/*
 * Tests how description changes are scoped and how file facts become text, then drives the
 * description window over a folder of three bitmaps. DescriptionWindowTest's SetUp writes the
 * pictures, lists the folder, gives each file the description "old <name>" and selects all three
 * with a.bmp current. Select moves the focused row with Key, which maps a full name to the grid's
 * KeyID, and then marks the other rows. Each test queues answers on dialogs_ before the action
 * that may ask, and afterwards reads the requests that were recorded.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <functional>

#include "app/description_rules.h"
#include "app/tests/program_test.h"
#include "catalogue/descriptions.h"
#include "catalogue/file_record_comp.h"
#include "catalogue/temp_db.h"
#include "components/toolbar.h"
#include "components/toolbar_button.h"
#include "dbgrid/db_grid.h"
#include "dialogs/file_info.h"
#include "framework/actions.h"
#include "framework/clipboard.h"
#include "framework/date_time.h"
#include "framework/edit_controls.h"
#include "framework/formatting.h"
#include "framework/forms.h"
#include "framework/graphics.h"
#include "framework/menus.h"
#include "framework/std_controls.h"
#include "framework/testing/tool_run.h"
#include "framework/variant.h"
#include "imaging/formats/imago_io.h"

TEST(DescriptionRules, TheScopeFollowsTheSelectionAndTheChoosersAnswer) {
    // Each row gives the inputs to DescriptionChangeScope and the expected scope; Answer also says
    // whether the chooser may be called at all.
    struct Case {
        bool Clear;
        bool DisplayedOnly;
        bool FullScreen;
        Integer Selected;
        Integer Answer;  // the chooser's, mrNone when it must not be asked
        TDescriptionScope Scope;
    };
    // Worked rows: with no clearing, 3 selected gives dsSelection without asking, and full screen
    // or displayed-only narrows it to dsCurrent. Clearing with 3 selected asks the chooser: mrAll
    // gives dsSelection, mrOk gives dsCurrent and mrCancel gives dsNone. Clearing with 1 selected
    // gives dsCurrent without asking, and 0 selected gives dsNone either way.
    const Case cases[] = {
        {false, false, false, 0, mrNone, dsNone},        {false, false, false, 1, mrNone, dsCurrent},
        {false, false, false, 3, mrNone, dsSelection},   {false, true, false, 3, mrNone, dsCurrent},
        {false, false, true, 3, mrNone, dsCurrent},      {true, false, false, 1, mrNone, dsCurrent},
        {true, false, true, 3, mrNone, dsCurrent},       {true, false, false, 3, mrAll, dsSelection},
        {true, false, false, 3, mrCancel, dsNone},       {true, false, false, 3, mrOk, dsCurrent},
        {true, false, false, 0, mrNone, dsNone},
    };
    for (const Case& c : cases) {
        bool asked = false;
        // The lambda records whether it was called, so a row with mrNone fails if the chooser is
        // asked, and a row with an answer fails if it is not.
        const TDescriptionScope scope = DescriptionChangeScope(c.Clear, c.DisplayedOnly, c.FullScreen, c.Selected, [&] {
            asked = true;
            return c.Answer;
        });
        // The rows carry no label, so the streamed flags and count identify the failing row.
        EXPECT_EQ(scope, c.Scope) << c.Clear << c.DisplayedOnly << c.FullScreen << c.Selected;
        EXPECT_EQ(asked, c.Answer != mrNone) << c.Clear << c.DisplayedOnly << c.FullScreen << c.Selected;
    }
}

TEST(DescriptionRules, TheInformationTextHasALinePerKnownFact) {
    TFileInfoFacts image;
    // The expected size line is built with the same FileSizeToStr call, so this checks the label
    // and position rather than the size formatting.
    image.Size = 2'500'000;
    image.Date = EncodeDate(2024, 3, 9) + EncodeTime(14, 5, 0, 0);
    image.Folder = "/home/me/Pictures/";
    image.WindowsType = "JPEG image";
    image.Kind = lmImage;
    image.ImageType = "JPEG Image";
    image.Width = 640;
    image.Height = 480;
    image.Colours = "16 Million";
    image.BitsPerPixel = 24;
    const std::vector<std::string> lines = FileInfoLines(image);
    // The order is fixed: size, date, folder, system type, Lumora type, image type, dimensions,
    // and then colours with the bits per pixel in parentheses.
    const std::vector<std::string> expected = {
        "File Size:  " + FileSizeToStr(2'500'000, 3),
        "File Date:  " + DateTimeToStr(image.Date),
        "Folder:  /home/me/Pictures/",
        "File Type:  JPEG image",
        "Lumora File Type:  " + LMFileTypeToStr(lmImage),
        "Image Type:  JPEG Image",
        "Dimensions:  640 (w) x 480 (h)",
        "# of Colors:  16 Million (24 bits/pixel)",
    };
    EXPECT_EQ(lines, expected);

    // Unknown facts leave their lines out; text counts its lines and characters; sound without a
    // picture has no dimensions.
    TFileInfoFacts text;
    text.Kind = lmText;
    text.Lines = 2;
    // Zero characters still gets its line, so for text a count of 0 is a known fact.
    text.Characters = 0;
    EXPECT_EQ(FileInfoLines(text), (std::vector<std::string>{"Lumora File Type:  " + LMFileTypeToStr(lmText),
                                                              "Lines:  2", "Characters:  0"}));
    TFileInfoFacts sound;
    sound.Kind = lmSound;
    sound.Length = "0:03:15";
    EXPECT_EQ(FileInfoLines(sound), (std::vector<std::string>{"Lumora File Type:  " + LMFileTypeToStr(lmSound),
                                                               "Length:  0:03:15"}));
    // Changing the same facts to video with media sizes gives a dimensions line right after the
    // type line.
    sound.Kind = lmVideo;
    sound.MediaWidth = 320;
    sound.MediaHeight = 240;
    EXPECT_EQ(FileInfoLines(sound)[1], "Dimensions:  320 (w) x 240 (h)");
    // Default facts produce no lines at all, not even the Lumora type line.
    EXPECT_TRUE(FileInfoLines(TFileInfoFacts{}).empty());
}

namespace {

// The program over a folder of three pictures, each with a description.
class DescriptionWindowTest : public ProgramTest {
protected:
    // The bitmaps must exist before the folder is listed, and ImageFormat is stored before
    // StartListing so the listing is made with it.
    void SetUp() override {
        ProgramTest::SetUp();
        folder_ = dir_ + "Photos/";
        ASSERT_TRUE(ForceDirectories(folder_));
        for (const char* name : {"a.bmp", "b.bmp", "c.bmp"}) WriteBitmap(folder_ + name, 20, 10);
        RunOnce();
        Store(MainSettingsKey, {{"ImageFormat", "*.bmp;#3#3#0#"}});
        StartListing(folder_);
        for (const char* name : {"a.bmp", "b.bmp", "c.bmp"})
            ASSERT_TRUE(dmTempDB->SetDescriptionText(folder_ + name, std::string("old ") + name));
        Select({"a.bmp", "b.bmp", "c.bmp"});
    }
    // Writes a blank 24-bit picture of W by H through TImagoIO, which is not attached to any form.
    static void WriteBitmap(const std::string& Name, Integer W, Integer H) {
        TBitmap bitmap;
        bitmap.SetPixelFormat(pf24bit);
        bitmap.SetSize(W, H);
        TImagoIO io(nullptr);
        io.SetAttachedBitmap(&bitmap);
        io.SaveToFile(Name);
    }
    // PrepareAllList returns the row count, and the loop scans every row; an unknown name yields
    // -1.
    static Integer Key(const std::string& FullName) {
        for (Integer i = 0, n = frmMain->GridControl->PrepareAllList(); i < n; ++i) {
            TFileRecord rec;
            frmMain->GridControl->GetListFileRecord(i, rec);
            if (rec.FullName == FullName) return rec.KeyID;
        }
        return -1;
    }
    // Makes the first file current and selects the others with it.
    void Select(const std::vector<std::string>& Names) {
        // The focused row moves first, then SetCurrentFile must succeed, which leaves Names[0] as
        // the file whose description the memo shows.
        frmMain->GridControl->GotoKeyIDOrFail(Key(folder_ + Names[0]));
        ASSERT_TRUE(frmMain->SetCurrentFile(""));
        for (size_t i = 1; i < Names.size(); ++i) {
            // The other rows are found by KeyID; the selected count must equal Names.size(), so a
            // repeated name fails the final assertion.
            TgxTreeListNode* node = frmMain->FileGrid->FindNodeByKeyValue(Variant(Key(folder_ + Names[i])));
            ASSERT_NE(node, nullptr) << Names[i];
            node->SetSelected(true);
        }
        ASSERT_EQ(frmMain->GridControl->PrepareSelectedList(), Integer(Names.size()));
    }
    // Both helpers trim, so comparisons ignore surrounding whitespace.
    std::string Description(const char* Name) { return Trim(dmTempDB->GetDescriptionText(folder_ + Name)); }
    std::string Memo() { return Trim(frmMain->memDescription->GetText()); }

    std::string folder_;
};

}  // namespace

TEST_F(DescriptionWindowTest, ClearOnThreeFilesDeletesThreeWithAllAndNoneWithCancel) {
    EXPECT_EQ(Memo(), "old a.bmp");
    EXPECT_TRUE(frmMain->tbrDescription->GetControlCount() > 0);
    // The answer goes to the TdlgConfirmChangeFiles form, which is the chooser asked when clearing
    // with several files selected.
    dialogs_.AnswerForm(mrCancel);
    frmMain->btnClearDescription->Click();
    ASSERT_EQ(dialogs_.Requests().size(), 1u);
    EXPECT_EQ(dialogs_.Requests()[0].DialogClass, "TdlgConfirmChangeFiles");
    // Cancel keeps the memo too, so leaving the file stores nothing either.
    EXPECT_EQ(Memo(), "old a.bmp");
    EXPECT_FALSE(frmMain->DescriptionChanged);
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp"}) EXPECT_EQ(Description(name), std::string("old ") + name);

    dialogs_.AnswerForm(mrAll);
    frmMain->btnClearDescription->Click();
    EXPECT_EQ(Memo(), "");
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp"}) EXPECT_EQ(Description(name), "") << name;
    // No queued answer is left, so the second click asked the chooser too.
    EXPECT_EQ(dialogs_.Pending(), 0u);
}

// Closing the program keeps a description typed for the shown file, changed file or not, and
// the next start shows it.
TEST_F(DescriptionWindowTest, ADescriptionTypedForTheShownFileIsKeptWhenTheProgramCloses) {
    Select({"b.bmp"});
    // The file itself is unchanged, so storing on close must not depend on that flag.
    ASSERT_FALSE(frmMain->CurrentFile.FileHasChanged);
    frmMain->memDescription->SetText("typed before closing");
    Close();
    ASSERT_TRUE(quit_);
    const std::string stored = ReadFile(frmMain->DescriptionsFile);
    // A stored entry is the full name, "=>", the quoted text and "<".
    EXPECT_NE(stored.find(folder_ + "b.bmp=>\"typed before closing\"<"), std::string::npos) << stored;
    Restart();
    Settle();
    EXPECT_EQ(Description("b.bmp"), "typed before closing");
}

// A description that cannot be stored is told once, naming the file and the cause, whether it
// was typed, cleared or left behind; the description window keeps what the file holds.
TEST_F(DescriptionWindowTest, AFailedSaveIsToldOnceWithItsFileAndCause) {
    Select({"a.bmp"});
    const std::string store = frmMain->DescriptionsFile;
    // A read-only store makes every save attempt below fail; write permission is restored at the
    // end so the final read works.
    ASSERT_EQ(chmod(store.c_str(), 0444), 0);
    const std::string failed = "An error was encountered whilst trying to save your description in the file, " + store +
                               "!  The file is read-only.";
    // Each attempt starts from an empty record and queues one OK, so "exactly one request" proves
    // the failure was reported only once.
    auto attempt = [&](const std::function<void()>& Change) {
        dialogs_.Clear();
        dialogs_.Answer(mrOk);
        Change();
        ASSERT_EQ(dialogs_.Requests().size(), 1u);
        EXPECT_EQ(dialogs_.Requests()[0].Text, failed);
        EXPECT_EQ(dialogs_.Requests()[0].DlgType, mtWarning);
    };
    // The three ways of storing are: typed then stored, cleared then stored, and left behind by
    // loading another file.
    attempt([] {
        frmMain->memDescription->SetText("typed");
        frmMain->pukChangeCurrentDescription->Click();
    });
    attempt([] {
        frmMain->memDescription->SetText("");
        frmMain->pukChangeCurrentDescription->Click();
    });
    attempt([this] {
        frmMain->memDescription->SetText("left behind");
        ASSERT_TRUE(frmMain->LoadFile(folder_ + "b.bmp", lhDirect));
    });
    chmod(store.c_str(), 0600);
    // The failed saves left the stored description unchanged.
    EXPECT_EQ(Description("a.bmp"), "old a.bmp");
}

// A description typed for a file that another program renamed meanwhile is not kept under the
// name nothing has any more, whichever way it is stored: the user is told which file and why,
// and the other files of the selection still get theirs.
TEST_F(DescriptionWindowTest, ADescriptionForAFileRenamedMeanwhileIsRefusedNamingTheFile) {
    const std::string gone = folder_ + "b.bmp", renamed = folder_ + "b renamed.bmp";
    const std::string refused = "Your description was not stored: the file, " + gone +
                                ", is not there.  No such file or directory.  Another program may have renamed, "
                                "moved or deleted it.";
    struct Case {
        const char* What;
        std::vector<std::string> Selected;
        std::function<void()> Store;
    };
    // The three ways of storing are: loading another file, storing for the displayed file only,
    // and storing for the whole selection.
    const Case cases[] = {
        {"left behind", {"b.bmp"}, [this] { ASSERT_TRUE(frmMain->LoadFile(folder_ + "c.bmp", lhDirect)); }},
        {"for the displayed file", {"b.bmp"}, [] { frmMain->pukChangeCurrentDescription->Click(); }},
        {"for the selection", {"a.bmp", "b.bmp", "c.bmp"}, [] { frmMain->btnChangeDescription->Click(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Select(c.Selected);
        frmMain->memDescription->SetText(std::string("typed ") + c.What);
        // The rename happens after the text is typed and before it is stored, so the program still
        // holds the old name.
        ASSERT_EQ(rename(gone.c_str(), renamed.c_str()), 0);
        dialogs_.Clear();
        dialogs_.Answer(mrOk);
        c.Store();
        ASSERT_EQ(dialogs_.Requests().size(), 1u);
        EXPECT_EQ(dialogs_.Requests()[0].Text, refused);
        EXPECT_EQ(dialogs_.Requests()[0].DlgType, mtWarning);
        // ReadStoredDescription returns the raw value with its >"..."< delimiters; b's entry is
        // unchanged, and the new name has no entry (an empty string).
        EXPECT_EQ(ReadStoredDescription(gone), ">\"old b.bmp\"<");
        EXPECT_EQ(ReadStoredDescription(renamed), "");
        // Only the selection case stores to a and c, which still get the text despite b's refusal.
        if (c.Selected.size() > 1) {
            EXPECT_EQ(Description("a.bmp"), std::string("typed ") + c.What);
            EXPECT_EQ(Description("c.bmp"), std::string("typed ") + c.What);
        }
        // Restoring the name lets the next case start with b.bmp present.
        ASSERT_EQ(rename(renamed.c_str(), gone.c_str()), 0);
    }
}

TEST_F(DescriptionWindowTest, SetAllWritesTheSelectionOrOnlyTheDisplayedFile) {
    frmMain->memDescription->SetText("sunset, \"west\" beach\nsecond line");
    EXPECT_TRUE(frmMain->DescriptionChanged);
    // This stores only for the displayed file, a.bmp, and leaves b and c with their old text.
    frmMain->pukChangeCurrentDescription->Click();
    EXPECT_FALSE(frmMain->DescriptionChanged);
    EXPECT_EQ(Description("a.bmp"), "sunset, \"west\" beach\r\nsecond line");
    EXPECT_EQ(Description("b.bmp"), "old b.bmp");
    EXPECT_EQ(Description("c.bmp"), "old c.bmp");

    frmMain->memDescription->SetText("all three");
    frmMain->btnChangeDescription->Click();
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp"}) EXPECT_EQ(Description(name), "all three") << name;
    // The append item is never offered.
    frmMain->PopDescChangePopup(frmMain->PopDescChange);
    EXPECT_FALSE(frmMain->pukAppendDescription->GetVisible());
    EXPECT_TRUE(dialogs_.Requests().empty());

    // A description typed and left behind is stored for the file it was typed for, whether the
    // next file is loaded at once or the focused row moves first.
    Select({"b.bmp"});
    frmMain->memDescription->SetText("typed for b");
    // Loading c directly stores b's typed text, and the memo then shows c's description.
    ASSERT_TRUE(frmMain->LoadFile(folder_ + "c.bmp", lhDirect));
    EXPECT_EQ(Description("b.bmp"), "typed for b");
    EXPECT_EQ(Memo(), "all three");
    frmMain->memDescription->SetText("typed for c");
    // This is the other path: the focused row moves first and DoLoadFile follows.
    frmMain->GridControl->GotoKeyIDOrFail(Key(folder_ + "a.bmp"));
    frmMain->DoLoadFile();
    EXPECT_EQ(Description("c.bmp"), "typed for c");
    EXPECT_EQ(Description("a.bmp"), "all three");
    EXPECT_EQ(Memo(), "all three");
}

// What the box holds is the description exactly: copied out of it, nothing follows its last line.
TEST_F(DescriptionWindowTest, TheBoxHoldsAndCopiesTheDescriptionExactly) {
    // A bare \n in the store shows as \r\n in the box, and copying adds no line end after the last
    // line.
    ASSERT_TRUE(dmTempDB->SetDescriptionText(folder_ + "b.bmp", "first line\nsecond line"));
    Select({"b.bmp"});
    EXPECT_EQ(frmMain->memDescription->GetText(), "first line\r\nsecond line");
    frmMain->memDescription->SelectAll();
    frmMain->memDescription->CopyToClipboard();
    EXPECT_EQ(Clipboard()->GetAsText(), "first line\r\nsecond line");
    EXPECT_FALSE(frmMain->DescriptionChanged);
}

// A description typed in the box is stored by the kept lists' timer while the user stays in it
// (another file and the close store it too, above).
TEST_F(DescriptionWindowTest, ATypedDescriptionIsStoredWhileTheUserStaysInTheBox) {
    Select({"b.bmp"});
    frmMain->SetToolbarVisibility(frmMain->tbrDescription, true);
    frmMain->memDescription->SetFocus();
    ASSERT_EQ(GetFocus(), frmMain->memDescription);
    frmMain->memDescription->SetText("typed, then stayed in");
    // Before any save runs, the file still holds the old text.
    EXPECT_EQ(ReadStoredDescription(folder_ + "b.bmp"), ">\"old b.bmp\"<");
    // The edit must arm KeptListTimer with an interval of at most 1000 ms.
    ASSERT_TRUE(frmMain->KeptListTimer->GetEnabled()) << "the change armed no save";
    EXPECT_LE(frmMain->KeptListTimer->GetInterval(), 1000u);
    // Calling the timer's work directly avoids waiting; focus must stay in the box afterwards.
    frmMain->SaveChangedKeptLists();
    EXPECT_EQ(GetFocus(), frmMain->memDescription);
    EXPECT_EQ(Description("b.bmp"), "typed, then stayed in");
    EXPECT_FALSE(frmMain->DescriptionChanged);
    EXPECT_TRUE(dialogs_.Requests().empty());
}

// With the keyboard in any tool window (the Description window's box among them), each command
// that makes another file current loads the file the file list's highlight moves to: its name
// and its description show, and what was typed in the box is stored for the file left.
TEST_F(DescriptionWindowTest, EachFileCommandLoadsItsFileWhileAToolWindowHasTheKeyboard) {
    // Counts the tool windows that hold a focusable control; the last check requires at least two.
    int walked = 0;
    for (const TToolbarRecord& row : frmMain->ToolbarTable) {
        if (row.Kind != trkToolWindow || !row.Control) continue;
        frmMain->SetToolbarVisibility(row.Control, true);
        if (!row.Control->GetVisible()) continue;
        TWinControl* control = nullptr;
        // Depth-first search that keeps the first child with TabStop and CanFocus; the loop
        // condition stops the scan once one is found.
        std::function<void(TWinControl*)> find = [&](TWinControl* Parent) {
            for (int i = 0; i < Parent->GetControlCount() && !control; ++i)
                if (auto* c = dynamic_cast<TWinControl*>(Parent->GetControl(i))) {
                    if (c->GetTabStop() && c->CanFocus()) control = c;
                    find(c);
                }
        };
        find(row.Control);
        // A tool window without such a control is hidden again and skipped.
        if (!control) {
            frmMain->SetToolbarVisibility(row.Control, false);
            continue;
        }
        ++walked;
        Select({"b.bmp"});
        using B = TfrmMain::TFileButton;
        // Each window starts from b.bmp, and each button moves on from wherever the previous
        // button left the highlight.
        for (B button : {B::fbFirst, B::fbNext, B::fbLast, B::fbPrevious, B::fbRandom}) {
            SCOPED_TRACE(row.Name + ": " + control->GetName() + ", button " + std::to_string(int(button)));
            control->SetFocus();
            ASSERT_EQ(GetFocus(), control);
            const std::string left = frmMain->CurrentFile.FullName;
            const std::string typed = "typed in " + row.Name + " before " + std::to_string(int(button));
            // Only the description box is typed into; other controls just hold the keyboard.
            const bool typing = control == frmMain->memDescription;
            if (typing) frmMain->memDescription->SetText(typed);
            frmMain->FileButtonClick(button);
            Settle();
            TFileRecord highlighted;
            ASSERT_NE(frmMain->GridControl->GetFocusedNode(), nullptr);
            frmMain->GridControl->NodeToFileRecord(frmMain->GridControl->GetFocusedNode(), highlighted);
            // The current file, the label and the memo must all follow the focused row.
            EXPECT_EQ(frmMain->CurrentFile.FullName, highlighted.FullName);
            // The caption starts with two spaces, the full name and two more spaces.
            EXPECT_EQ(frmMain->lblfile->GetCaption().rfind("  " + highlighted.FullName + "  ", 0), 0u)
                << frmMain->lblfile->GetCaption();
            EXPECT_EQ(Memo(), Trim(dmTempDB->GetDescriptionText(highlighted.FullName)));
            if (typing) {
                // The text typed in the box is stored for the file that was left.
                EXPECT_EQ(Trim(dmTempDB->GetDescriptionText(left)), typed);
            }
            EXPECT_TRUE(dialogs_.Requests().empty());
        }
        frmMain->SetToolbarVisibility(row.Control, false);
    }
    EXPECT_GE(walked, 2) << "too few tool windows hold a control that takes the keyboard";
}

TEST_F(DescriptionWindowTest, FileInformationShowsTheFactsOfTheFileOrOfTheSelection) {
    Select({"a.bmp"});
    ASSERT_TRUE(frmMain->LoadFile(folder_ + "a.bmp", lhDirect));
    std::vector<std::string> lines;
    std::string name, description, selection;
    // The callback reads the dialog while it is shown, and the queued mrCancel then closes it.
    dialogs_.AnswerForm(mrCancel, [&](TCustomForm* Form) {
        auto* info = static_cast<TdlgFileInfo*>(Form);
        for (Integer i = 0; i < info->memfileinfo->GetLines()->GetCount(); ++i)
            lines.push_back(info->memfileinfo->GetLines()->Get(i));
        name = info->lblfile->GetCaption();
        description = Trim(info->txtDescription->GetText());
        EXPECT_FALSE(info->chkdescrchanged->GetChecked());
    });
    frmMain->actFileInfo->Execute();
    ASSERT_EQ(dialogs_.Requests().size(), 1u);
    EXPECT_EQ(dialogs_.Requests()[0].Caption, "File Information");
    EXPECT_EQ(name, "a.bmp");
    EXPECT_EQ(description, "old a.bmp");
    // The date line is checked only by its prefix, because the file's date depends on when the
    // test ran.
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], "File Size:  " + FileSizeToStr(FileSize(folder_ + "a.bmp"), 3));
    EXPECT_EQ(lines[1].rfind("File Date:  ", 0), 0u);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Folder:  " + folder_), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Lumora File Type:  " + LMFileTypeToStr(lmImage)), lines.end());
    // The picture's size as ImageMagick reads it.
    const std::string size = testtools::RunTool("identify -format '%w (w) x %h (h)' '" + folder_ + "a.bmp' 2>/dev/null").Output;
    if (!size.empty()) {
        EXPECT_NE(std::find(lines.begin(), lines.end(), "Dimensions:  " + size), lines.end());
    }

    // Several files selected: the dialog works on the selection.
    Select({"a.bmp", "b.bmp"});
    // Starting from "?" separates "callback never ran" from the empty Name that the dialog gives
    // for a selection.
    std::string shown = "?";
    dialogs_.AnswerForm(mrCancel, [&](TCustomForm* Form) {
        TFileRecord rec;
        static_cast<TdlgFileInfo*>(Form)->ShowFileRecord->GetRecord(rec);
        shown = rec.Name;
    });
    frmMain->actFileInfo->Execute();
    EXPECT_EQ(shown, "");
}

// Where the keys and clicks of the real window go, on a virtual display under openbox: every
// single-key command and the keys that edit text, typed into each tool window docked and floating,
// stay there; a click in a view gives it the keyboard and the commands on the current file or
// folder act on that view; a double click in the text view selects a word. Skipped when the tools
// are missing.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/key_rules.h"
#include "app/new_window.h"
#include "app/tests/program_x11.h"
#include "catalogue/file_list.h"
#include "catalogue/lm_types.h"
#include "catalogue/thumb_grid.h"
#include "components/mm_display.h"
#include "components/shell_tree.h"
#include "components/show_html.h"
#include "components/tests/x11_check.h"
#include "components/tool_window.h"
#include "components/toolbar.h"
#include "dbgrid/db_grid.h"
#include "framework/clipboard.h"
#include "framework/comctrls.h"
#include "framework/dialog_service.h"
#include "framework/edit_controls.h"
#include "framework/file_utils.h"
#include "framework/graphics.h"
#include "framework/rich_edit.h"
#include "framework/std_controls.h"
#include "framework/sysutils.h"
#include "framework/testing/fake_media.h"
#include "framework/testing/skips.h"
#include "framework/timer.h"
#include "framework/tree_view.h"
#include "framework/window_backend.h"
#include "imaging/controls/imago_mview.h"
#include "imaging/img_view.h"

namespace {

const char* const kToolKeysChild = "LUMORA_KEYS_TOOL_WINDOWS_X11_CHILD";
const char* const kViewsChild = "LUMORA_KEYS_VIEWS_X11_CHILD";
const char* const kEveryViewChild = "LUMORA_KEYS_EVERY_VIEW_X11_CHILD";

using programx11::Decimal;
using programx11::KeyboardWindow;

using programx11::XKeyName;

// The program on the virtual display showing a folder of small pictures.
class KeysX11 : public ProgramX11 {
protected:
    // The loop until Condition holds, for a load or a command that waits for a free turn on a
    // busy machine (a minute at most).
    static bool RunLongUntil(const std::function<bool()>& Condition) { return RunUntil(Condition, 60000); }
    // The files of the folder with their sizes, as the disk has them.
    static std::vector<std::string> OnDisk(const std::string& Folder) {
        std::vector<std::string> names;
        TSearchRec sr;
        if (FindFirst(Folder + "*", faAnyFile, sr) == 0) {
            do {
                if (sr.Name != "." && sr.Name != "..") names.push_back(sr.Name + " " + std::to_string(sr.Size));
            } while (FindNext(sr) == 0);
        }
        FindClose(sr);
        std::sort(names.begin(), names.end());
        return names;
    }
    // The caption of the dialog Act opens (with the real dialogs), cancelled once it shows.
    static std::string CaptionOfDialogFrom(const std::function<void()>& Act) {
        std::string caption;
        programx11::TUserScript user({{"a dialog opens",
                                       [&] {
                                           TCustomForm* form = lumora_detail::ModalForm();
                                           if (!form) return false;
                                           caption = form->GetCaption();
                                           return programx11::Viewable(form);
                                       },
                                       [] { programx11::AnswerOpenDialogs(mrCancel); }}});
        Act();
        EXPECT_TRUE(RunLongUntil([&] { return user.Done() && Application->ModalLevel() == 0; })) << user.Waiting();
        return caption;
    }
    // Starts the program with Settings, listing Folder in the folders mode with its row in view;
    // the slideshow's timer is the test's (a show stays on its files).
    void StartInFolder(const std::string& Folder, const std::vector<std::pair<std::string, std::string>>& Settings) {
        RunOnce();
        Store(MainSettingsKey, Settings);
        StartListing(ExcludeTrailingPathDelimiter(Folder));
        ASSERT_NE(frmMain->DirTree->GetSelected(), nullptr);
        frmMain->DirTree->GetSelected()->MakeVisible();
        frmMain->slideshowtimer->SetEnabled(false);
        frmMain->slideshowtimer->OnTimer = nullptr;
        Settle();
    }
    // Starts the program with Settings as a user's "open with" does, Path named on its command
    // line, and waits for its window to have the keyboard as the window manager gives it to a new
    // window; the slideshow's timer is the test's.
    void StartNaming(const std::string& Path, const std::vector<std::pair<std::string, std::string>>& Settings) {
        RunOnce();
        Store(MainSettingsKey, Settings);
        Start({Path});
        Settle();
        frmMain->slideshowtimer->SetEnabled(false);
        frmMain->slideshowtimer->OnTimer = nullptr;
        ASSERT_TRUE(RunLongUntil([] { return programx11::HasKeyboard(frmMain); }))
            << "the window never had the keyboard: " << programx11::KeyboardWindow();
        Settle();
    }
    // A click on the folder's own row in the folder tree, wherever the tree shows it when the
    // pointer gets there: the tree takes the keyboard, and the folder is listed again.
    static void ClickTreeFolder() {
        TShellTree* tree = frmMain->DirTree;
        ASSERT_TRUE(x11check::PointAt(x11check::TopLevelId(tree), [&] {
            const TRect node = tree->GetSelected()->DisplayRect(true);
            return tree->ClientToScreen({(node.Left + node.Right) / 2, (node.Top + node.Bottom) / 2});
        }));
        x11check::XDoTool("click 1");
        EXPECT_TRUE(RunUntil([&] { return GetFocus() == tree; }))
            << "the folder tree did not take the keyboard: " << (GetFocus() ? GetFocus()->GetName() : "nothing");
        Settle();
    }
};
class ToolWindowCommandKeysX11 : public KeysX11 {};
class ViewClicksX11 : public KeysX11 {};
class EveryViewClickX11 : public KeysX11 {
protected:
    TFakeMediaScope media_;
};

}  // namespace

TEST(ToolWindowCommandKeysOnX11, EveryCommandKeyAndEditingKeyTypedIntoAToolWindowStaysThereDockedOrFloating) {
    if (!programx11::HaveTools() || !x11check::HaveTool("xwininfo")) GTEST_SKIP() << "xvfb-run or xdotool is missing";
    x11check::RunChildOnDisplay("ToolWindowCommandKeysX11", kToolKeysChild, true);
}

// Runs on the virtual display under openbox only.
TEST_F(ToolWindowCommandKeysX11, ChildOnTheDisplay) {
    if (!std::getenv(kToolKeysChild)) LUMORA_CHILD_CASE_ONLY() << "runs inside the X11 check";
    const std::string folder = dir_ + "Pictures/";
    ASSERT_TRUE(ForceDirectories(folder));
    for (const char* name : {"a.png", "b.png", "c.png"}) programx11::WritePicture(folder + name, 60, 40);
    ShowIn(folder, "a.png");
    // A picture on the clipboard: the window's Ctrl+V would paste it into the one shown.
    {
        TBitmap picture;
        picture.SetPixelFormat(pf24bit);
        picture.SetSize(20, 20);
        Clipboard()->Assign(&picture);
    }
    // The keys: every single-key command (with Shift too where it takes it), then the keys that
    // edit text and move a selection.
    std::string keys;
    for (const TSingleKey& k : SingleKeys()) {
        const std::string name = XKeyName(k.Key);
        ASSERT_FALSE(name.empty()) << "no xdotool name for the key " << k.Key;
        keys += " " + name;
        if (k.WithShift) keys += " shift+" + name;
    }
    keys +=
        " ctrl+a ctrl+c ctrl+v ctrl+x ctrl+z Delete shift+Delete Left Right Up Down Home End Prior Next"
        " shift+Down shift+End 2 4 6 8 alt+Down ctrl+KP_Add";
    // Nothing the keys may do to the files, the picture or the window happens.
    const std::vector<std::string> files = OnDisk(folder);
    const TFileRecord shown = frmMain->CurrentFile;
    ASSERT_EQ(shown.Name, "a.png");
    const Integer zoom = frmMain->imgimage->GetZoom();
    // The forms open, the hosts of floating tool windows left out (docking one frees its host).
    auto formsOpen = [] {
        Integer n = 0;
        for (int i = 0; i < Screen->GetCustomFormCount(); ++i)
            if (!dynamic_cast<TFloatingWindowParent*>(Screen->GetCustomForm(i))) ++n;
        return n;
    };
    const Integer forms = formsOpen();
    const Integer mode = frmMain->Mode;
    frmMain->Settings.ConfirmDeleteFile = true;
    bool dialogShown = false;
    TTimer guard(nullptr);
    guard.SetInterval(300);
    guard.OnTimer = [&](TObject*) {
        if (Application->ModalLevel() == 0) return;
        dialogShown = true;
        programx11::AnswerOpenDialogs(mrCancel);
    };
    guard.SetEnabled(true);

    // Each tool window of the window's table that holds a control to type into.
    int typedInto = 0;
    for (const TToolbarRecord& row : frmMain->ToolbarTable) {
        auto* bar = dynamic_cast<TToolWindowX*>(row.Control);
        if (row.Kind != trkToolWindow || !bar) continue;
        for (bool docked : {true, false}) {
            if (docked) {
                bar->SetDockedTo(frmMain->dckRight);
            } else {
                bar->SetDockedTo(nullptr);
                bar->SetFloatingPosition({600, 380});
            }
            frmMain->SetToolbarVisibility(bar, true);
            if (!bar->GetVisible()) break;
            ASSERT_TRUE(RunUntil([&] { return programx11::Viewable(bar); })) << row.Name;
            std::vector<TWinControl*> controls;
            std::function<void(TWinControl*)> collect = [&](TWinControl* Parent) {
                for (int i = 0; i < Parent->GetControlCount(); ++i)
                    if (auto* c = dynamic_cast<TWinControl*>(Parent->GetControl(i))) {
                        if (c->GetTabStop() && c->CanFocus()) controls.push_back(c);
                        collect(c);
                    }
            };
            collect(bar);
            for (TWinControl* control : controls) {
                SCOPED_TRACE(row.Name + (docked ? " docked" : " floating") + ": " + control->GetName());
                x11check::Click(control);
                ASSERT_TRUE(RunUntil([&] { return GetFocus() == control; }))
                    << "the click left the keyboard with " << (GetFocus() ? GetFocus()->GetName() : "nothing");
                x11check::XDoTool("key --delay 40" + keys);
                HandleSentKeys();
                for (int i = 0; i < 5; ++i) uitest::IdleTurns(1);
                ++typedInto;
                EXPECT_FALSE(dialogShown);
                EXPECT_EQ(frmMain->GridControl->PrepareSelectedList(), 1);
                EXPECT_EQ(frmMain->CurrentFile.FullName, shown.FullName);
                EXPECT_FALSE(frmMain->CurrentFile.FileHasChanged);
                EXPECT_EQ(OnDisk(folder), files);
                EXPECT_FALSE(frmMain->HideAll);
                EXPECT_FALSE(frmMain->FullScreen);
                EXPECT_FALSE(frmMain->State.SlideshowActive);
                EXPECT_EQ(frmMain->Mode, mode);
                EXPECT_EQ(frmMain->imgimage->GetZoom(), zoom);
                EXPECT_EQ(frmMain->imgimage->GetViewX(), 0);
                EXPECT_EQ(frmMain->imgimage->GetViewY(), 0);
                EXPECT_EQ(formsOpen(), forms) << "a window opened";
                EXPECT_TRUE(bar->ContainsControl(GetFocus()))
                    << "the keyboard went to " << (GetFocus() ? GetFocus()->GetName() : "nothing");
                // Escape gives the keyboard back to the file list, docked as floating, and runs
                // nothing of the window (its Escape asks whether to reset the view).
                x11check::XDoTool("key Escape");
                EXPECT_TRUE(RunUntil([&] { return GetFocus() == frmMain->FileGrid; }))
                    << "the keyboard is with " << (GetFocus() ? GetFocus()->GetName() : "nothing");
                for (int i = 0; i < 5; ++i) uitest::IdleTurns(1);
                EXPECT_FALSE(dialogShown) << "Escape";
                dialogShown = false;
                if (frmMain->memDescription) {
                    frmMain->memDescription->SetText("");
                    frmMain->DescriptionChanged = false;
                }
                if (HasFailure()) break;
            }
            if (HasFailure()) break;
        }
        frmMain->SetToolbarVisibility(bar, false);
        if (HasFailure()) break;
    }
    EXPECT_GE(typedInto, 4) << "the tool windows held too few controls to type into";
    guard.SetEnabled(false);
    Close();
}

TEST(ViewClicksOnX11, AClickGivesAViewTheKeyboardTheCommandsActOnItAndADoubleClickInTextSelectsAWord) {
    if (!programx11::HaveTools() || !x11check::HaveTool("xwininfo")) GTEST_SKIP() << "xvfb-run or xdotool is missing";
    x11check::RunChildOnDisplay("ViewClicksX11", kViewsChild, true);
}

// Runs on the virtual display under openbox only.
TEST_F(ViewClicksX11, ChildOnTheDisplay) {
    if (!std::getenv(kViewsChild)) LUMORA_CHILD_CASE_ONLY() << "runs inside the X11 check";
    const std::string folder = dir_ + "Pictures/";
    ASSERT_TRUE(ForceDirectories(folder + "Album"));
    for (const char* name : {"a.png", "b.png"}) programx11::WritePicture(folder + name, 60, 40);
    {
        std::ofstream text(folder + "notes.txt");
        text << "alpha beta gamma\n";
    }
    RunOnce();
    Store(MainSettingsKey, {{"ImageFormat", "*.png;#3#3#0#"},
                            {"TextFormat", "*.txt;#3#3#0#"},
                            {"FileDisplayMode", "1"},
                            {"TipsOnStart", "False"},
                            {"GetStarted", "False"}});
    StartListing(ExcludeTrailingPathDelimiter(folder));
    ASSERT_TRUE(frmMain->ThumbGrid->GetVisible());
    frmMain->Settings.WarningVisible[2] = false;
    TShellTree* tree = frmMain->DirTree;
    ASSERT_NE(tree->GetSelected(), nullptr);
    tree->GetSelected()->MakeVisible();
    Settle();

    // The real dialogs; the one File > Rename opens is named and cancelled.
    TDialogService* scripted = SetDialogService(nullptr);
    TTimer guard(nullptr);
    programx11::AnswerForgottenDialogs(guard, 20000, mrCancel);
    auto renameOpens = [] { return CaptionOfDialogFrom([] { ChooseFromMenuBar("File", {"Rename.."}); }); };
    // (The click lists the folder again: the thumbnails are laid out anew before the next click.)
    auto clickTree = [] { ClickTreeFolder(); };
    // The folder tree, then a thumbnail: the thumbnail's file is renamed; also when the keyboard
    // was in the floating Quick Move window between them, and the click on the thumbnail brings
    // the window back to the front.
    TToolWindowX* quickMove = frmMain->tbrquickmove;
    quickMove->SetDockedTo(nullptr);
    quickMove->SetFloatingPosition({640, 420});
    frmMain->SetToolbarVisibility(quickMove, true);
    ASSERT_TRUE(RunUntil([&] { return programx11::Viewable(quickMove); }));
    for (bool throughQuickMove : {false, true}) {
        SCOPED_TRACE(throughQuickMove ? "through the Quick Move window" : "straight");
        clickTree();
        if (throughQuickMove) {
            x11check::Click(frmMain->trvQuickMove);
            ASSERT_TRUE(RunUntil([&] { return GetFocus() == frmMain->trvQuickMove; }));
        }
        const programx11::TSpot thumb = SpotOf(folder + (throughQuickMove ? "a.png" : "b.png"));
        ASSERT_TRUE(thumb);
        x11check::Click(thumb.Control, thumb.At);
        EXPECT_TRUE(RunLongUntil([&] {
            return GetFocus() == frmMain->ThumbGrid &&
                   frmMain->CurrentFile.Name == (throughQuickMove ? "a.png" : "b.png");
        })) << "the thumbnail did not take the keyboard: "
            << (GetFocus() ? GetFocus()->GetName() : "nothing");
        EXPECT_EQ(renameOpens(), "Rename File");
    }
    // The folder tree, then the picture: the picture's file is.
    clickTree();
    x11check::Click(frmMain->imgimage);
    EXPECT_TRUE(RunUntil([&] { return GetFocus() == frmMain->imgimage; }))
        << "the picture did not take the keyboard: " << (GetFocus() ? GetFocus()->GetName() : "nothing");
    EXPECT_EQ(renameOpens(), "Rename File");
    // And back to the folder tree: its folder is.
    clickTree();
    EXPECT_EQ(renameOpens(), "Rename Directory");

    // The pointer rests on the folder's row while a folder is made, then removed, in a branch the
    // tree has open above the rows it shows (as another program does): the rows stay in place, and
    // the click takes the folder the user saw under the pointer.
    TTreeNode* top = tree->GetTopItem();
    ASSERT_TRUE(top && top->GetParent()) << "the tree is not scrolled down to the folder";
    TTreeNode* branch = top->GetParent();
    const std::string made =
        IncludeTrailingPathDelimiter(TShellTree::GetShellNodePath(branch)) + "0-clicks-" + std::to_string(getpid());
    auto shown = [&](const std::string& Name) {
        for (Integer i = 0; i < branch->GetCount(); ++i)
            if (branch->GetItem(i)->GetText() == Name) return true;
        return false;
    };
    bool released = false;
    const TMouseEvent mouseUp = tree->OnMouseUp;
    tree->OnMouseUp = [&](TObject* S, TMouseButton B, TShiftState Sh, Integer X, Integer Y) {
        released = true;
        if (mouseUp) mouseUp(S, B, Sh, X, Y);
    };
    TTreeNode* pictures = tree->GetSelected();
    for (bool make : {true, false}) {
        SCOPED_TRACE(make ? "a folder made above" : "the folder removed");
        ASSERT_TRUE(x11check::PointAt(x11check::TopLevelId(tree), [&] {
            const TRect node = pictures->DisplayRect(true);
            return tree->ClientToScreen({(node.Left + node.Right) / 2, (node.Top + node.Bottom) / 2});
        }));
        ASSERT_TRUE(make ? ForceDirectories(made) : RemoveDir(made));
        // The tree has taken the change (its watch on the branch).
        ASSERT_TRUE(RunLongUntil([&] { return shown(ExtractFileName(made)) == make; }));
        released = false;
        x11check::XDoTool("click 1");
        EXPECT_TRUE(RunUntil([&] { return released; }));
        EXPECT_EQ(tree->GetSelected(), pictures)
            << "the click took " << (tree->GetSelected() ? tree->GetSelected()->GetText() : "nothing");
        Settle();
    }
    tree->OnMouseUp = mouseUp;
    RemoveDir(made);
    guard.SetEnabled(false);
    SetDialogService(scripted);
    EXPECT_TRUE(FileExists(folder + "b.png"));
    EXPECT_TRUE(DirectoryExists(folder + "Album"));
    Settle();
    ASSERT_EQ(frmMain->GetDirTreePath(), folder);
    ASSERT_EQ(frmMain->GridControl->PrepareAllList(), 3);

    // A double click on a word of the text selects that word, and the window stays as it is.
    ASSERT_TRUE(frmMain->LoadFile(folder + "notes.txt", lhDirect));
    Settle();
    TRichEdit* text = frmMain->RTFPanel;
    ASSERT_TRUE(RunUntil([&] { return frmMain->RTFShowPanel->GetVisible() && programx11::Viewable(text); }));
    ASSERT_EQ(Trim(text->GetText()), "alpha beta gamma");
    // The middle of "beta" on the first line, measured in the text's font.
    TBitmap measure;
    measure.GetCanvas()->GetFont()->Assign(text->GetFont());
    const Integer before = measure.GetCanvas()->TextWidth("alpha "),
                  after = measure.GetCanvas()->TextWidth("alpha beta");
    const Integer line = measure.GetCanvas()->TextHeight("alpha");
    ASSERT_GT(after, before);
    ASSERT_TRUE(x11check::PointAt(x11check::TopLevelId(text), [&] {
        return text->ClientToScreen({4 + (before + after) / 2, 4 + line / 2});
    }));
    x11check::XDoTool("click --repeat 2 --delay 60 1");
    EXPECT_TRUE(RunUntil([&] { return text->GetSelText() == "beta"; })) << "selected: \"" << text->GetSelText() << "\"";
    for (int i = 0; i < 5; ++i) uitest::IdleTurns(1);
    EXPECT_FALSE(frmMain->HideAll);
    EXPECT_FALSE(frmMain->FullScreen);
    EXPECT_TRUE(frmMain->FileGrid->GetParent()->GetVisible());
    Close();
}

TEST(EveryViewClickOnX11, AClickGivesEveryViewTheKeyboardWhateverItShowsAndRRenamesItsFile) {
    if (!programx11::HaveTools() || !x11check::HaveTool("xwininfo")) GTEST_SKIP() << "xvfb-run or xdotool is missing";
    x11check::RunChildOnDisplay("EveryViewClickX11", kEveryViewChild, true);
}

// Runs on the virtual display under openbox only. Every view of the window's own list, each
// kind of thing the viewer shows in turn: after a click in the folder tree (whose R renames its
// folder), a click in the view gives it the keyboard, and R renames the file it shows; in the text
// view, which keeps its keys, Escape asks nothing.
TEST_F(EveryViewClickX11, ChildOnTheDisplay) {
    if (!std::getenv(kEveryViewChild)) LUMORA_CHILD_CASE_ONLY() << "runs inside the X11 check";
    const std::string folder = dir_ + "Views/";
    ASSERT_TRUE(ForceDirectories(folder));
    for (const char* name : {"a.png", "b.png"}) programx11::WritePicture(folder + name, 60, 40);
    auto write = [&](const std::string& Name, const std::string& Text) { std::ofstream(folder + Name) << Text; };
    write("broken.png", "not a picture at all");
    write("notes.txt", "alpha beta gamma\n");
    write("page.html", "<html><body><p>A page</p></body></html>\n");
    write("clip.avi", "a video");
    write("tune.wav", "a sound");
    write("other.xyz", "of no kind shown");
    TFakeMediaEngine::Files()[folder + "clip.avi"] = {4000, {320, 240}, 25};
    TFakeMediaEngine::Files()[folder + "tune.wav"] = {95000, {}, 0};
    // (The multishow stays on its first files.)
    StartInFolder(folder, {{"ImageFormat", "*.png;#3#3#0#"},
                           {"TextFormat", "*.txt;#3#3#0#"},
                           {"SoundFormat", "*.wav;#3#3#0#"},
                           {"VideoFormat", "*.avi;#3#3#0#"},
                           {"OfficeFormat", "*.html;#3#3#0#"},
                           {"CustomFormat", "-#0#0#0#"},
                           {"OtherFormat", "*.xyz;#3#3#0#"},
                           {"FileDisplayMode", "0"},
                           {"HideAllDuringSS", "False"},
                           {"TipsOnStart", "False"},
                           {"GetStarted", "False"}});
    ASSERT_FALSE(HasFatalFailure());
    for (int warning : {2, 7, 24, 27}) frmMain->Settings.WarningVisible[warning] = false;
    TShellTree* tree = frmMain->DirTree;

    TDialogService* scripted = SetDialogService(nullptr);
    TTimer guard(nullptr);
    programx11::AnswerForgottenDialogs(guard, 60000, mrCancel);
    auto focusName = [] { return GetFocus() ? GetFocus()->GetName() : std::string("nothing"); };
    // R typed with the keyboard where it is: the caption of the dialog it opens, cancelled.
    auto typeR = [] { return CaptionOfDialogFrom([] { x11check::XDoTool("key r"); }); };
    auto clickTree = [] { ClickTreeFolder(); };
    auto show = [&](const std::string& Name) {
        ASSERT_TRUE(frmMain->LoadFile(folder + Name, lhDirect));
        Settle();
        ASSERT_EQ(frmMain->CurrentFile.Name, Name);
    };
    // The view of the place that shows now: the one of the window's list that is visible (the
    // last, which stands in front: the multishow over the picture).
    auto shownView = [&](TKeyPlace Place) -> TWinControl* {
        TWinControl* shown = nullptr;
        for (const TfrmMain::TViewControl& v : frmMain->ViewControls())
            if (v.Place == Place && v.Control && v.Control->IsShowing()) shown = v.Control;
        return shown;
    };
    std::set<TWinControl*> clicked;
    // Clicks in the view of Place (at At, its middle by default) once the tree had the keyboard:
    // the view takes the keyboard.
    auto clickView = [&](TKeyPlace Place, const std::function<TPoint(TWinControl*)>& At = nullptr) {
        TWinControl* view = shownView(Place);
        ASSERT_NE(view, nullptr) << "no view shows";
        clicked.insert(view);
        const TPoint at = At ? At(view) : TPoint{view->GetClientWidth() / 2, view->GetClientHeight() / 2};
        ASSERT_TRUE(x11check::PointAt(x11check::TopLevelId(view), [&] { return view->ClientToScreen(at); }));
        x11check::XDoTool("click 1");
        EXPECT_TRUE(RunUntil([&] { return frmMain->KeyPlace() == Place; }))
            << view->GetName() << " did not take the keyboard: " << focusName();
    };
    auto spotAt = [&](const std::string& Name) {
        return [&, Name](TWinControl*) {
            const programx11::TSpot spot = SpotOf(folder + Name);
            EXPECT_TRUE(spot) << Name << " is not in the list";
            return spot.At;
        };
    };

    // Each view of the window's list, and what it shows for each kind of file.
    const std::map<TKeyPlace, std::function<void()>> cases = {
        {TKeyPlace::FolderTree,
         [&] {
             show("a.png");
             clickTree();
             EXPECT_EQ(typeR(), "Rename Directory");
         }},
        {TKeyPlace::FileList,
         [&] {
             frmMain->GridControl->SetFileDisplayMode(0);
             Settle();
             clickTree();
             clickView(TKeyPlace::FileList, spotAt("b.png"));
             EXPECT_TRUE(RunLongUntil([&] { return frmMain->CurrentFile.Name == "b.png"; }));
             EXPECT_EQ(typeR(), "Rename File");
         }},
        {TKeyPlace::Thumbnails,
         [&] {
             frmMain->GridControl->SetFileDisplayMode(1);
             Settle();
             clickTree();
             clickView(TKeyPlace::Thumbnails, spotAt("a.png"));
             EXPECT_TRUE(RunLongUntil([&] { return frmMain->CurrentFile.Name == "a.png"; }));
             EXPECT_EQ(typeR(), "Rename File");
             frmMain->GridControl->SetFileDisplayMode(0);
             Settle();
         }},
        {TKeyPlace::TextView,
         [&] {
             show("notes.txt");
             clickTree();
             clickView(TKeyPlace::TextView);
             // The text view keeps its keys: Escape runs nothing of the window's.
             x11check::XDoTool("key Escape");
             HandleSentKeys();
             for (int i = 0; i < 5; ++i) uitest::IdleTurns(1);
             EXPECT_EQ(Application->ModalLevel(), 0) << "Escape asked something";
             EXPECT_EQ(frmMain->KeyPlace(), TKeyPlace::TextView) << focusName();
             EXPECT_FALSE(frmMain->CurrentFile.FileHasChanged);
         }},
        {TKeyPlace::Viewer,
         [&] {
             // A picture, one that could not be read, a file of a kind shown as nothing, a video,
             // a sound, a web page.
             for (const char* name : {"a.png", "broken.png", "other.xyz", "clip.avi", "tune.wav", "page.html"}) {
                 SCOPED_TRACE(name);
                 show(name);
                 EXPECT_EQ(frmMain->lblLoadFailure->GetVisible(), std::string(name) == "broken.png");
                 clickTree();
                 ASSERT_EQ(frmMain->CurrentFile.Name, name);
                 clickView(TKeyPlace::Viewer);
                 EXPECT_EQ(typeR(), "Rename File");
             }
             // The multishow: the tree takes the keyboard without a click, which would list the
             // folder again and end the show.
             show("a.png");
             frmMain->MultishowMode = true;
             frmMain->ActivateSlideshow(true);
             Settle();
             ASSERT_TRUE(frmMain->MultishowActive());
             tree->SetFocus();
             ASSERT_EQ(frmMain->KeyPlace(), TKeyPlace::FolderTree);
             clickView(TKeyPlace::Viewer);
             EXPECT_EQ(typeR(), "Rename File");
             frmMain->ActivateSlideshow(false);
             frmMain->MultishowMode = false;
             Settle();
         }},
    };
    for (TKeyPlace place : ViewPlaces()) {
        SCOPED_TRACE("place " + std::to_string(int(place)));
        const auto found = cases.find(place);
        ASSERT_NE(found, cases.end()) << "no case for a view of the list";
        found->second();
        if (HasFailure()) break;
    }
    // Every control the viewer shows its files in was clicked.
    for (const TfrmMain::TViewControl& v : frmMain->ViewControls())
        EXPECT_TRUE(clicked.count(v.Control) || v.Place == TKeyPlace::FolderTree) << v.Control->GetName();
    guard.SetEnabled(false);
    SetDialogService(scripted);
    Close();
}

namespace {

const char* const kKeyRuleChild = "LUMORA_KEY_RULE_X11_CHILD";
// The cases of the key rule the child walks: "place:file,place:file", a start's case
// "place:file:file" or "place:file:folder" (TCameBy).
const char* const kKeyRuleCases = "LUMORA_KEY_RULE_CASES";

class KeyRuleX11 : public KeysX11 {
protected:
    TFakeMediaScope media_;
};

// How the keyboard comes to a place of the walk: a click there, or the program's start, with no
// click, naming a file (as a user's "open with" does) or its folder.
enum class TCameBy { Click, StartOnFile, StartInFolder };

// A place of the key rule and the file it shows while its keys are typed.
struct TPlaceCase {
    TKeyPlace Place;
    std::string File;
    TCameBy By = TCameBy::Click;
};

// The file of each kind of the catalogue's list that the walk writes.
const std::map<TLMFileTypes, std::string>& WalkFileOfKind() {
    static const std::map<TLMFileTypes, std::string> files = {
        {lmImage, "m-pic.png"},    {lmText, "m-notes.txt"},  {lmSound, "m-tune.wav"}, {lmVideo, "m-clip.avi"},
        {lmOffice, "m-page.html"}, {lmCustom, "m-mine.cst"}, {lmOther, "m-other.xyz"}};
    return files;
}

// Every place of the key rule where a press gives the keyboard, with what it shows: the viewer
// (in full screen too) a file of every kind of the catalogue's list in turn, and a picture that
// could not be read; a text shows in the text view, a place of its own. A kind without a file, or
// a place without a case, is a case naming no file of the walk, which fails.
std::vector<TPlaceCase> KeyRuleCases() {
    const auto& ofKind = WalkFileOfKind();
    std::vector<std::string> inViewer = {"m-broken.png"};
    for (int kind = lmImage; kind < lmnone; ++kind) {
        const auto file = ofKind.find(TLMFileTypes(kind));
        if (file == ofKind.end())
            inViewer.push_back("no-file-of-kind-" + std::to_string(kind));
        else if (kind != lmText)
            inViewer.push_back(file->second);
    }
    const std::map<TKeyPlace, std::vector<std::string>> shown = {
        {TKeyPlace::FolderTree, {"m-pic.png"}}, {TKeyPlace::FileList, {"m-pic.png"}},
        {TKeyPlace::Thumbnails, {"m-pic.png"}}, {TKeyPlace::Viewer, inViewer},
        {TKeyPlace::FullScreen, inViewer},      {TKeyPlace::TextView, {ofKind.at(lmText)}},
    };
    std::vector<TPlaceCase> cases;
    for (int p = int(TKeyPlace::Window); p <= int(TKeyPlace::ViewerWindow); ++p) {
        // (Viewer windows are walked by a check of their own, viewer_window_keys_x11_test.cpp.)
        if (!PressGivesKeyboard(TKeyPlace(p)) || TKeyPlace(p) == TKeyPlace::ViewerWindow) continue;
        const auto found = shown.find(TKeyPlace(p));
        if (found == shown.end()) {
            cases.push_back({TKeyPlace(p), "no-case-for-the-place"});
            continue;
        }
        for (const std::string& file : found->second) cases.push_back({TKeyPlace(p), file});
    }
    return cases;
}

// The starts the walk follows: the program started naming a picture, its list in thumbnails, and
// started in the folder, its list in details (the picture then made current in the list, as the
// keys need a file with others on every side); the keyboard is in the file view that shows.
std::vector<TPlaceCase> KeyRuleStartCases() {
    return {{TKeyPlace::Thumbnails, WalkFileOfKind().at(lmImage), TCameBy::StartOnFile},
            {TKeyPlace::FileList, WalkFileOfKind().at(lmImage), TCameBy::StartInFolder}};
}

// The walk goes in parts of two cases, each a program start of its own, so that a part stays
// well within a test's time limit on a loaded machine (the viewer's took two and a half minutes
// at load 13 in parts of three); a start's case is a part of its own.
constexpr size_t kCasesPerPart = 2;

std::vector<std::vector<TPlaceCase>> KeyRuleParts() {
    const std::vector<TPlaceCase> clicked = KeyRuleCases();
    std::vector<std::vector<TPlaceCase>> parts;
    for (size_t i = 0; i < clicked.size(); i += kCasesPerPart)
        parts.emplace_back(clicked.begin() + i, clicked.begin() + std::min(clicked.size(), i + kCasesPerPart));
    for (const TPlaceCase& start : KeyRuleStartCases()) parts.push_back({start});
    return parts;
}

class KeyRuleOnX11 : public ::testing::TestWithParam<std::tuple<x11check::TManager, size_t>> {};

}  // namespace

// A program start for each part of the walk, under openbox and under i3.
TEST_P(KeyRuleOnX11, EveryKeyOfTheTableDoesItsWorkInItsPlaceAfterAClick) {
    if (!programx11::HaveTools() || !x11check::HaveTool("xwininfo")) GTEST_SKIP() << "xvfb-run or xdotool is missing";
    const auto [manager, part] = GetParam();
    const std::vector<TPlaceCase> cases = KeyRuleParts().at(part);
    std::string list;
    for (const TPlaceCase& one : cases)
        list += (list.empty() ? "" : ",") + std::to_string(int(one.Place)) + ":" + one.File +
                (one.By == TCameBy::StartOnFile     ? ":file"
                 : one.By == TCameBy::StartInFolder ? ":folder"
                                                    : "");
    ASSERT_FALSE(list.empty());
    SCOPED_TRACE(list);
    x11check::RunChildUnder(manager, "KeyRuleX11", kKeyRuleChild, "1024x768x24", std::string(kKeyRuleCases) + "=" + list);
}

INSTANTIATE_TEST_SUITE_P(Walk, KeyRuleOnX11,
                         ::testing::Combine(::testing::Values(x11check::TManager::Openbox, x11check::TManager::I3),
                                            ::testing::Range(size_t(0), KeyRuleParts().size())),
                         [](const ::testing::TestParamInfo<KeyRuleOnX11::ParamType>& Info) {
                             const size_t part = std::get<1>(Info.param);
                             const TCameBy by = KeyRuleParts().at(part).front().By;
                             return x11check::ManagerName(std::get<0>(Info.param)) +
                                    (by == TCameBy::StartOnFile     ? "_start_on_a_file"
                                     : by == TCameBy::StartInFolder ? "_start_in_a_folder"
                                                                    : "_part" + std::to_string(part + 1));
                         });

// Runs on the virtual display under a window manager. Every place of the key rule where a press
// gives the keyboard (app/key_rules.h: every view, the viewer with each kind of thing it shows,
// full screen), each after one click there, and the file views after the program's start naming a
// file or a folder, with no click; then every key the rule gives that place typed in a row, each
// waiting for its work: the file moved, the question asked and named, the state toggled (and typed
// again to toggle it back), the file shown again, the bookmark added; and Right and Down held
// until they repeat, each press moving once. After each the keyboard is still in the place.
TEST_F(KeyRuleX11, ChildOnTheDisplay) {
    if (!std::getenv(kKeyRuleChild)) LUMORA_CHILD_CASE_ONLY() << "runs inside the X11 check";
    const std::string folder = dir_ + "Walk/";
    ASSERT_TRUE(ForceDirectories(folder));
    // The things the viewer shows in the middle of the list, pictures before and after them (the
    // thumbnails in rows, so that every arrow moves).
    for (int i = 0; i < 12; ++i) {
        const std::string n = (i < 10 ? "0" : "") + std::to_string(i);
        programx11::WritePicture(folder + "a" + n + ".png", 16, 12);
        programx11::WritePicture(folder + "z" + n + ".png", 16, 12);
    }
    programx11::WritePicture(folder + "m-pic.png", 60, 40);
    auto write = [&](const std::string& Name, const std::string& Text) { std::ofstream(folder + Name) << Text; };
    write("m-broken.png", "not a picture at all");
    write("m-notes.txt", "alpha beta gamma\n");
    write("m-page.html", "<html><body><p>A page</p></body></html>\n");
    write("m-clip.avi", "a video");
    write("m-tune.wav", "a sound");
    write("m-mine.cst", "of the user's own kind");
    write("m-other.xyz", "of no kind shown");
    TFakeMediaEngine::Files()[folder + "m-clip.avi"] = {4000, {320, 240}, 25};
    TFakeMediaEngine::Files()[folder + "m-tune.wav"] = {95000, {}, 0};

    // The cases of this part, each a place and what it shows (and a start's, how it started).
    const char* partCases = std::getenv(kKeyRuleCases);
    ASSERT_NE(partCases, nullptr);
    std::vector<TPlaceCase> places;
    std::istringstream cases(partCases);
    for (std::string one; std::getline(cases, one, ',');) {
        const size_t colon = one.find(':'), second = one.find(':', colon + 1);
        ASSERT_NE(colon, std::string::npos) << one;
        const std::string by = second == std::string::npos ? "" : one.substr(second + 1);
        places.push_back({TKeyPlace(std::stoi(one.substr(0, colon))), one.substr(colon + 1, second - colon - 1),
                          by == "file"     ? TCameBy::StartOnFile
                          : by == "folder" ? TCameBy::StartInFolder
                                           : TCameBy::Click});
        ASSERT_TRUE(PressGivesKeyboard(places.back().Place)) << one;
        ASSERT_TRUE(places.size() == 1 || places.back().By == TCameBy::Click) << "a start begins its part: " << one;
    }
    const TCameBy startedBy = places.front().By;

    // (The slideshow stays on its file.)
    const std::vector<std::pair<std::string, std::string>> settings = {
        {"ImageFormat", "*.png;#3#3#0#"},
        {"TextFormat", "*.txt;#3#3#0#"},
        {"SoundFormat", "*.wav;#3#3#0#"},
        {"VideoFormat", "*.avi;#3#3#0#"},
        {"OfficeFormat", "*.html;#3#3#0#"},
        {"CustomFormat", "*.cst;#3#3#0#"},
        {"OtherFormat", "*.xyz;#3#3#0#"},
        {"FileDisplayMode", places.front().Place == TKeyPlace::Thumbnails ? "1" : "0"},
        {"HideAllDuringSS", "False"},
        {"TipsOnStart", "False"},
        {"GetStarted", "False"}};
    if (startedBy == TCameBy::Click)
        StartInFolder(folder, settings);
    else
        StartNaming(startedBy == TCameBy::StartOnFile ? folder + places.front().File : folder, settings);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(frmMain->Mode, 3) << "the folders mode";
    for (bool& warning : frmMain->Settings.WarningVisible) warning = false;
    frmMain->Settings.ConfirmDeleteFile = true;

    TDialogService* scripted = SetDialogService(nullptr);
    TTimer guard(nullptr);
    programx11::AnswerForgottenDialogs(guard, 120000, mrCancel);
    auto focusName = [] { return GetFocus() ? GetFocus()->GetName() : std::string("nothing"); };
    auto viewerWindows = [] {
        std::vector<TCustomForm*> found;
        for (int i = 0; i < Screen->GetCustomFormCount(); ++i)
            if (auto* f = dynamic_cast<TfrmNewWindow*>(Screen->GetCustomForm(i)); f && f->GetVisible())
                found.push_back(f);
        return found;
    };
    const auto& ofKind = WalkFileOfKind();

    // The keys the rule gives a place: the navigation keys where they move through the files,
    // and every single-key command that acts there (with Shift too where it takes it); the arrows
    // are navigation keys there (the window tries navigation first).
    struct TWalkKey {
        std::string Name;
        Word Key;
        bool Navigation;
        TKeyCommand Command;
        // Held down until the keyboard has repeated it, then let go.
        bool Held = false;
    };
    auto keysAt = [](TKeyPlace Place) {
        std::vector<TWalkKey> keys;
        if (NavigatesFiles(Place)) {
            for (Word k : {VK_RIGHT, VK_LEFT, VK_DOWN, VK_UP, VK_NEXT, VK_PRIOR, VK_END, VK_HOME})
                keys.push_back({XKeyName(k), k, true, TKeyCommand::SlideshowNext});
            for (Word k : {VK_RIGHT, VK_DOWN})
                keys.push_back({"held " + XKeyName(k), k, true, TKeyCommand::SlideshowNext, true});
        }
        for (const TSingleKey& k : SingleKeys()) {
            if (!SingleKeyActs(k, Place) || (NavigatesFiles(Place) && k.Key >= VK_LEFT && k.Key <= VK_DOWN)) continue;
            keys.push_back({XKeyName(k.Key), k.Key, false, k.Command});
            if (k.WithShift) keys.push_back({"shift+" + XKeyName(k.Key), k.Key, false, k.Command});
        }
        return keys;
    };

    const std::string noBookmarks = dir_ + "none.bkmk";
    std::ofstream(noBookmarks).flush();
    ASSERT_TRUE(dmTempDB->BookmarkFileLines().empty());
    TPlaceCase at;
    auto show = [&](const std::string& Name) {
        const Integer key = dmTempDB->FindKeyIDOfFile(folder + Name);
        ASSERT_GE(key, 0) << Name << " is not listed";
        frmMain->GridControl->GotoKeyID(key);
        ASSERT_TRUE(frmMain->LoadFile(folder + Name, lhDirect));
        Settle();
        ASSERT_EQ(frmMain->CurrentFile.Name, Name);
        for (const auto& [kind, file] : ofKind) {
            if (file == Name) {
                ASSERT_EQ(int(frmMain->CurrentFile.FileType), int(kind)) << Name;
            }
        }
    };
    // The view of the place that shows now (the last of the window's list that shows).
    auto shownView = [&](TKeyPlace Place) -> TWinControl* {
        const TKeyPlace listed = Place == TKeyPlace::FullScreen ? TKeyPlace::Viewer : Place;
        TWinControl* view = nullptr;
        for (const TfrmMain::TViewControl& v : frmMain->ViewControls())
            if (v.Place == listed && v.Control && v.Control->IsShowing()) view = v.Control;
        return view;
    };
    // A click in the place: the file's row or thumbnail, the folder's row, the middle of a view.
    auto clickPlace = [&] {
        if (at.Place == TKeyPlace::FolderTree) {
            ClickTreeFolder();
            return;
        }
        TWinControl* view = shownView(at.Place);
        ASSERT_NE(view, nullptr) << "no view shows";
        TPoint point{view->GetClientWidth() / 2, view->GetClientHeight() / 2};
        if (at.Place == TKeyPlace::FileList || at.Place == TKeyPlace::Thumbnails) {
            const programx11::TSpot spot = SpotOf(folder + at.File);
            ASSERT_TRUE(spot) << at.File << " is not in the list";
            point = spot.At;
        }
        ASSERT_TRUE(x11check::PointAt(x11check::TopLevelId(view), [&] { return view->ClientToScreen(point); }));
        x11check::XDoTool("click 1");
        ASSERT_TRUE(RunUntil([&] { return frmMain->KeyPlace() == at.Place; }))
            << view->GetName() << " did not take the keyboard: " << focusName();
    };
    // The window as the place has it: its file shown, its mode, nothing else open or toggled.
    auto restore = [&] {
        for (TCustomForm* f : viewerWindows()) f->Close();
        ASSERT_TRUE(RunLongUntil([&] { return viewerWindows().empty(); })) << "a viewer window stays open";
        if (frmMain->State.SlideshowActive) frmMain->ActivateSlideshow(false);
        if (frmMain->HideAll) frmMain->SetHideAll(false);
        if (frmMain->GetDirTreePath() != folder) {
            frmMain->SetDirTreePath(folder);
            Settle();
        }
        const bool full = at.Place == TKeyPlace::FullScreen;
        if (frmMain->FullScreen != full) frmMain->actFullScreenExecute(frmMain->actFullScreen);
        const Integer display = at.Place == TKeyPlace::Thumbnails ? 1 : 0;
        if (frmMain->GridControl->GetFileDisplayMode() != display) {
            frmMain->GridControl->SetFileDisplayMode(display);
            Settle();
        }
        if (frmMain->CurrentFile.Name != at.File) show(at.File);
        Settle();
        // (A busy list, making its thumbnails, takes no load.)
        ASSERT_TRUE(RunLongUntil([] { return !frmMain->GridControl->IsBusy(); }));
    };

    // What a key does: its work done (Done), a question it asks (named Question, then cancelled),
    // and what puts the window back (Undo: the key typed again where it toggles).
    struct TWork {
        TWork(std::string W, std::function<bool()> D, std::string Q = {}, std::function<void()> U = {})
            : What(std::move(W)), Done(std::move(D)), Question(std::move(Q)), Undo(std::move(U)) {}
        std::string What;
        std::function<bool()> Done;
        std::string Question;
        std::function<void()> Undo;
    };
    const auto typeKey = programx11::TypeXKey;
    auto workOf = [&](const TWalkKey& K) -> TWork {
        const std::string before = frmMain->CurrentFile.Name;
        if (K.Navigation)
            return {"the file moved",
                    [before] { return !frmMain->State.FileLoading && frmMain->CurrentFile.Name != before; }};
        auto toggled = [&](const std::string& What, std::function<bool()> State) {
            const bool was = State();
            return TWork{What, [State, was] { return State() != was; }, "",
                         [State, was, K, typeKey] {
                             typeKey(K.Name);
                             EXPECT_TRUE(RunLongUntil([&] { return State() == was; })) << K.Name << " typed again";
                         }};
        };
        // The label naming the file is emptied; showing a file names it again, or says why it
        // could not be read.
        auto shows = [](const std::string& What) {
            frmMain->lblfile->SetCaption("");
            return TWork{What, [] {
                             const std::string label = frmMain->lblfile->GetCaption();
                             return !frmMain->State.FileLoading &&
                                    (label.rfind("  " + frmMain->CurrentFile.FullName, 0) == 0 ||
                                     (frmMain->State.LastLoadFailed && !label.empty()));
                         }};
        };
        auto nothing = [](const std::string& Why) { return TWork{"nothing: " + Why, [] { return true; }}; };
        const bool treeCurrent = at.Place == TKeyPlace::FolderTree;
        switch (K.Command) {
            case TKeyCommand::ParentFolder: {
                const std::string parent =
                    IncludeTrailingPathDelimiter(ExtractFilePath(ExcludeTrailingPathDelimiter(folder)));
                return {"the parent folder listed", [parent] { return frmMain->GetDirTreePath() == parent; }};
            }
            case TKeyCommand::FullScreen: return toggled("full screen toggled", [] { return frmMain->FullScreen; });
            case TKeyCommand::SlideshowPrevious:
            case TKeyCommand::SlideshowNext: return nothing("no slideshow runs");
            case TKeyCommand::Delete: return {"asked", nullptr, "Confirm"};
            case TKeyCommand::HideAll: return toggled("hide-all toggled", [] { return frmMain->HideAll; });
            case TKeyCommand::Copy: return {"asked", nullptr, treeCurrent ? "Select directory" : "Copy Files"};
            case TKeyCommand::Move: return {"asked", nullptr, treeCurrent ? "Select directory" : "Move Files"};
            case TKeyCommand::NewWindow:
                if (frmMain->State.LastLoadFailed) return nothing("the file could not be read");
                return {"a viewer window opened", [&] { return !viewerWindows().empty(); }};
            case TKeyCommand::Rename: return {"asked", nullptr, treeCurrent ? "Rename Directory" : "Rename File"};
            case TKeyCommand::Slideshow:
                return toggled("the slideshow toggled", [] { return frmMain->State.SlideshowActive; });
            case TKeyCommand::Reload: return shows("the file shown again");
            case TKeyCommand::RandomFile: return shows("a file shown at random");
            case TKeyCommand::ZoomIn:
            case TKeyCommand::ZoomOut: {
                const Integer zoom = frmMain->CurrentZoom;
                return {"the zoom changed", [zoom] { return frmMain->CurrentZoom != zoom; }};
            }
            case TKeyCommand::RefreshFolders: return shows("the folder listed again, its file shown");
            case TKeyCommand::NextWindow: return nothing("fewer than four windows");
            case TKeyCommand::SlowerOrQuieter:
            case TKeyCommand::FasterOrLouder: {
                if (frmMain->DisplayMode() != 2) return nothing("no media shows");
                const bool up = K.Command == TKeyCommand::FasterOrLouder;
                TTrackBar* volume = frmMain->trkVol;
                const Integer was = volume->GetPosition();
                if (was == (up ? volume->GetMax() : volume->GetMin())) return nothing("the volume is at its end");
                return {"the volume moved", [volume, was] { return volume->GetPosition() != was; }};
            }
            case TKeyCommand::Bookmark:
                // (Emptied again after: a file is bookmarked once.)
                return {"a bookmark added", [] { return !dmTempDB->BookmarkFileLines().empty(); }, "",
                        [&] { ASSERT_TRUE(dmTempDB->LoadBookmarkFile(noBookmarks, false)); }};
        }
        return {"(no work known)", [] { return false; }};
    };

    // A navigation key held until the keyboard has repeated it a few times, then let go: the
    // highlight moved once for each press that went down, repeats included, as far as the list
    // goes, the file reached is shown, and the key is up again.
    const Integer last = Integer(OnDisk(folder).size()) - 1;
    auto holdKey = [&](Word Key) -> std::string {
        const bool thumbs = at.Place == TKeyPlace::Thumbnails;
        // (The list's highlight, which the thumbnails' follows.)
        auto position = [] {
            TgxTreeListNode* node = frmMain->GridControl->GetFocusedNode();
            return node ? node->GetAbsoluteIndex() : -1;
        };
        const Integer step = thumbs && Key == VK_DOWN ? frmMain->ThumbGrid->GetColCount() : 1;
        Integer expected = position();
        const THeldKey held = HoldKey(Key);
        EXPECT_TRUE(held.EndedUp) << "the key never came up";
        const int downs = held.Downs;
        for (int i = 0; i < downs; ++i)
            if (expected + step <= last) expected += step;
        TLMFileList2* list = frmMain->GridControl;
        EXPECT_TRUE(RunLongUntil([&] {
            return !frmMain->State.FileLoading && position() == expected &&
                   list->GetNodeKeyID(list->GetFocusedNode()) == frmMain->CurrentFile.KeyID;
        })) << downs
            << " presses went down: the highlight is at " << position() << " rather than " << expected << ", "
            << frmMain->CurrentFile.Name << " shown";
        EXPECT_EQ(GetKeyState(Key) & 0x8000, 0) << "the key is still down";
        return "each of " + std::to_string(downs) + " presses moved once (" + std::to_string(held.Ups) + " releases)";
    };

    std::vector<std::string> walked;
    for (const TPlaceCase& one : places) {
        at = one;
        SCOPED_TRACE("place " + std::to_string(int(at.Place)) + " showing " + at.File + " under " +
                     programx11::NameOf(programx11::ActiveWindow()));
        restore();
        ASSERT_FALSE(HasFatalFailure());
        if (at.By == TCameBy::Click)
            clickPlace();
        else
            // No click: the start put the keyboard there.
            EXPECT_EQ(frmMain->KeyPlace(), at.Place) << "after the start the keyboard is with " << focusName();
        ASSERT_FALSE(HasFatalFailure());
        for (const TWalkKey& key : keysAt(at.Place)) {
            SCOPED_TRACE("key " + key.Name);
            if (key.Held) {
                walked.push_back(std::to_string(int(at.Place)) + "/" + at.File + " x " + key.Name + ": " +
                                 holdKey(key.Key));
                restore();
                EXPECT_EQ(frmMain->KeyPlace(), at.Place)
                    << "after " << key.Name << " the keyboard is with " << focusName();
                if (frmMain->KeyPlace() != at.Place) clickPlace();
                continue;
            }
            TWork work = workOf(key);
            if (work.Question.empty()) {
                typeKey(key.Name);
                HandleSentKeys();
                EXPECT_TRUE(RunUntil(work.Done))
                    << key.Name << " did not do its work (" << work.What << "); the keyboard is with " << focusName()
                    << ", " << frmMain->CurrentFile.Name << " shown, the label reads \""
                    << frmMain->lblfile->GetCaption() << "\" (loading " << frmMain->State.FileLoading << ", no dialog "
                    << frmMain->State.NoDialogOpen << ", asking " << frmMain->State.SaveQuestionOpen << ", list busy "
                    << frmMain->GridControl->IsBusy() << ", slideshow " << frmMain->State.SlideshowActive << ")";
            } else {
                const std::string asked = QuestionAskedBy([&] { typeKey(key.Name); });
                EXPECT_EQ(asked, work.Question) << key.Name << "; the keyboard is with " << focusName();
            }
            if (work.Undo) work.Undo();
            HandleSentKeys();
            walked.push_back(std::to_string(int(at.Place)) + "/" + at.File + " x " + key.Name + ": " + work.What);
            // The keyboard is still in the place: the next key acts there.
            restore();
            EXPECT_EQ(frmMain->KeyPlace(), at.Place) << "after " << key.Name << " the keyboard is with " << focusName();
            if (frmMain->KeyPlace() != at.Place) clickPlace();
        }
    }
    for (const std::string& line : walked) std::printf("walked %s\n", line.c_str());
    guard.SetEnabled(false);
    SetDialogService(scripted);
    Close();
}

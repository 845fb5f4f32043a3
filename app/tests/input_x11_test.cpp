// The main window's keys, wheel and menus on a real X server: the test program runs itself again
// on a virtual display (xvfb-run) with the xcb platform, where xdotool types keys with Ctrl and
// Alt, turns the wheel over controls that have no focus, and right-clicks a file row and the
// folder tree; the main menu is opened through the window's menu bar. Every item shown is
// checked for its enabled state and for reaching its work when chosen. Skipped when those tools
// are missing (scripts/packages/viewer.txt installs them).

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <utility>

#include "app/tests/program_test.h"
#include "components/shell_tree.h"
#include "components/tests/x11_check.h"
#include "dbgrid/db_grid.h"
#include "dialogs/batch_conversion.h"
#include "framework/actions.h"
#include "framework/dialog_service.h"
#include "framework/graphics.h"
#include "framework/list_controls.h"
#include "framework/menus.h"
#include "framework/timer.h"
#include "framework/tree_view.h"
#include "imaging/formats/imago_io.h"

namespace {

const char* const kKeysChild = "LUMORA_MODIFIER_KEYS_X11_CHILD";
const char* const kWheelChild = "LUMORA_WHEEL_X11_CHILD";
const char* const kMenusChild = "LUMORA_MENUS_X11_CHILD";
const char* const kBatchListChild = "LUMORA_BATCH_LIST_X11_CHILD";

using x11check::XDoTool;

void WritePicture(const std::string& Name, Integer W, Integer H) {
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(W, H);
    bitmap.GetCanvas()->GetBrush()->SetColor(clTeal);
    bitmap.GetCanvas()->FillRect(TRect(0, 0, W, H));
    TImagoIO io(nullptr);
    io.SetAttachedBitmap(&bitmap);
    io.SaveToFile(Name);
}

std::string TwoDigits(int N) {
    return std::string(1, char('0' + N / 10)) + char('0' + N % 10);
}

// The middle of a control on the screen, as xdotool takes it.
std::string MiddleOf(TControl* C, TPoint At = {-1, -1}) {
    if (At.X < 0) At = {C->GetClientWidth() / 2, C->GetClientHeight() / 2};
    const TPoint p = C->ClientToScreen(At);
    return IntToStr(p.X) + " " + IntToStr(p.Y);
}

// Whether the item leads to work of its own: a click handler, an action with one, or one of the
// framework's standard actions (edit and help), which bring theirs.
bool HasWork(TMenuItem* Item) {
    if (Item->OnClick) return true;
    TBasicAction* action = Item->GetAction();
    return action && (action->OnExecute || dynamic_cast<TEditAction*>(action) || dynamic_cast<THelpAction*>(action));
}

// Runs Choose with the item's work replaced by a recorder; true when the choice reached it.
bool ChoosingReachesWork(TMenuItem* Item, const std::function<void()>& Choose) {
    bool reached = false;
    const TNotifyEvent record = [&reached](TObject*) { reached = true; };
    if (Item->OnClick) {
        const TNotifyEvent work = std::exchange(Item->OnClick, record);
        Choose();
        Item->OnClick = work;
    } else if (TBasicAction* action = Item->GetAction()) {
        const TNotifyEvent work = std::exchange(action->OnExecute, record);
        Choose();
        action->OnExecute = work;
    }
    return reached;
}

TMenuItem* ItemCaptioned(TMenuItem* Parent, const std::string& Caption) {
    for (int i = 0; i < Parent->GetCount(); ++i)
        if (Trim(StripHotkey(Parent->GetItem(i)->GetCaption())) == Caption) return Parent->GetItem(i);
    return nullptr;
}

// The program on the virtual display, showing a file of a folder it lists in full details.
class InputX11 : public ProgramTest {
protected:
    void ShowIn(const std::string& Folder, const std::string& Name) {
        RunOnce();
        Store(MainSettingsKey, {{"ImageFormat", "*.png;#3#3#0#"}, {"FileDisplayMode", "0"}});
        StartListing(Folder);
        ASSERT_TRUE(frmMain->LoadFile(Folder + Name, lhDirect));
        Settle();
    }
    // Brings the main window to the front and types Keys (xdotool's) while the program runs on.
    static void TypeIntoWindow(const std::string& Keys) {
        const std::string id = std::to_string(uitest::NativeWindowId(frmMain));
        ASSERT_EQ(std::system(("(xdotool windowactivate --sync " + id + " 2>/dev/null; xdotool windowfocus --sync " +
                               id + " key --delay 80 " + Keys + ") &")
                                  .c_str()),
                  0);
    }
    // The items a right-click at the screen point shows, the menu closed again.
    static std::vector<uitest::TShownMenuItem> RightClickMenu(const std::string& At) {
        std::vector<uitest::TShownMenuItem> shown;
        bool opened = false;
        uitest::WhenMenuOpens([&] {
            shown = uitest::OpenMenuItems();
            opened = true;
            uitest::CloseMenus();
        });
        // (A move to where the pointer already is would wait for a motion that never comes.)
        XDoTool("mousemove 0 0 mousemove --sync " + At + " click 3");
        EXPECT_TRUE(uitest::WaitUntil([&] { return opened; }, 15000)) << "no menu at " << At;
        uitest::WhenMenuOpens(nullptr);
        uitest::ProcessEvents();
        return shown;
    }
};
class ModifierKeysX11 : public InputX11 {};
class WheelX11 : public InputX11 {};
class MenusX11 : public InputX11 {};
class BatchListX11 : public InputX11 {};

bool HaveTools() {
    for (const char* tool : {"xvfb-run", "xdotool"})
        if (!x11check::HaveTool(tool)) return false;
    return true;
}

}  // namespace

TEST(ModifierKeysOnX11, CtrlAndAltKeysNeverRunALetterCommand) {
    if (!HaveTools()) GTEST_SKIP() << "xvfb-run or xdotool is not installed";
    x11check::RunChildOnDisplay("ModifierKeysX11", kKeysChild);
}

// Runs on the virtual display only. xdotool lets Ctrl and Alt go before the letter, as a quick
// hand does.
TEST_F(ModifierKeysX11, ChildOnTheDisplay) {
    if (!std::getenv(kKeysChild)) GTEST_SKIP() << "runs inside the X11 check";
    const std::string folder = dir_ + "Keys/";
    ASSERT_TRUE(ForceDirectories(folder));
    for (const char* name : {"a.png", "b.png", "c.png"}) WritePicture(folder + name, 40, 30);
    ASSERT_NO_FATAL_FAILURE(ShowIn(folder, "a.png"));
    std::map<Word, int> ups;
    const TKeyEvent keyUp = frmMain->OnKeyUp;
    frmMain->OnKeyUp = [&](TObject* Sender, Word& Key, TShiftState Shift) {
        ++ups[Key];
        keyUp(Sender, Key, Shift);
    };
    frmMain->FileGrid->SetFocus();
    uitest::ProcessEvents();
    auto type = [&](const std::string& Keys, Word Letter, int Count) {
        TypeIntoWindow(Keys);
        ASSERT_TRUE(uitest::WaitUntil([&] { return ups[Letter] == Count; }, 15000)) << Keys;
        uitest::ProcessEvents();
    };
    // Ctrl+A selects every file and leaves the window as it was.
    ASSERT_NO_FATAL_FAILURE(type("ctrl+a", 'A', 1));
    EXPECT_EQ(frmMain->FileGrid->GetSelectedCount(), 3);
    EXPECT_FALSE(frmMain->HideAll);
    EXPECT_TRUE(frmMain->FileGrid->GetVisible());
    ASSERT_NO_FATAL_FAILURE(type("ctrl+s", 'S', 1));
    EXPECT_FALSE(frmMain->State.SlideshowActive);
    ASSERT_NO_FATAL_FAILURE(type("alt+a", 'A', 2));
    EXPECT_FALSE(frmMain->HideAll);
    // The letter alone still runs its command.
    ASSERT_NO_FATAL_FAILURE(type("a", 'A', 3));
    EXPECT_TRUE(frmMain->HideAll);
}

TEST(WheelOnX11, TheWheelGoesToTheControlUnderThePointer) {
    if (!HaveTools()) GTEST_SKIP() << "xvfb-run or xdotool is not installed";
    x11check::RunChildOnDisplay("WheelX11", kWheelChild);
}

// Runs on the virtual display only.
TEST_F(WheelX11, ChildOnTheDisplay) {
    if (!std::getenv(kWheelChild)) GTEST_SKIP() << "runs inside the X11 check";
    const std::string folder = dir_ + "Wheel/";
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(ForceDirectories(folder + "d" + TwoDigits(i)));
    for (int i = 0; i < 60; ++i) WritePicture(folder + "p" + TwoDigits(i) + ".png", 8, 8);
    ASSERT_NO_FATAL_FAILURE(ShowIn(folder, "p00.png"));
    TShellTree* tree = frmMain->DirTree;
    TgxDBGrid* grid = frmMain->FileGrid;
    ASSERT_NE(tree->GetSelected(), nullptr);
    tree->GetSelected()->Expand(false);
    Settle();

    // Over the folder tree while the file list has the focus: the tree scrolls.
    grid->SetFocus();
    uitest::ProcessEvents();
    TTreeNode* top = tree->GetTopItem();
    const uitest::TCapture treeBefore = uitest::Capture(tree);
    XDoTool("mousemove --sync " + MiddleOf(tree) + " click 5");
    EXPECT_TRUE(uitest::WaitUntil([&] { return tree->GetTopItem() != top; }, 10000));
    EXPECT_NE(uitest::Capture(tree).Pixels, treeBefore.Pixels);
    EXPECT_TRUE(grid->Focused());

    // Over the file list while the tree has the focus: the list scrolls.
    tree->SetFocus();
    Settle();
    ASSERT_TRUE(tree->Focused());
    const Integer first = grid->GetTopIndex();
    const uitest::TCapture gridBefore = uitest::Capture(grid);
    XDoTool("mousemove --sync " + MiddleOf(grid) + (first > 0 ? " click 4" : " click 5"));
    EXPECT_TRUE(uitest::WaitUntil([&] { return grid->GetTopIndex() != first; }, 10000));
    EXPECT_NE(uitest::Capture(grid).Pixels, gridBefore.Pixels);
}

TEST(MenusOnX11, EveryItemShownIsEnabledAsItsCommandIsAndReachesIt) {
    if (!HaveTools()) GTEST_SKIP() << "xvfb-run or xdotool is not installed";
    x11check::RunChildOnDisplay("MenusX11", kMenusChild);
}

// Runs on the virtual display only: a picture shown and selected in a listed folder.
TEST_F(MenusX11, ChildOnTheDisplay) {
    if (!std::getenv(kMenusChild)) GTEST_SKIP() << "runs inside the X11 check";
    const std::string folder = dir_ + "Menus/";
    ASSERT_TRUE(ForceDirectories(folder + "sub"));
    for (const char* name : {"a.png", "b.png"}) WritePicture(folder + name, 40, 30);
    ASSERT_NO_FATAL_FAILURE(ShowIn(folder, "a.png"));
    TgxDBGrid* grid = frmMain->FileGrid;
    ASSERT_EQ(grid->GetSelectedCount(), 1);

    // The file menu over the first row, a.png's.
    Integer rowY = -1;
    for (Integer y = 0; y < grid->GetClientHeight() && rowY < 0; ++y)
        if (grid->GetHitTestAt(grid->GetClientWidth() / 2, y) == hcCell) rowY = y + 3;
    ASSERT_GE(rowY, 0);
    const std::string row = MiddleOf(grid, {grid->GetClientWidth() / 2, rowY});
    std::vector<std::string> captions;
    for (const uitest::TShownMenuItem& item : RightClickMenu(row)) {
        if (item.Separator) continue;
        captions.push_back(StripHotkey(item.Caption));
        EXPECT_TRUE(item.Enabled) << item.Caption;
    }
    EXPECT_EQ(captions,
              (std::vector<std::string>{"Open in New Window", "Open in Editor", "Move/Copy..", "Rename..", "Delete",
                                        "Description..", "File Information..", "Bookmark", "Remove Bookmark",
                                        "E-mail File..", "Set Image as Wallpaper", "Print.."}));
    for (const std::string& caption : captions) {
        TMenuItem* item = ItemCaptioned(frmMain->popFiles->GetItems(), caption);
        ASSERT_NE(item, nullptr) << caption;
        if (item->GetCount() > 0) {
            for (int i = 0; i < item->GetCount(); ++i) {
                TMenuItem* sub = item->GetItem(i);
                EXPECT_TRUE(HasWork(sub)) << sub->GetCaption();
                EXPECT_TRUE(ChoosingReachesWork(sub, [sub] { sub->Click(); })) << sub->GetCaption();
            }
            continue;
        }
        EXPECT_TRUE(HasWork(item)) << caption;
        EXPECT_TRUE(ChoosingReachesWork(item, [&] { x11check::ChooseFromRightClickMenu(row, caption); })) << caption;
    }

    // The folder tree's menu over its folder.
    TShellTree* tree = frmMain->DirTree;
    ASSERT_NE(tree->GetSelected(), nullptr);
    tree->GetSelected()->MakeVisible();
    Settle();
    const TRect node = tree->GetSelected()->DisplayRect(true);
    const TRect client = tree->GetClientRect();
    ASSERT_TRUE(PtInRect(&client, TPoint((node.Left + node.Right) / 2, (node.Top + node.Bottom) / 2)))
        << node.Left << "," << node.Top;
    const std::string at = MiddleOf(tree, {(node.Left + node.Right) / 2, (node.Top + node.Bottom) / 2});
    std::vector<std::string> folderCaptions;
    for (const uitest::TShownMenuItem& item : RightClickMenu(at)) {
        if (item.Separator) continue;
        folderCaptions.push_back(StripHotkey(item.Caption));
        EXPECT_TRUE(item.Enabled) << item.Caption;
    }
    EXPECT_EQ(folderCaptions, (std::vector<std::string>{"Create Sub-Directory", "Directory Properties..",
                                                        "Rename Directory", "Move Directory..", "Copy Directory..",
                                                        "Delete Directory", "Add Dir to Favourites List", "Refresh"}));
    for (const std::string& caption : folderCaptions) {
        TMenuItem* item = ItemCaptioned(frmMain->PopDir->GetItems(), caption);
        ASSERT_NE(item, nullptr) << caption;
        EXPECT_TRUE(HasWork(item)) << caption;
        EXPECT_TRUE(ChoosingReachesWork(item, [&] { x11check::ChooseFromRightClickMenu(at, caption); })) << caption;
    }

    // The main menu: every drop-down of the bar, each item it shows enabled unless its command
    // cannot act now, and each chosen through the bar reaching its work. Items of the submenus
    // reach theirs when clicked.
    const std::set<std::string> idle = {
        "Save",  // the file is unchanged
        "Undo Changes",  // nothing to undo
        "Cut Image Selection",  // no selection
        "Paste Image to Selection",
        "Paste as New Image",  // no picture on the clipboard
        "Edit Animated GIF..",  // not a GIF
    };
    std::vector<std::string> report;
    for (const uitest::TShownMenuItem& top : uitest::MenuBarItems(frmMain)) {
        const std::string title = StripHotkey(top.Caption);
        if (!top.Enabled) {
            report.push_back("[" + title + " off]");
            continue;
        }
        std::vector<uitest::TShownMenuItem> shown;
        uitest::WhenMenuOpens([&] {
            shown = uitest::OpenMenuItems();
            uitest::CloseMenus();
        });
        uitest::ClickMenuBar(frmMain, top.Caption);
        uitest::WhenMenuOpens(nullptr);
        uitest::ProcessEvents();
        TMenuItem* menu = ItemCaptioned(frmMain->Menu->GetItems(), Trim(title));
        ASSERT_NE(menu, nullptr) << title;
        for (const uitest::TShownMenuItem& s : shown) {
            if (s.Separator) continue;
            const std::string caption = Trim(StripHotkey(s.Caption));
            report.push_back(title + " > " + caption + (s.Enabled ? "" : " (off)"));
            EXPECT_EQ(s.Enabled, !idle.count(caption)) << title << " > " << caption;
            TMenuItem* item = ItemCaptioned(menu, caption);
            ASSERT_NE(item, nullptr) << caption;
            if (item->GetCount() > 0) {
                for (int i = 0; i < item->GetCount(); ++i) {
                    TMenuItem* sub = item->GetItem(i);
                    if (!sub->GetVisible() || sub->IsLine()) continue;
                    EXPECT_TRUE(HasWork(sub)) << caption << " > " << sub->GetCaption();
                }
                continue;
            }
            if (!s.Enabled) continue;
            EXPECT_TRUE(HasWork(item)) << caption;
            // The Window menu makes its list of windows again each time it opens.
            if (menu == frmMain->mnuWindows && !item->GetAction()) continue;
            EXPECT_TRUE(ChoosingReachesWork(item,
                                            [&] {
                                                uitest::WhenMenuOpens([caption] { uitest::ChooseMenuItem(caption); });
                                                uitest::ClickMenuBar(frmMain, top.Caption);
                                                uitest::WhenMenuOpens(nullptr);
                                                uitest::ProcessEvents();
                                            }))
                << title << " > " << caption;
        }
    }
    // File > New.. offers a new text document.
    TMenuItem* document = ItemCaptioned(ItemCaptioned(frmMain->mnuFile, "New.."), "Text Document");
    ASSERT_NE(document, nullptr);
    EXPECT_TRUE(document->GetVisible());
    EXPECT_TRUE(document->GetEnabled());
    EXPECT_TRUE(HasWork(document));
    for (const std::string& line : report) std::printf("%s\n", line.c_str());
}

TEST(BatchListOnX11, AClickChoosesAnItemOfTheFormatList) {
    if (!HaveTools()) GTEST_SKIP() << "xvfb-run or xdotool is not installed";
    x11check::RunChildOnDisplay("BatchListX11", kBatchListChild);
}

// Runs on the virtual display only: the batch dialog is the real modal one; its format list
// dropped by a click and an item clicked.
TEST_F(BatchListX11, ChildOnTheDisplay) {
    if (!std::getenv(kBatchListChild)) GTEST_SKIP() << "runs inside the X11 check";
    const std::string folder = dir_ + "Batch/";
    ASSERT_TRUE(ForceDirectories(folder));
    WritePicture(folder + "a.png", 40, 30);
    ASSERT_NO_FATAL_FAILURE(ShowIn(folder, "a.png"));
    ASSERT_EQ(frmMain->FileGrid->GetSelectedCount(), 1);

    Integer chosen = -1;
    bool dropped = false;
    TTimer watch(nullptr);
    watch.SetInterval(50);
    int ticks = 0;
    watch.OnTimer = [&](TObject*) {
        TdlgBatchConversion* dialog = nullptr;
        for (int i = 0; i < Screen->GetCustomFormCount(); ++i) {
            TCustomForm* form = Screen->GetCustomForm(i);
            if (!form->GetFormState().Contains(fsModal)) continue;
            // A modal form nobody answers would hold the test: after 30 s it is closed.
            if (++ticks > 600) form->SetModalResult(mrCancel);
            if (auto* d = dynamic_cast<TdlgBatchConversion*>(form))
                if (d->GetVisible()) dialog = d;
        }
        if (!dialog) return;
        watch.SetEnabled(false);
        TFilterComboBox* list = dialog->FilterComboBox1;
        EXPECT_EQ(list->GetItemIndex(), 0);
        XDoTool("mousemove --sync " + MiddleOf(list) + " click 1");
        dropped = uitest::WaitUntil([&] { return list->GetDroppedDown(); }, 10000);
        if (dropped) {
            // The fifth entry, "Portable Network Graphic(*.png)".
            const Integer h = list->GetItemHeight();
            XDoTool("mousemove --sync " + MiddleOf(list->GetListHandle(), {10, 4 * h + h / 2}) + " click 1");
            uitest::WaitUntil([&] { return list->GetItemIndex() == 4; }, 10000);
        }
        chosen = list->GetItemIndex();
        dialog->SetModalResult(mrCancel);
    };
    TDialogService* scripted = SetDialogService(nullptr);
    watch.SetEnabled(true);
    frmMain->actBatchConversion->Execute();
    watch.SetEnabled(false);
    SetDialogService(scripted);
    EXPECT_TRUE(dropped);
    EXPECT_EQ(chosen, 4);
}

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

#include "app/tests/program_x11.h"
#include "components/shell_tree.h"
#include "components/tests/x11_check.h"
#include "dbgrid/db_grid.h"
#include "dialogs/batch_conversion.h"
#include "dialogs/print_dialog.h"
#include "framework/actions.h"
#include "framework/dialog_service.h"
#include "framework/graphics.h"
#include "framework/list_controls.h"
#include "framework/menus.h"
#include "framework/printers.h"
#include "framework/testing/skips.h"
#include "framework/timer.h"
#include "framework/tree_view.h"
#include "imaging/formats/imago_io.h"
#include "imaging/img_view.h"

namespace {

const char* const kKeysChild = "LUMORA_MODIFIER_KEYS_X11_CHILD";
const char* const kWheelChild = "LUMORA_WHEEL_X11_CHILD";
const char* const kMenusChild = "LUMORA_MENUS_X11_CHILD";
const char* const kBatchListChild = "LUMORA_BATCH_LIST_X11_CHILD";
const char* const kFileMenuChild = "LUMORA_FILE_MENU_X11_CHILD";

using programx11::ItemCaptioned;
using programx11::WritePicture;

std::string TwoDigits(int N) {
    return std::string(1, char('0' + N / 10)) + char('0' + N % 10);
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

using InputX11 = ProgramX11;
class ModifierKeysX11 : public InputX11 {};
class WheelX11 : public InputX11 {};
class MenusX11 : public InputX11 {};
class BatchListX11 : public InputX11 {};
class FileMenuX11 : public InputX11 {};

using programx11::HaveTools;

}  // namespace

TEST(ModifierKeysOnX11, CtrlAndAltKeysNeverRunALetterCommand) {
    if (!HaveTools()) GTEST_SKIP() << "xvfb-run or xdotool is not installed";
    x11check::RunChildOnDisplay("ModifierKeysX11", kKeysChild);
}

// Runs on the virtual display only. xdotool lets Ctrl and Alt go before the letter, as a quick
// hand does.
TEST_F(ModifierKeysX11, ChildOnTheDisplay) {
    if (!std::getenv(kKeysChild)) LUMORA_CHILD_CASE_ONLY() << "runs inside the X11 check";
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
    if (!std::getenv(kWheelChild)) LUMORA_CHILD_CASE_ONLY() << "runs inside the X11 check";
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
    x11check::Click(tree, {-1, -1}, 5);
    EXPECT_TRUE(uitest::WaitUntil([&] { return tree->GetTopItem() != top; }, 10000));
    EXPECT_NE(uitest::Capture(tree).Pixels, treeBefore.Pixels);
    EXPECT_TRUE(grid->Focused());

    // Over the file list while the tree has the focus: the list scrolls.
    tree->SetFocus();
    Settle();
    ASSERT_TRUE(tree->Focused());
    const Integer first = grid->GetTopIndex();
    const uitest::TCapture gridBefore = uitest::Capture(grid);
    x11check::Click(grid, {-1, -1}, first > 0 ? 4 : 5);
    EXPECT_TRUE(uitest::WaitUntil([&] { return grid->GetTopIndex() != first; }, 10000));
    EXPECT_NE(uitest::Capture(grid).Pixels, gridBefore.Pixels);
}

TEST(MenusOnX11, EveryItemShownIsEnabledAsItsCommandIsAndReachesIt) {
    if (!HaveTools()) GTEST_SKIP() << "xvfb-run or xdotool is not installed";
    x11check::RunChildOnDisplay("MenusX11", kMenusChild, true);
}

// Runs on the virtual display only: a picture shown and selected in a listed folder.
TEST_F(MenusX11, ChildOnTheDisplay) {
    if (!std::getenv(kMenusChild)) LUMORA_CHILD_CASE_ONLY() << "runs inside the X11 check";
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
    const TPoint row{grid->GetClientWidth() / 2, rowY};
    std::vector<std::string> captions;
    for (const uitest::TShownMenuItem& item : RightClickMenu({grid, row})) {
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
        EXPECT_TRUE(ChoosingReachesWork(item, [&] { ChooseByRightClick({grid, row}, caption); })) << caption;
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
    const TPoint at{(node.Left + node.Right) / 2, (node.Top + node.Bottom) / 2};
    std::vector<std::string> folderCaptions;
    for (const uitest::TShownMenuItem& item : RightClickMenu({tree, at})) {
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
        EXPECT_TRUE(ChoosingReachesWork(item, [&] { ChooseByRightClick({tree, at}, caption); })) << caption;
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
        "Close All Secondary Windows",  // no other window is open
        "Add All Secondary Windows to Bookmarks",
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

TEST(FileMenuOnX11, EveryItemActsOnTheRowTheMenuWasOpenedOn) {
    if (!HaveTools()) GTEST_SKIP() << "xvfb-run or xdotool is not installed";
    x11check::RunChildOnDisplay("FileMenuX11", kFileMenuChild);
}

// Runs on the virtual display only: a.png is shown, the menu is opened on b.png's row, which
// becomes the current file before the chosen command runs.
TEST_F(FileMenuX11, ChildOnTheDisplay) {
    if (!std::getenv(kFileMenuChild)) LUMORA_CHILD_CASE_ONLY() << "runs inside the X11 check";
    const std::string folder = dir_ + "Rows/";
    ASSERT_TRUE(ForceDirectories(folder));
    WritePicture(folder + "a.png", 40, 30);
    WritePicture(folder + "b.png", 52, 20);
    env_.emplace_back("LUMORA_PRINT_DIR", dir_ + "print/");
    TPrinter* previous = SetPrinter(new TPrinter());
    Printer()->SetPrinterIndex(Printer()->GetPrinters()->GetCount() - 1);
    ASSERT_NO_FATAL_FAILURE(ShowIn(folder, "a.png"));
    auto showA = [&] {
        ASSERT_TRUE(frmMain->LoadFile(folder + "a.png", lhDirect));
        Settle();
        ASSERT_EQ(frmMain->CurrentFile.FullName, folder + "a.png");
        ASSERT_EQ(frmMain->FileGrid->GetSelectedCount(), 1);
    };

    // Each item, its work replaced by a record of what it would act on.
    std::vector<std::vector<std::string>> paths;
    for (const uitest::TShownMenuItem& item : RightClickMenu(SpotOf(folder + "b.png"))) {
        if (item.Separator) continue;
        TMenuItem* menuItem = ItemCaptioned(frmMain->popFiles->GetItems(), StripHotkey(item.Caption));
        ASSERT_NE(menuItem, nullptr) << item.Caption;
        if (menuItem->GetCount() == 0) {
            paths.push_back({StripHotkey(item.Caption)});
            continue;
        }
        for (int i = 0; i < menuItem->GetCount(); ++i)
            paths.push_back({StripHotkey(item.Caption), StripHotkey(menuItem->GetItem(i)->GetCaption())});
    }
    ASSERT_EQ(paths.size(), 14u);
    for (const std::vector<std::string>& path : paths) {
        SCOPED_TRACE(path.back());
        ASSERT_NO_FATAL_FAILURE(showA());
        TMenuItem* item = ItemCaptioned(frmMain->popFiles->GetItems(), path[0]);
        if (path.size() > 1) item = ItemCaptioned(item, path[1]);
        ASSERT_NE(item, nullptr);
        std::string current;
        Integer shownWidth = 0, selected = 0;
        const TNotifyEvent record = [&](TObject*) {
            current = frmMain->CurrentFile.FullName;
            shownWidth = frmMain->imgimage->GetBitmap()->GetWidth();
            selected = frmMain->FileGrid->GetSelectedCount();
        };
        TBasicAction* action = item->GetAction();
        TNotifyEvent& work = action ? action->OnExecute : item->OnClick;
        const TNotifyEvent kept = std::exchange(work, record);
        ChooseByRightClick(SpotOf(folder + "b.png"), path);
        work = kept;
        EXPECT_EQ(current, folder + "b.png");
        EXPECT_EQ(shownWidth, 52);
        EXPECT_EQ(selected, 1);
    }

    // Print.. from a thumbnail's menu prints the picture right-clicked.
    ASSERT_NO_FATAL_FAILURE(showA());
    frmMain->GridControl->SetFileDisplayMode(1);
    Settle();
    ASSERT_TRUE(uitest::WaitUntil([&] { return bool(SpotOf(folder + "b.png")); }, 10000));
    dialogs_.AnswerForm(mrOk, [](TCustomForm* Form) {
        auto* d = dynamic_cast<TdlgPrinter*>(Form);
        ASSERT_NE(d, nullptr);
        d->OKbtnClick(d->OKbtn);
    });
    dialogs_.Answer(mrOk);
    ChooseByRightClick(SpotOf(folder + "b.png"), "Print..");
    EXPECT_TRUE(FileExists(dir_ + "print/b.png.pdf"));
    EXPECT_FALSE(FileExists(dir_ + "print/a.png.pdf"));
    EXPECT_EQ(frmMain->CurrentFile.FullName, folder + "b.png");
    delete SetPrinter(previous);
}

TEST(BatchListOnX11, AClickChoosesAnItemOfTheFormatList) {
    if (!HaveTools()) GTEST_SKIP() << "xvfb-run or xdotool is not installed";
    x11check::RunChildOnDisplay("BatchListX11", kBatchListChild);
}

// Runs on the virtual display only: the batch dialog is the real modal one; its format list
// dropped by a click and an item clicked.
TEST_F(BatchListX11, ChildOnTheDisplay) {
    if (!std::getenv(kBatchListChild)) LUMORA_CHILD_CASE_ONLY() << "runs inside the X11 check";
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
        x11check::Click(list);
        dropped = uitest::WaitUntil([&] { return list->GetDroppedDown(); }, 10000);
        if (dropped) {
            // The fifth entry, "Portable Network Graphic(*.png)".
            const Integer h = list->GetItemHeight();
            x11check::Click(list->GetListHandle(), {10, 4 * h + h / 2});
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

#pragma once
// The program on a virtual display (the child half of an X11 check, components/tests/x11_check.h):
// pictures to show, where a control lies on the screen, keys typed into the main window and the
// menus a right-click opens, chosen as the user does.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/tests/program_test.h"
#include "catalogue/thumb_grid.h"
#include "components/tests/x11_check.h"
#include "components/toolbar.h"
#include "framework/graphics.h"
#include "framework/menus.h"
#include "framework/messages.h"
#include "framework/testing/tool_run.h"
#include "framework/timer.h"
#include "framework/tree_view.h"
#include "framework/window_backend.h"
#include "imaging/formats/imago_io.h"

namespace programx11 {

// A picture of W x H in one colour (teal by default), in the format of its name's extension.
inline void WritePicture(const std::string& Name, Integer W, Integer H, TColor Colour = clTeal) {
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(W, H);
    bitmap.GetCanvas()->GetBrush()->SetColor(Colour);
    bitmap.GetCanvas()->FillRect(TRect(0, 0, W, H));
    TImagoIO io(nullptr);
    io.SetAttachedBitmap(&bitmap);
    io.SaveToFile(Name);
}

// Where a user clicks: a client point of a control (none when Control is null).
struct TSpot {
    TControl* Control = nullptr;
    TPoint At{-1, -1};
    explicit operator bool() const { return Control != nullptr; }
};

// Gives every modal form open now the answer Result and cancels a message box open now.
inline void AnswerOpenDialogs(TModalResult Result) {
    bool answered = false;
    for (int i = 0; i < Screen->GetCustomFormCount(); ++i)
        if (Screen->GetCustomForm(i)->GetFormState().Contains(fsModal)) {
            Screen->GetCustomForm(i)->SetModalResult(Result);
            answered = true;
        }
    if (answered) return;
    try {
        uitest::CancelDialog();
    } catch (const EInvalidOperation&) {
        // (no message box is open either)
    }
}

// Arms Guard to answer the dialogs still open After milliseconds from now (AnswerOpenDialogs): a
// question the check's keys never reach would otherwise hold the check for ever.
inline void AnswerForgottenDialogs(TTimer& Guard, Integer After, TModalResult Result) {
    Guard.SetInterval(After);
    Guard.OnTimer = [Result](TObject*) { AnswerOpenDialogs(Result); };
    Guard.SetEnabled(true);
}

inline TMenuItem* ItemCaptioned(TMenuItem* Parent, const std::string& Caption) {
    for (int i = 0; i < Parent->GetCount(); ++i)
        if (Trim(StripHotkey(Parent->GetItem(i)->GetCaption())) == Caption) return Parent->GetItem(i);
    return nullptr;
}

// The xdotool command that gives the window Id the keyboard: under a window manager it is made
// the active window, without one it is focused (xdotool waits for either).
inline std::string FocusWindow(const std::string& Id) {
    const bool managed = testtools::RunTool("xdotool getactivewindow >/dev/null 2>&1").Status == 0;
    return (managed ? "windowactivate --sync " : "windowfocus --sync ") + Id;
}

inline bool HaveTools() {
    for (const char* tool : {"xvfb-run", "xdotool"})
        if (!x11check::HaveTool(tool)) return false;
    return true;
}

// The X server shows the window (Id, or W's).
inline bool Viewable(const std::string& Id) {
    return testtools::RunTool("xwininfo -id " + Id + " 2>&1").Output.find("IsViewable") != std::string::npos;
}
inline bool Viewable(TWinControl* W) {
    return W->HandleAllocated() && uitest::NativeWindowId(W) != 0 && Viewable(x11check::WindowId(W));
}

// The name xdotool gives a virtual key; empty for one it has no name for here.
inline std::string XKeyName(Word Key) {
    if (Key >= 'A' && Key <= 'Z') return std::string(1, char(Key - 'A' + 'a'));
    if (Key >= '0' && Key <= '9') return std::string(1, char(Key));
    if (Key >= VK_F1 && Key <= VK_F24) return "F" + std::to_string(Key - VK_F1 + 1);
    if (Key >= VK_NUMPAD0 && Key <= VK_NUMPAD9) return "KP_" + std::to_string(Key - VK_NUMPAD0);
    static const std::map<Word, const char*> names = {
        {VK_BACK, "BackSpace"},
        {VK_SPACE, "space"},
        {VK_LEFT, "Left"},
        {VK_UP, "Up"},
        {VK_RIGHT, "Right"},
        {VK_DOWN, "Down"},
        {VK_DELETE, "Delete"},
        {VK_HOME, "Home"},
        {VK_END, "End"},
        {VK_PRIOR, "Prior"},
        {VK_NEXT, "Next"},
        {VK_RETURN, "Return"},
        {VK_ESCAPE, "Escape"},
        {VK_MULTIPLY, "KP_Multiply"},
        {VK_ADD, "KP_Add"},
        {VK_SUBTRACT, "KP_Subtract"},
        {VK_DIVIDE, "KP_Divide"},
        {VK_OEM_2, "slash"},
        {VK_OEM_COMMA, "comma"},
        {VK_OEM_PERIOD, "period"},
        {VK_OEM_PLUS, "equal"},
        {VK_OEM_MINUS, "minus"},
    };
    const auto found = names.find(Key);
    return found == names.end() ? std::string() : found->second;
}

// What xdotool types for a shortcut, its modifiers held ("ctrl+shift+w"); empty for a key it has no
// name for here.
inline std::string XShortCutName(TShortCut ShortCut) {
    Word key = 0;
    TShiftState shift;
    ShortCutToKey(ShortCut, key, shift);
    const std::string name = XKeyName(key);
    if (name.empty()) return name;
    return std::string(shift.Contains(ssCtrl) ? "ctrl+" : "") + (shift.Contains(ssAlt) ? "alt+" : "") +
           (shift.Contains(ssShift) ? "shift+" : "") + name;
}

// Types the key xdotool names Name (with its modifiers, "ctrl+KP_Add") where the keyboard is.
// xdotool types a keypad digit by toggling Num Lock first, and leaves it toggled: it is toggled
// back, so that the next keypad digit is one again rather than Insert.
inline void TypeXKey(const std::string& Name) {
    const std::string key = Name.substr(Name.rfind('+') + 1);  // (npos + 1: the whole name)
    const bool keypadDigit = key.size() == 4 && key.rfind("KP_", 0) == 0 && std::isdigit((unsigned char)key[3]);
    x11check::XDoTool("key " + Name + (keypadDigit ? " Num_Lock" : ""));
}

// The window with the keyboard as xdotool names it (decimal), and a window's id written so.
inline std::string KeyboardWindow() {
    return Trim(testtools::RunTool("xdotool getwindowfocus 2>&1").Output);
}
inline std::string Decimal(TWinControl* W) {
    return std::to_string(uitest::NativeWindowId(W));
}
// The window the program counts active has the keyboard for the window system too: keys typed
// now are W's.
inline bool HasKeyboard(TWinControl* W) {
    return GetActiveWindow() == W && KeyboardWindow() == Decimal(W);
}

// The window manager's active window, as xprop reads it from the root window (xfwm4 writes a
// second window after it).
inline std::string ActiveWindow() {
    const std::string id =
        x11check::After(testtools::RunTool("xprop -root _NET_ACTIVE_WINDOW 2>&1").Output, "window id #");
    return id.substr(0, id.find(','));
}
// The windows the window manager manages, bottom first ("0x..."), and a window's title.
inline std::vector<std::string> Stacking() {
    const std::string out = testtools::RunTool("xprop -root _NET_CLIENT_LIST_STACKING 2>&1").Output;
    std::vector<std::string> ids;
    for (size_t at = out.find("0x"); at != std::string::npos; at = out.find("0x", at + 2))
        ids.push_back(out.substr(at, out.find_first_not_of("0123456789abcdefx", at) - at));
    return ids;
}
inline std::string NameOf(const std::string& Id) {
    return Trim(testtools::RunTool("xdotool getwindowname " + Id + " 2>&1").Output);
}
// Whether the window manager stacks the window Upper above the window Lower.
inline bool StackedAbove(const std::string& Upper, const std::string& Lower) {
    const std::vector<std::string> stack = Stacking();
    const auto upper = std::find(stack.begin(), stack.end(), Upper), lower = std::find(stack.begin(), stack.end(), Lower);
    return upper != stack.end() && lower != stack.end() && upper > lower;
}

// Steps of a user at the screen, taken one after the other by a timer while the program runs
// (inside the loops of its modal dialogs too): each acts once its condition holds, so a key meant
// for a dialog is typed once the dialog has the keyboard, however long it takes to come. A step
// whose condition has not held for two minutes fails the test, naming the step and whether a
// window manager runs, and the dialogs then open are cancelled: the test goes on to its end
// instead of holding its shard inside a dialog's loop.
class TUserScript {
public:
    struct Step {
        std::string Name;
        std::function<bool()> Ready;
        std::function<void()> Act;
    };
    explicit TUserScript(std::vector<Step> Steps) : FSteps(std::move(Steps)), FTimer(nullptr) {
        FTimer.SetInterval(100);
        FSince = std::chrono::steady_clock::now();
        FTimer.OnTimer = [this](TObject*) {
            if (FBusy || Done()) return;
            FBusy = true;
            Step& s = FSteps[FNext];
            if (s.Ready()) {
                ++FNext;
                FSince = std::chrono::steady_clock::now();
                s.Act();
            } else if (std::chrono::steady_clock::now() - FSince > std::chrono::minutes(2)) {
                const bool managed =
                    testtools::RunTool("xprop -root _NET_SUPPORTING_WM_CHECK 2>&1").Output.find("window id") !=
                    std::string::npos;
                ADD_FAILURE() << "the step \"" << s.Name << "\" was not ready after two minutes ("
                              << (managed ? "a window manager runs" : "no window manager runs") << ")";
                FNext = FSteps.size();
                AnswerOpenDialogs(mrCancel);
            }
            FBusy = false;
        };
        FTimer.SetEnabled(true);
    }
    bool Done() const { return FNext >= FSteps.size(); }
    std::string Waiting() const { return Done() ? "(done)" : FSteps[FNext].Name; }

private:
    std::vector<Step> FSteps;
    size_t FNext = 0;
    std::chrono::steady_clock::time_point FSince;
    bool FBusy = false;
    TTimer FTimer;
};

}  // namespace programx11

// The program on the virtual display, showing a file of a folder it lists in full details.
class ProgramX11 : public ProgramTest {
protected:
    // The program's own loop, idle turns included, until Condition holds (15 s at most, or
    // Milliseconds).
    static bool RunUntil(const std::function<bool()>& Condition, int Milliseconds = 15000) {
        return uitest::WaitUntil(
            [&] {
                uitest::IdleTurns(1);
                return Condition();
            },
            Milliseconds);
    }
    // Runs the loop until the keys the X server sent so far are handled: a Shift sent after them
    // to the window with the keyboard has come through. Between a dialog's close and the window
    // manager's next choice no window may have the keyboard (the X server names the root's
    // pointer, 1, or none): the Shift waits for one.
    static void HandleSentKeys() {
        bool seen = false;
        auto before = Application->OnMessage;
        Application->OnMessage = [&](TMsg& Msg, bool& Handled) {
            if (Msg.message == WM_KEYUP && Msg.wParam == VK_SHIFT) seen = true;
            if (before) before(Msg, Handled);
        };
        std::string focus;
        EXPECT_TRUE(RunUntil([&] {
            focus = programx11::KeyboardWindow();
            return focus.size() > 1 && focus.find_first_not_of("0123456789") == std::string::npos;
        })) << "no window has the keyboard: "
            << focus;
        x11check::XDoTool("key --window " + focus + " shift");
        EXPECT_TRUE(RunUntil([&] { return seen; })) << "the keys typed never came through";
        Application->OnMessage = before;
    }
    // What the program took of a key held down and let go.
    struct THeldKey {
        int Downs = 0;  // the presses, repeats included
        int Ups = 0;  // the releases: more than one when a repeat's release passed as the key's own
        bool EndedUp = false;  // the key's last message was its release
    };
    // Holds Key down where the keyboard is until the program has taken it going down Presses times
    // (the X server repeats a held key), lets go, and counts its presses until every key the X
    // server sent is handled. The window system tells a repeat's release from the key's own only
    // by the press that follows it at the same time: when that press is not yet read, the release
    // passes as the key's own and the press as a new one. So the count does not end at the first
    // release but at the last key sent.
    static THeldKey HoldKey(Word Key, int Presses = 4) {
        THeldKey held;
        auto before = Application->OnMessage;
        Application->OnMessage = [&](TMsg& Msg, bool& Handled) {
            if (Msg.wParam == Key && Msg.message == WM_KEYDOWN) {
                ++held.Downs;
                held.EndedUp = false;
            }
            if (Msg.wParam == Key && Msg.message == WM_KEYUP) {
                ++held.Ups;
                held.EndedUp = true;
            }
            if (before) before(Msg, Handled);
        };
        x11check::XDoTool("keydown " + programx11::XKeyName(Key));
        EXPECT_TRUE(RunUntil([&] { return held.Downs >= Presses; }))
            << "the held key went down " << held.Downs << " times";
        x11check::XDoTool("keyup " + programx11::XKeyName(Key));
        HandleSentKeys();
        Application->OnMessage = before;
        return held;
    }
    // Clicks the middle of C once the X server shows its window there (x11check::Click) and runs
    // the loop until the program has taken the click: its release has come through. A window
    // manager holds a press on a window until it has activated it, while keys typed meanwhile go on
    // to where the keyboard was; a key typed after this goes where the click put the keyboard.
    static void ClickTaken(TControl* C) {
        bool released = false;
        auto before = Application->OnMessage;
        Application->OnMessage = [&](TMsg& Msg, bool& Handled) {
            if (Msg.message == WM_LBUTTONUP) released = true;
            if (before) before(Msg, Handled);
        };
        x11check::Click(C);
        EXPECT_TRUE(RunUntil([&] { return released; })) << "the click on " << C->GetName() << " never came through";
        Application->OnMessage = before;
    }
    // The caption of the question Type makes the program ask (a form's, or a message box's as the
    // window manager has it), answered Cancel once it shows; empty when nothing was asked. A
    // message box is no form of ours: it shows once the window manager has given it the keyboard,
    // which until then is with the window the key was typed in (whose name is no question's).
    static std::string QuestionAskedBy(const std::function<void()>& Type) {
        std::string asked;
        const std::string typedIn = programx11::KeyboardWindow();
        programx11::TUserScript user({{"the question is asked",
                                       [&] {
                                           if (Application->ModalLevel() == 0) return false;
                                           if (TCustomForm* form = lumora_detail::ModalForm()) {
                                               asked = form->GetCaption();
                                               return programx11::Viewable(form);
                                           }
                                           const std::string box = programx11::KeyboardWindow();
                                           if (box == typedIn || box.size() < 2 ||
                                               box.find_first_not_of("0123456789") != std::string::npos)
                                               return false;
                                           asked = programx11::NameOf(box);
                                           return true;
                                       },
                                       [] { programx11::AnswerOpenDialogs(mrCancel); }}});
        Type();
        EXPECT_TRUE(RunUntil([&] { return user.Done() && Application->ModalLevel() == 0; }))
            << "nothing was asked (" << user.Waiting() << ")";
        return asked;
    }
    // ImageFormat: the image kinds' format record.
    void ShowIn(const std::string& Folder, const std::string& Name,
                const std::string& ImageFormat = "*.png;*.gif;#3#3#0#") {
        RunOnce();
        // Without the tip of the day and the getting-started form, which would stand over the
        // folder tree and the file list.
        Store(MainSettingsKey, {{"ImageFormat", ImageFormat},
                                {"FileDisplayMode", "0"},
                                {"TipsOnStart", "False"},
                                {"GetStarted", "False"}});
        StartListing(Folder);
        ASSERT_TRUE(frmMain->LoadFile(Folder + Name, lhDirect));
        Settle();
    }
    // Brings the main window to the front and types Keys (xdotool's) while the program runs on.
    static void TypeIntoWindow(const std::string& Keys) {
        const std::string id = std::to_string(uitest::NativeWindowId(frmMain));
        const std::string bound = "timeout " + std::to_string(x11check::kXDoToolSeconds) + " ";
        ASSERT_EQ(std::system(("(" + bound + "xdotool windowactivate --sync " + id + " 2>/dev/null; " + bound +
                               "xdotool windowfocus --sync " + id + " key --delay 80 " + Keys + ") &")
                                  .c_str()),
                  0);
    }
    // Types Keys into the main window: under a window manager once it has made the window the
    // active one (asked again until it has: a request before the window is managed is lost),
    // without one once the window has the keyboard.
    static void PressKeys(const std::string& Keys) {
        x11check::ServerRect(frmMain);
        x11check::XDoTool(programx11::FocusWindow(std::to_string(uitest::NativeWindowId(frmMain))) +
                          " key --delay 80 " + Keys);
    }
    // Where the file's row of the file grid, or its thumbnail, lies (none when the file list shows
    // neither).
    static programx11::TSpot SpotOf(const std::string& FullName) {
        if (frmMain->ThumbGrid->GetVisible()) {
            const Integer key = dmTempDB->FindKeyIDOfFile(FullName);
            TControl* grid = frmMain->ThumbGrid;
            for (Integer y = 2; y < grid->GetClientHeight(); y += 4)
                for (Integer x = 2; x < grid->GetClientWidth(); x += 4)
                    if (frmMain->ThumbGrid->GetKeyIDAtPoint(x, y) == key) return {grid, {x + 8, y + 8}};
            return {};
        }
        TgxDBGrid* grid = frmMain->FileGrid;
        const Integer x = grid->GetClientWidth() / 2;
        for (Integer y = 0; y < grid->GetClientHeight(); ++y) {
            if (grid->GetHitTestAt(x, y) != hcCell) continue;
            TgxTreeListNode* node = grid->GetNodeAt(x, y);
            if (!node) continue;
            TFileRecord rec;
            frmMain->GridControl->NodeToFileRecord(node, rec);
            if (rec.FullName == FullName) return {grid, {x, y + 3}};
        }
        return {};
    }
    // Right-clicks the spot once the X server shows its window there (x11check::PointAt).
    static void RightClick(const programx11::TSpot& At) {
        ASSERT_TRUE(At) << "nothing to right-click";
        x11check::Click(At.Control, At.At, 3);
    }
    // The items a right-click on the spot shows, the menu closed again.
    static std::vector<uitest::TShownMenuItem> RightClickMenu(const programx11::TSpot& At) {
        std::vector<uitest::TShownMenuItem> shown;
        bool opened = false;
        uitest::WhenMenuOpens([&] {
            shown = uitest::OpenMenuItems();
            opened = true;
            uitest::CloseMenus();
        });
        RightClick(At);
        EXPECT_TRUE(uitest::WaitUntil([&] { return opened; }, 15000)) << "no menu at " << At.At.X << "," << At.At.Y;
        uitest::WhenMenuOpens(nullptr);
        uitest::ProcessEvents();
        return shown;
    }
    // Chooses the item by the path (a submenu's item after the submenu's caption) of the menu that
    // Open opens.
    static void ChooseInMenu(const std::vector<std::string>& Path, const std::function<void()>& Open) {
        size_t step = 0;
        std::function<void()> choose = [&] {
            if (step >= Path.size()) return;
            const std::string caption = Path[step++];
            if (step < Path.size()) uitest::WhenMenuOpens(choose);
            uitest::ChooseMenuItem(caption);
        };
        uitest::WhenMenuOpens(choose);
        Open();
        EXPECT_TRUE(uitest::WaitUntil([&] { return step == Path.size(); }, 15000)) << Path.back();
        uitest::WhenMenuOpens(nullptr);
        uitest::ProcessEvents();
    }
    // ... of the menu a right-click on the spot opens.
    static void ChooseByRightClick(const programx11::TSpot& At, const std::vector<std::string>& Path) {
        ChooseInMenu(Path, [&] { RightClick(At); });
    }
    static void ChooseByRightClick(const programx11::TSpot& At, const std::string& Caption) {
        ChooseByRightClick(At, std::vector<std::string>{Caption});
    }
    // Clicks the favourite or recent folder Folder in the Quick Move window (made to float on the
    // screen) twice, as a user quick-moves the selected files there.
    static void DoubleClickQuickMoveFolder(const std::string& Folder) {
        TTreeView* quick = frmMain->trvQuickMove;
        frmMain->tbrquickmove->SetDockedTo(nullptr);
        frmMain->tbrquickmove->SetFloatingPosition({600, 380});
        frmMain->SetToolbarVisibility(frmMain->tbrquickmove, true);
        ASSERT_TRUE(RunUntil([&] { return programx11::Viewable(quick); }));
        TTreeNode* node = nullptr;
        for (TTreeNode* n = quick->GetItems()->GetFirstNode(); n && !node; n = n->GetNext())
            if (n->GetLevel() > 0 && IncludeTrailingPathDelimiter(n->GetText()) == IncludeTrailingPathDelimiter(Folder))
                node = n;
        ASSERT_NE(node, nullptr) << "the Quick Move window does not list " << Folder;
        node->MakeVisible();
        uitest::IdleTurns(1);
        const TRect r = node->DisplayRect(true);
        ASSERT_TRUE(x11check::PointAt(x11check::TopLevelId(quick), [&] {
            return quick->ClientToScreen({std::min(r.Left + 12, r.Right - 1), (r.Top + r.Bottom) / 2});
        }));
        x11check::XDoTool("click --repeat 2 --delay 60 1");
    }
    // ... of the menu bar's drop-down captioned Top.
    static void ChooseFromMenuBar(const std::string& Top, const std::vector<std::string>& Path) {
        ChooseInMenu(Path, [&] { uitest::ClickMenuBar(frmMain, Top); });
    }
};

// Popup lists and dialogs under a tiling window manager (i3) on a real X server: the test program
// runs itself again on a virtual display (xvfb-run) under i3, where xdotool clicks and xprop and
// xwininfo read the windows. Every form the sources declare is met: the forms a start shows, then
// those the menu commands open (the commands whose captions end in ".."), then the rest opened
// here; each is transient for a window of the program, as is every other window of the program
// the X server shows then but the main window, and every drop-down list in it opens above it and
// takes a click on its last but one item. The floating tool windows keep their place when they
// are hidden and shown. Skipped where i3 or those tools are missing
// (scripts/packages/window-manager.txt).

#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "app/new_window.h"
#include "app/options_dialog.h"
#include "app/tests/program_x11.h"
#include "catalogue/add_format.h"
#include "catalogue/choose_format.h"
#include "catalogue/formats_dialog.h"
#include "components/browse_folder.h"
#include "components/tests/x11_check.h"
#include "components/tool_window.h"
#include "dialogs/about_box.h"
#include "dialogs/attributes.h"
#include "dialogs/auto_rename.h"
#include "dialogs/batch_conversion.h"
#include "dialogs/confirm_change_files.h"
#include "dialogs/file_info.h"
#include "dialogs/file_list_export.h"
#include "dialogs/getting_started.h"
#include "dialogs/gif_editor.h"
#include "dialogs/html_wizard.h"
#include "dialogs/input.h"
#include "dialogs/insert_info.h"
#include "dialogs/jpeg_quality.h"
#include "dialogs/merge.h"
#include "dialogs/move.h"
#include "dialogs/new_password.h"
#include "dialogs/open_directory.h"
#include "dialogs/overwrite.h"
#include "dialogs/print_dialog.h"
#include "dialogs/progress.h"
#include "dialogs/quick_tips.h"
#include "dialogs/rename.h"
#include "dialogs/resize.h"
#include "dialogs/rotate.h"
#include "dialogs/splash.h"
#include "dialogs/thumb_sheet.h"
#include "dialogs/twain_dialog.h"
#include "dialogs/warning.h"
#include "dialogs/watch_directory.h"
#include "dialogs/zoom.h"
#include "framework/comctrls.h"
#include "framework/dialog_service.h"
#include "framework/list_controls.h"
#include "framework/menus.h"
#include "framework/testing/skips.h"
#include "framework/testing/tool_run.h"
#include "framework/timer.h"
#include "imaging/dialogs/io_previews_form.h"
#include "imaging/dialogs/previews_form.h"
#include "imaging/formats/avi_save_options.h"
#include "imaging/palette_dialog.h"
#include "platform/shell_properties.h"

namespace {

const char* const kDialogsChild = "LUMORA_POPUPS_DIALOGS_X11_CHILD";
const char* const kToolWindowsChild = "LUMORA_POPUPS_TOOL_WINDOWS_X11_CHILD";

void RunUnderI3(const char* Suite, const char* Variable) {
    for (const char* tool : {"xvfb-run", "xdotool", "xprop", "xwininfo", "convert"})
        if (!x11check::HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
    x11check::RunChildUnder(x11check::TManager::I3, Suite, Variable);
}

// The window the X server names as the one Id is transient for ("" when none).
std::string TransientFor(const std::string& Id) {
    return x11check::After(testtools::RunTool("xprop -id " + Id + " WM_TRANSIENT_FOR 2>&1").Output, "window id #");
}

// The windows of this program the X server shows, as xdotool finds them by the program's process.
std::vector<std::string> ShownWindows() {
    const std::string out =
        testtools::RunTool("xdotool search --onlyvisible --pid " + std::to_string(getpid()) + " 2>/dev/null").Output;
    std::vector<std::string> ids;
    for (size_t at = 0, end; at < out.size(); at = end + 1) {
        end = std::min(out.find('\n', at), out.size());
        if (end > at) ids.push_back(out.substr(at, end - at));
    }
    return ids;
}

// The forms the program's sources declare (each class whose ancestors reach TCustomForm, as
// LUMORA_CLASS names them in the headers of the program's folders), so that a form added later
// is met by the walk or fails it. The framework's own forms and the test gallery are not the
// program's; the scanner's forms are a module of their own, loaded through the scanner interface.
std::set<std::string> FormClassesInSources() {
    const char* source = std::getenv("LUMORA_TEST_SOURCE_DIR");
    if (!source) return {};
    const std::regex declared(R"(LUMORA_CLASS\(\s*(\w+)\s*,\s*(\w+)\s*\))");
    std::map<std::string, std::string> base;
    for (const char* folder :
         {"app", "catalogue", "components", "dbgrid", "dialogs", "imaging", "mailer", "platform", "treelist"}) {
        const std::filesystem::path root = std::filesystem::path(source) / folder;
        if (!std::filesystem::exists(root)) continue;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
            const std::string path = entry.path().generic_string();
            if (entry.path().extension() != ".h" || path.find("/tests/") != std::string::npos ||
                path.find("/sane_dsm/") != std::string::npos)
                continue;
            std::ifstream in(entry.path());
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            for (std::sregex_iterator m(text.begin(), text.end(), declared), end; m != end; ++m)
                base[(*m)[1]] = (*m)[2];
        }
    }
    std::set<std::string> forms;
    for (const auto& [name, parent] : base) {
        std::string up = parent;
        for (int depth = 0; depth < 32 && up != "TCustomForm" && up != "TForm" && base.count(up); ++depth)
            up = base[up];
        if (up == "TCustomForm" || up == "TForm") forms.insert(name);
    }
    return forms;
}

// The forms that are no dialogs: the main window, the viewer windows (windows of their own), the
// frame of a floating tool window (the drift check walks those) and a grid's popup bar.
bool IsNoDialog(const std::string& Class) {
    return Class == "TfrmMain" || Class == "TfrmNewWindow" || Class == "TFloatingWindowParent" ||
           Class == "TgxPopupToolBar";
}

// The forms no command of the main window opens of itself, which the walk opens as the program
// would, modally over the main window: those shown within another dialog, during an operation or
// a start, and those of the image library's own save options.
template <class TDialog>
TCustomForm* MakeForm() {
    return new TDialog(nullptr);
}
std::map<std::string, std::function<TCustomForm*()>> FormsOpenedHere(const std::string& Picture) {
    return {
        {"TAviSaveOptionsDialog", MakeForm<TAviSaveOptionsDialog>},
        {"TBrowseFolderForm", MakeForm<TBrowseFolderForm>},
        {"TImagoPaletteDialog", MakeForm<TImagoPaletteDialog>},
        {"TShellPropertiesForm", [Picture] { return new TShellPropertiesForm(nullptr, {Picture}); }},
        {"TdlgAboutBox_LM", MakeForm<TdlgAboutBox_LM>},
        {"TdlgAddFormat", MakeForm<TdlgAddFormat>},
        {"TdlgAttributes", MakeForm<TdlgAttributes>},
        {"TdlgAutoRename_LM", MakeForm<TdlgAutoRename_LM>},
        {"TdlgBatchConversion", MakeForm<TdlgBatchConversion>},
        {"TdlgChooseFormat", [] { return new TdlgChooseFormat(nullptr, nullptr); }},
        {"TdlgConfirmChangeFiles", MakeForm<TdlgConfirmChangeFiles>},
        {"TdlgFileInfo", MakeForm<TdlgFileInfo>},
        {"TdlgFileList", MakeForm<TdlgFileList>},
        {"TdlgFormats", MakeForm<TdlgFormats>},
        {"TdlgGIFEditor", MakeForm<TdlgGIFEditor>},
        {"TdlgHTMLWizard", MakeForm<TdlgHTMLWizard>},
        {"TdlgInput", MakeForm<TdlgInput>},
        {"TdlgJPEG", MakeForm<TdlgJPEG>},
        {"TdlgMerge", MakeForm<TdlgMerge>},
        {"TdlgMove", MakeForm<TdlgMove>},
        {"TdlgNewPassword", MakeForm<TdlgNewPassword>},
        {"TdlgOpenDirectory", MakeForm<TdlgOpenDirectory>},
        {"TdlgOptions", MakeForm<TdlgOptions>},
        {"TdlgOverwrite", MakeForm<TdlgOverwrite>},
        {"TdlgPreview", MakeForm<TdlgPreview>},
        {"TdlgPrinter", MakeForm<TdlgPrinter>},
        {"TdlgProgress", MakeForm<TdlgProgress>},
        {"TdlgQuickTips", MakeForm<TdlgQuickTips>},
        {"TdlgRename", MakeForm<TdlgRename>},
        {"TdlgResize", MakeForm<TdlgResize>},
        {"TdlgSplash_LM", MakeForm<TdlgSplash_LM>},
        {"TdlgThumbSheet", MakeForm<TdlgThumbSheet>},
        {"TdlgThumbSheetOptions", MakeForm<TdlgThumbSheetOptions>},
        {"TdlgTwain", MakeForm<TdlgTwain>},
        {"TdlgWarning", MakeForm<TdlgWarning>},
        {"TdlgZoom", MakeForm<TdlgZoom>},
        {"Tdlggettingstarted_LM", MakeForm<Tdlggettingstarted_LM>},
        {"Tdlginsertinfo", MakeForm<Tdlginsertinfo>},
        {"Tdlgrotate", MakeForm<Tdlgrotate>},
        {"Tdlgwatchdirectory", MakeForm<Tdlgwatchdirectory>},
        {"TfIOPreviews", MakeForm<TfIOPreviews>},
        {"TfPreviews", MakeForm<TfPreviews>},
    };
}

// The menu commands that open a dialog: every item whose caption ends in "..".
void DialogCommands(TMenuItem* Parent, std::vector<TMenuItem*>& Commands) {
    for (int i = 0; i < Parent->GetCount(); ++i) {
        TMenuItem* item = Parent->GetItem(i);
        if (item->GetCount() > 0) {
            DialogCommands(item, Commands);
            continue;
        }
        const std::string caption = Trim(item->GetCaption());
        if (caption.size() > 2 && caption.compare(caption.size() - 2, 2, "..") == 0) Commands.push_back(item);
    }
}

void CombosOf(TWinControl* Parent, std::vector<TCustomComboBox*>& Combos) {
    for (int i = 0; i < Parent->GetControlCount(); ++i) {
        auto* w = dynamic_cast<TWinControl*>(Parent->GetControl(i));
        if (!w) continue;
        if (auto* combo = dynamic_cast<TCustomComboBox*>(w)) Combos.push_back(combo);
        CombosOf(w, Combos);
    }
}

// The part of a control's client area its parents show, in its client coordinates.
TRect ShownPart(TWinControl* Control) {
    TRect shown{0, 0, Control->GetClientWidth(), Control->GetClientHeight()};
    for (TWinControl* p = Control->GetParent(); p; p = p->GetParent()) {
        const TPoint from = Control->ScreenToClient(p->ClientToScreen({0, 0}));
        shown.Left = std::max(shown.Left, from.X);
        shown.Top = std::max(shown.Top, from.Y);
        shown.Right = std::min(shown.Right, from.X + p->GetClientWidth());
        shown.Bottom = std::min(shown.Bottom, from.Y + p->GetClientHeight());
    }
    return shown;
}

// The dialogs answer as the check asks: a modal form is shown for real and checked on its first
// turn, then cancelled; message boxes, input boxes and common dialogs are cancelled.
class TCheckedDialogs : public TDialogService {
public:
    explicit TCheckedDialogs(std::function<void(TCustomForm*)> Check) : FCheck(std::move(Check)) {}
    Integer MessageDlg(const TDialogRequest&) override { return mrCancel; }
    bool InputQuery(const TDialogRequest&, std::string&) override { return false; }
    TModalResult ShowModal(TCustomForm* Form, const TDialogRequest&) override {
        return Form->RunModal([this](TCustomForm* F) {
            FCheck(F);
            F->SetModalResult(mrCancel);
        });
    }
    bool ExecuteDialog(const TDialogRequest&, TDialogAnswer&, const std::function<bool(TDialogAnswer&)>&) override {
        return false;
    }
    void Beep(UINT) override {}

private:
    std::function<void(TCustomForm*)> FCheck;
};

class PopupsX11 : public ProgramX11 {
protected:
    void StartWithPictures() {
        const std::string folder = dir_ + "Pictures/";
        ASSERT_TRUE(ForceDirectories(folder));
        for (const char* c : {"red", "green", "blue"})
            ASSERT_EQ(
                testtools::RunTool("convert -size 80x60 xc:" + std::string(c) + " '" + folder + c + ".png'").Status, 0);
        RunOnce();
        Store(MainSettingsKey, {{"ImageFormat", "*.png;#3#3#0#"}, {"TipsOnStart", "True"}, {"GetStarted", "True"}});
        StartListing(folder);
    }

    // The window is transient for another of the program's, and so is every other window of the
    // program the X server shows but the main window.
    static void ExpectTransient(TCustomForm* Form) {
        ASSERT_TRUE(RunUntil([&] { return programx11::Viewable(Form); })) << Form->GetCaption();
        EXPECT_NE(TransientFor(x11check::WindowId(Form)), "") << Form->GetCaption() << " is transient for nothing";
        const std::string main = programx11::Decimal(frmMain);
        for (const std::string& id : ShownWindows()) {
            if (id == main) continue;
            EXPECT_NE(TransientFor(id), "") << "the window " << id << " (" << programx11::NameOf(id) << ") shown with "
                                            << Form->GetCaption() << " is transient for nothing";
        }
    }

    // Each drop-down list of the form opens above it, as a click on its button opens it, and takes
    // a click on its last but one item. Lists on pages not shown are reached through their page.
    static void ExpectDropDownsChoose(TCustomForm* Form, int& Chosen) {
        std::vector<TCustomComboBox*> combos;
        CombosOf(Form, combos);
        for (TCustomComboBox* combo : combos) {
            const Integer count = combo->GetItems()->GetCount();
            if (count < 2 || combo->GetStyle() == csSimple) continue;
            for (TWinControl* p = combo->GetParent(); p; p = p->GetParent())
                if (auto* page = dynamic_cast<TTabSheet*>(p))
                    if (page->GetPageControl()) page->GetPageControl()->SetActivePage(page);
            uitest::IdleTurns(1);
            if (!combo->GetShowing() || !IsWindowEnabled(combo)) continue;
            SCOPED_TRACE(Form->GetCaption() + ", " + combo->GetName());
            // The last item is the current one: the list opens scrolled to its end.
            combo->SetItemIndex(count - 1);
            // On its button, within what its parents show of it (a row a page cuts is still
            // one the user can open).
            const TRect shown = ShownPart(combo);
            ASSERT_GT(shown.Bottom, shown.Top) << "no part of it shows";
            x11check::Click(combo, {combo->GetClientWidth() - 4, (shown.Top + shown.Bottom) / 2});
            ASSERT_TRUE(RunUntil([&] { return combo->GetDroppedDown(); }));
            auto* list = dynamic_cast<TWinControl*>(combo->GetListHandle());
            ASSERT_NE(list, nullptr);
            const Integer rows = std::min(count, combo->GetDropDownCount()), height = combo->GetItemHeight();
            x11check::Click(list, {list->GetClientWidth() / 2, (rows - 2) * height + height / 2});
            const bool chosen =
                RunUntil([&] { return !combo->GetDroppedDown() && combo->GetItemIndex() == count - 2; });
            if (combo->GetDroppedDown()) combo->SetDroppedDown(false);
            // (A list the click did not reach fails the form; its other lists are not tried.)
            ASSERT_TRUE(chosen) << "chose " << combo->GetItemIndex() << " of " << count;
            ++Chosen;
        }
    }

    static void CheckDialog(TCustomForm* Form, int& Chosen) {
        ExpectTransient(Form);
        ExpectDropDownsChoose(Form, Chosen);
    }
};
class PopupsDialogsX11 : public PopupsX11 {};
class PopupsToolWindowsX11 : public PopupsX11 {};

}  // namespace

TEST(PopupsDialogsOnX11, EveryDialogIsTransientAndItsDropDownsOpenAboveItUnderI3) {
    RunUnderI3("PopupsDialogsX11", kDialogsChild);
}

// Runs on the virtual display under i3 only.
TEST_F(PopupsDialogsX11, ChildOnTheDisplay) {
    if (!std::getenv(kDialogsChild)) LUMORA_CHILD_CASE_ONLY() << "runs inside the X11 check";
    StartWithPictures();
    int chosen = 0;
    std::set<std::string> met;
    TCheckedDialogs dialogs([&](TCustomForm* Form) {
        met.insert(Form->ClassName());
        CheckDialog(Form, chosen);
    });
    TDialogService* scripted = SetDialogService(&dialogs);
    // A question the check never reached is cancelled rather than holding it.
    TTimer guard(nullptr);
    // The forms a start shows (the tip of the day and Getting Started) first, then each command's.
    auto onScreen = [](TCustomForm* Form) {
        for (int j = 0; j < Screen->GetCustomFormCount(); ++j)
            if (Screen->GetCustomForm(j) == Form) return true;
        return false;
    };
    auto checkShownForms = [&] {
        for (int i = 0; i < Screen->GetCustomFormCount(); ++i) {
            TCustomForm* form = Screen->GetCustomForm(i);
            if (form == frmMain || !form->GetVisible() || form->GetFormState().Contains(fsModal)) continue;
            if (IsNoDialog(form->ClassName()) || dynamic_cast<TCustomToolWindowX*>(form)) continue;
            met.insert(form->ClassName());
            CheckDialog(form, chosen);
            form->Close();
            // (A form that frees itself as it closes leaves the screen's list.)
            RunUntil([&] { return !onScreen(form) || !form->GetVisible(); });
            i = -1;  // the list changes as forms close
        }
    };
    ASSERT_TRUE(RunUntil([&] { return Screen->GetCustomFormCount() > 1; }));
    checkShownForms();
    frmMain->GridControl->GotoFirst();
    std::vector<TMenuItem*> commands;
    DialogCommands(frmMain->GetMenu()->GetItems(), commands);
    ASSERT_GT(commands.size(), 10u);
    for (TMenuItem* item : commands) {
        uitest::IdleTurns(1);
        if (!item->GetEnabled() || !item->GetVisible()) continue;
        SCOPED_TRACE(StripHotkey(item->GetCaption()));
        programx11::AnswerForgottenDialogs(guard, 120000, mrCancel);
        try {
            item->Click();
        } catch (const std::exception& Failure) {
            ADD_FAILURE() << StripHotkey(item->GetCaption()) << ": " << Failure.what();
        }
        guard.SetEnabled(false);
        checkShownForms();
        ASSERT_TRUE(RunUntil([] { return Application->ModalLevel() == 0; }));
    }
    // The forms no command reached, opened here as the program opens a dialog; a form of the
    // sources that is neither reached nor opened here fails the walk.
    const std::set<std::string> declared = FormClassesInSources();
    ASSERT_GT(declared.size(), 20u) << "the sources' forms were not found";
    const auto openedHere = FormsOpenedHere(dir_ + "Pictures/red.png");
    for (const std::string& form : declared) {
        if (IsNoDialog(form) || met.count(form)) continue;
        SCOPED_TRACE(form);
        const auto opener = openedHere.find(form);
        if (opener == openedHere.end()) {
            ADD_FAILURE() << form << " is opened by no command and not here";
            continue;
        }
        TCustomForm* dialog = opener->second();
        // A form that shows itself as it is made (the progress of an insertion) is met shown.
        if (!dialog->GetVisible()) {
            programx11::AnswerForgottenDialogs(guard, 120000, mrCancel);
            try {
                dialog->ShowModal();
            } catch (const std::exception& Failure) {
                ADD_FAILURE() << form << ": " << Failure.what();
            }
            guard.SetEnabled(false);
        }
        checkShownForms();
        if (onScreen(dialog)) dialog->Free();
        EXPECT_EQ(met.count(form), 1u) << form << " was not shown";
    }
    for (const std::string& form : met)
        EXPECT_EQ(declared.count(form), 1u) << form << " is in no header of the sources";
    EXPECT_GT(chosen, 5);
    SetDialogService(scripted);
    Close();
}

TEST(PopupsToolWindowsOnX11, FloatingToolWindowsKeepTheirPlaceWhenHiddenAndShownUnderI3) {
    RunUnderI3("PopupsToolWindowsX11", kToolWindowsChild);
}

// Runs on the virtual display under i3 only.
TEST_F(PopupsToolWindowsX11, ChildOnTheDisplay) {
    if (!std::getenv(kToolWindowsChild)) LUMORA_CHILD_CASE_ONLY() << "runs inside the X11 check";
    StartWithPictures();
    int windows = 0;
    for (const TToolbarRecord& row : frmMain->ToolbarTable) {
        TCustomToolWindowX* bar = row.Kind == trkToolWindow ? row.Control : nullptr;
        if (!bar) continue;
        SCOPED_TRACE(row.Name);
        if (!bar->GetFloating()) continue;
        ++windows;
        // Shown, and once the window manager has placed it, where the program has it.
        auto settled = [&] {
            if (!RunUntil([&] { return programx11::Viewable(bar); })) return false;
            return RunUntil([&] {
                const TRect r = x11check::ServerRect(bar);
                return r.Left == bar->GetLeft() && r.Top == bar->GetTop();
            });
        };
        bar->SetVisible(true);
        ASSERT_TRUE(settled()) << "the program and the X server do not agree where the window is";
        const TRect first = x11check::ServerRect(bar);
        for (int round = 0; round < 2; ++round) {
            bar->SetVisible(false);
            ASSERT_TRUE(RunUntil([&] { return !programx11::Viewable(bar); }));
            bar->SetVisible(true);
            ASSERT_TRUE(settled()) << "round " << round;
            const TRect again = x11check::ServerRect(bar);
            EXPECT_EQ(again.Left, first.Left) << "round " << round;
            EXPECT_EQ(again.Top, first.Top) << "round " << round;
        }
    }
    EXPECT_GE(windows, 1);
    Close();
}

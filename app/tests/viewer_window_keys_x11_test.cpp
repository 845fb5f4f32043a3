// The keys of a viewer window ("N") on a virtual display, under openbox and under i3: a window
// opened on a file of each kind of the catalogue's list, one click in its view, then every key the
// key rule gives a viewer window's view (app/key_rules.h) and every shortcut of the window's own
// actions and menus, each doing its work there. Skipped when the tools are missing.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "app/key_rules.h"
#include "app/new_window.h"
#include "app/tests/program_x11.h"
#include "catalogue/lm_types.h"
#include "components/mm_display.h"
#include "components/tests/x11_check.h"
#include "framework/comctrls.h"
#include "framework/dialog_service.h"
#include "framework/file_utils.h"
#include "framework/math_utils.h"
#include "framework/testing/fake_media.h"
#include "framework/testing/skips.h"
#include "framework/timer.h"
#include "framework/window_backend.h"
#include "imaging/img_view.h"

namespace {

const char* const kViewerKeysChild = "LUMORA_VIEWER_WINDOW_KEYS_X11_CHILD";
// The files the child opens viewer windows on: "file,file".
const char* const kViewerKeysFiles = "LUMORA_VIEWER_WINDOW_KEYS_FILES";

// The file of each kind of the catalogue's list that the check writes.
const std::map<TLMFileTypes, std::string>& ViewerKeysFileOfKind() {
    static const std::map<TLMFileTypes, std::string> files = {
        {lmImage, "v-pic.png"},    {lmText, "v-notes.txt"},  {lmSound, "v-tune.wav"}, {lmVideo, "v-clip.avi"},
        {lmOffice, "v-page.html"}, {lmCustom, "v-mine.cst"}, {lmOther, "v-other.xyz"}};
    return files;
}

// A viewer window on a file of every kind of the catalogue's list; a kind without a file is a case
// naming no file of the check, which fails. (A picture that could not be read opens no window.)
std::vector<std::string> ViewerKeysCases() {
    std::vector<std::string> cases;
    for (int kind = lmImage; kind < lmnone; ++kind) {
        const auto file = ViewerKeysFileOfKind().find(TLMFileTypes(kind));
        cases.push_back(file == ViewerKeysFileOfKind().end() ? "no-file-of-kind-" + std::to_string(kind)
                                                             : file->second);
    }
    return cases;
}

// The check goes in parts of a few cases, each a program start of its own, so that a part stays
// well within a test's time limit on a loaded machine.
constexpr size_t kViewerKeysCasesPerPart = 3;

size_t ViewerKeysParts() {
    return (ViewerKeysCases().size() + kViewerKeysCasesPerPart - 1) / kViewerKeysCasesPerPart;
}

class ViewerWindowKeysOnX11 : public ::testing::TestWithParam<std::tuple<x11check::TManager, size_t>> {};

class ViewerWindowKeysX11 : public ProgramX11 {
protected:
    TFakeMediaScope media_;
    // The system's mixer, whose volume the media's keys move.
    TPrivatePulseServer pulse_;
};

// The control of Viewer's main panel that shows its file: the picture, the media panel, the text's
// panel or the web page.
TWinControl* ShownViewerView(TfrmNewWindow* Viewer) {
    for (int i = 0; i < Viewer->MainPanel->GetControlCount(); ++i)
        if (auto* c = dynamic_cast<TWinControl*>(Viewer->MainPanel->GetControl(i)); c && c->GetVisible()) return c;
    return nullptr;
}

// A shortcut of a viewer window and what it runs: an action, else a menu item's click.
struct TViewerShortCut {
    TShortCut ShortCut = scNone;
    TBasicAction* Action = nullptr;
    TMenuItem* Item = nullptr;
};

// Every shortcut of Viewer: those of its own actions (their second ones too), then those of its
// menus' items that no action of it has.
std::vector<TViewerShortCut> ViewerShortCuts(TfrmNewWindow* Viewer) {
    std::vector<TViewerShortCut> found;
    auto listed = [&](TShortCut ShortCut) {
        return std::any_of(found.begin(), found.end(),
                           [ShortCut](const TViewerShortCut& S) { return S.ShortCut == ShortCut; });
    };
    for (int i = 0; i < Viewer->ActionList1->GetActionCount(); ++i) {
        auto* action = dynamic_cast<TCustomAction*>(Viewer->ActionList1->GetAction(i));
        if (!action) continue;
        if (action->GetShortCut() != scNone) found.push_back({action->GetShortCut(), action, nullptr});
        for (TShortCut more : action->GetSecondaryShortCuts()) found.push_back({more, action, nullptr});
    }
    std::function<void(TMenuItem*)> itemsOf = [&](TMenuItem* Parent) {
        for (int i = 0; i < Parent->GetCount(); ++i) {
            TMenuItem* item = Parent->GetItem(i);
            if (item->GetShortCut() != scNone && !listed(item->GetShortCut()))
                found.push_back({item->GetShortCut(), item->GetAction(), item->GetAction() ? nullptr : item});
            itemsOf(item);
        }
    };
    for (int i = 0; i < Viewer->GetComponentCount(); ++i)
        if (auto* menu = dynamic_cast<TMenu*>(Viewer->GetComponent(i))) itemsOf(menu->GetItems());
    return found;
}

// The shortcut closes Viewer (and perhaps other windows): it is walked after the others.
bool ClosesViewer(TfrmNewWindow* Viewer, const TViewerShortCut& S) {
    return S.Action && (S.Action == Viewer->actClose || S.Action == frmMain->actCloseAllSecondaryWindows);
}

}  // namespace

// A program start for each part of the check, under openbox and under i3.
TEST_P(ViewerWindowKeysOnX11, EveryKeyOfAViewerWindowDoesItsWorkInItsViewAfterAClick) {
    if (!programx11::HaveTools() || !x11check::HaveTool("xwininfo")) GTEST_SKIP() << "xvfb-run or xdotool is missing";
    const auto [manager, part] = GetParam();
    const std::vector<std::string> cases = ViewerKeysCases();
    std::string list;
    for (size_t i = part * kViewerKeysCasesPerPart; i < std::min(cases.size(), (part + 1) * kViewerKeysCasesPerPart);
         ++i)
        list += (list.empty() ? "" : ",") + cases[i];
    ASSERT_FALSE(list.empty());
    SCOPED_TRACE(list);
    x11check::RunChildUnder(manager, "ViewerWindowKeysX11", kViewerKeysChild, "1024x768x24",
                            std::string(kViewerKeysFiles) + "=" + list);
}

INSTANTIATE_TEST_SUITE_P(Walk, ViewerWindowKeysOnX11,
                         ::testing::Combine(::testing::Values(x11check::TManager::Openbox, x11check::TManager::I3),
                                            ::testing::Range(size_t(0), ViewerKeysParts())),
                         [](const ::testing::TestParamInfo<ViewerWindowKeysOnX11::ParamType>& Info) {
                             return x11check::ManagerName(std::get<0>(Info.param)) + "_part" +
                                    std::to_string(std::get<1>(Info.param) + 1);
                         });

// Runs on the virtual display under a window manager. For each file of the part: a viewer window
// opened on it beside another one, a click in its view gives the view the keyboard, then every key
// of the rule's table for a viewer window, each waiting for its work: the other window brought to
// the front (and this one clicked back), the load's cancel asked, the zoom changed, a fit toggled
// (and typed again to toggle it back), the volume moved; nothing for a kind the key does not act
// on. After each the keyboard is still in the view.
TEST_F(ViewerWindowKeysX11, ChildOnTheDisplay) {
    if (!std::getenv(kViewerKeysChild)) LUMORA_CHILD_CASE_ONLY() << "runs inside the X11 check";
    const std::string folder = dir_ + "Viewers/";
    ASSERT_TRUE(ForceDirectories(folder));
    programx11::WritePicture(folder + "v-pic.png", 60, 40);
    programx11::WritePicture(folder + "w-other-window.png", 40, 30);
    auto write = [&](const std::string& Name, const std::string& Text) { std::ofstream(folder + Name) << Text; };
    write("v-notes.txt", "alpha beta gamma\n");
    write("v-page.html", "<html><body><p>A page</p></body></html>\n");
    write("v-clip.avi", "a video");
    write("v-tune.wav", "a sound");
    write("v-mine.cst", "of the user's own kind");
    write("v-other.xyz", "of no kind shown");
    TFakeMediaEngine::Files()[folder + "v-clip.avi"] = {4000, {320, 240}, 25};
    TFakeMediaEngine::Files()[folder + "v-tune.wav"] = {95000, {}, 0};
    RunOnce();
    Store(MainSettingsKey, {{"ImageFormat", "*.png;#3#3#0#"},
                            {"TextFormat", "*.txt;#3#3#0#"},
                            {"SoundFormat", "*.wav;#3#3#0#"},
                            {"VideoFormat", "*.avi;#3#3#0#"},
                            {"OfficeFormat", "*.html;#3#3#0#"},
                            {"CustomFormat", "*.cst;#3#3#0#"},
                            {"OtherFormat", "*.xyz;#3#3#0#"},
                            {"FileDisplayMode", "0"},
                            {"NewWindowFullSize", "True"},
                            {"NewWindowWidth", "420"},
                            {"NewWindowHeight", "300"},
                            {"TipsOnStart", "False"},
                            {"GetStarted", "False"}});
    StartListing(ExcludeTrailingPathDelimiter(folder));
    std::printf("the mixer %s\n", frmMain->trkVol->GetEnabled() ? "works" : "is missing");
    for (bool& warning : frmMain->Settings.WarningVisible) warning = false;

    TDialogService* scripted = SetDialogService(nullptr);
    TTimer guard(nullptr);
    programx11::AnswerForgottenDialogs(guard, 120000, mrCancel);
    auto focusName = [] {
        TWinControl* focus = GetFocus();
        if (!focus) return std::string("nothing");
        TCustomForm* form = GetParentForm(focus);
        return (form && form != focus ? form->GetCaption() + ": " : std::string()) + focus->GetName();
    };
    // Opens a viewer window on Name, shown in the main window first, and waits until it is on the
    // screen and active.
    auto open = [&](const std::string& Name) -> TfrmNewWindow* {
        EXPECT_TRUE(frmMain->LoadFile(folder + Name, lhDirect));
        Settle();
        EXPECT_EQ(frmMain->CurrentFile.Name, Name);
        std::vector<TfrmNewWindow*> before;
        for (int i = 0; i < Screen->GetCustomFormCount(); ++i)
            if (auto* f = dynamic_cast<TfrmNewWindow*>(Screen->GetCustomForm(i))) before.push_back(f);
        frmMain->actNewWindow->Execute();
        TfrmNewWindow* opened = nullptr;
        for (int i = 0; i < Screen->GetCustomFormCount(); ++i)
            if (auto* f = dynamic_cast<TfrmNewWindow*>(Screen->GetCustomForm(i));
                f && std::find(before.begin(), before.end(), f) == before.end())
                opened = f;
        EXPECT_NE(opened, nullptr) << "no viewer window opened on " << Name;
        if (!opened) return nullptr;
        EXPECT_TRUE(RunUntil([&] { return programx11::Viewable(opened) && Screen->GetActiveForm() == opened; }))
            << "the viewer window on " << Name << " is not active: " << focusName();
        return opened;
    };
    // A click in the middle of the view the window shows its file in: the view takes the keyboard.
    auto clickView = [&](TfrmNewWindow* Viewer) {
        TWinControl* view = ShownViewerView(Viewer);
        ASSERT_NE(view, nullptr) << "no view shows";
        ASSERT_TRUE(x11check::PointAt(x11check::TopLevelId(view), [&] {
            return view->ClientToScreen({view->GetClientWidth() / 2, view->GetClientHeight() / 2});
        }));
        x11check::XDoTool("click 1");
        ASSERT_TRUE(RunUntil([&] {
            TWinControl* focus = GetFocus();
            return Screen->GetActiveForm() == Viewer && focus && (focus == view || view->ContainsControl(focus));
        })) << view->GetName()
            << " did not take the keyboard: " << focusName();
    };
    auto inView = [](TfrmNewWindow* Viewer) {
        TWinControl* focus = GetFocus();
        TWinControl* view = ShownViewerView(Viewer);
        return Screen->GetActiveForm() == Viewer && focus && view && (focus == view || view->ContainsControl(focus));
    };

    // The window is on the screen still (a closed one is freed).
    auto isOpen = [](TCustomForm* Form) {
        for (int i = 0; i < Screen->GetCustomFormCount(); ++i)
            if (Screen->GetCustomForm(i) == Form) return true;
        return false;
    };
    // An empty list of bookmarks, loaded again after a shortcut adds one.
    const std::string noBookmarks = dir_ + "none.bkmk";
    std::ofstream(noBookmarks).flush();
    ASSERT_TRUE(dmTempDB->BookmarkFileLines().empty());

    // Another viewer window, for the keys that go from window to window.
    TfrmNewWindow* other = open("w-other-window.png");
    ASSERT_NE(other, nullptr);

    const char* partFiles = std::getenv(kViewerKeysFiles);
    ASSERT_NE(partFiles, nullptr);
    std::vector<std::string> walked;
    std::istringstream files(partFiles);
    for (std::string file; std::getline(files, file, ',');) {
        SCOPED_TRACE(file + " under " + programx11::NameOf(programx11::ActiveWindow()));
        ASSERT_TRUE(FileExists(folder + file)) << "no file of the check: " << file;
        TfrmNewWindow* viewer = open(file);
        ASSERT_NE(viewer, nullptr);
        ASSERT_FALSE(HasFatalFailure());
        const TLMFileTypes kind = viewer->GetFile().FileType;
        const bool zooms = kind == lmImage || kind == lmVideo, media = kind == lmVideo || kind == lmSound;
        clickView(viewer);
        ASSERT_FALSE(HasFatalFailure());

        // What a key does: its work done (Done), and what puts the window back (Undo: the key typed
        // again where it toggles, this window clicked back where another came to the front).
        // A shortcut's work may be a question instead (Asks: the caption of the dialog it opens,
        // which is cancelled), or closing the window (Closes).
        struct TViewerWork {
            std::string What;
            std::function<bool()> Done;
            std::function<void()> Undo;
            std::string Asks = {};
            bool Closes = false;
        };
        auto nothing = [](const std::string& Why) { return TViewerWork{"nothing: " + Why, [] { return true; }, {}}; };
        // This window brought back to the front and clicked.
        auto backToViewer = [&] {
            frmMain->DisplayForm(viewer, false);
            EXPECT_TRUE(RunUntil([&] { return Screen->GetActiveForm() == viewer; }))
                << "the viewer window did not come back: " << focusName();
            clickView(viewer);
        };
        // The other window comes to the front, and this one is brought back and clicked.
        auto otherInFront = [&](const std::string& What) {
            return TViewerWork{What, [&] { return Screen->GetActiveForm() == other; }, backToViewer};
        };
        auto workOf = [&](const TViewerWindowKey& K, const std::string& Name) -> TViewerWork {
            auto toggled = [&](const std::string& What, std::function<bool()> State) {
                const bool was = State();
                return TViewerWork{What, [State, was] { return State() != was; },
                                   [State, was, Name] {
                                       programx11::TypeXKey(Name);
                                       EXPECT_TRUE(RunUntil([&] { return State() == was; })) << Name << " typed again";
                                   }};
            };
            switch (K.Command) {
                case TViewerKeyCommand::PreviousWindow:
                case TViewerKeyCommand::NextWindow: return otherInFront("the other window in front");
                case TViewerKeyCommand::RandomWindow: {
                    if (Screen->GetCustomFormCount() < 4) return nothing("fewer than four forms");
                    // The first draw names the other window (the generator is the program's own).
                    const Integer count = Screen->GetCustomFormCount();
                    LongWord seed = 1;
                    for (; seed < 100000; ++seed) {
                        RandSeed = seed;
                        if (Screen->GetCustomForm(1 + Random(count - 1)) == other) break;
                    }
                    EXPECT_LT(seed, 100000u) << "no draw names the other window";
                    RandSeed = seed;
                    return otherInFront("the other window in front at random");
                }
                case TViewerKeyCommand::CancelLoading: {
                    const Integer asked = viewer->CancelCount;
                    return {"the load's cancel asked", [viewer, asked] { return viewer->CancelCount > asked; }, {}};
                }
                case TViewerKeyCommand::ZoomIn:
                case TViewerKeyCommand::ZoomOut: {
                    if (!zooms) return nothing("the kind has no zoom");
                    const Integer zoom = viewer->spnZoom;
                    return {"the zoom changed", [viewer, zoom] { return viewer->spnZoom != zoom; }, {}};
                }
                case TViewerKeyCommand::StretchToFit:
                    return toggled("stretch toggled", [viewer, kind] {
                        return kind == lmVideo ? viewer->VideoStretch : viewer->ImageStretch;
                    });
                case TViewerKeyCommand::ShrinkToFit:
                    return toggled("shrink toggled", [viewer, kind] {
                        return kind == lmVideo ? viewer->VideoShrink : viewer->ImageShrink;
                    });
                case TViewerKeyCommand::Quieter:
                case TViewerKeyCommand::Louder: {
                    if (!media) return nothing("no media shows");
                    TTrackBar* volume = frmMain->trkVol;
                    if (!volume->GetEnabled()) return nothing("no mixer here");
                    // (Halfway, so that either key moves it.)
                    volume->SetPosition((volume->GetMin() + volume->GetMax()) / 2);
                    const Integer was = volume->GetPosition();
                    return {"the volume moved", [volume, was] { return volume->GetPosition() != was; }, {}};
                }
            }
            return {"(no work known)", [] { return false; }, {}};
        };

        for (const TViewerWindowKey& key : ViewerWindowKeys()) {
            const std::string name = programx11::XKeyName(key.Key);
            ASSERT_FALSE(name.empty()) << "no xdotool name for the key " << key.Key;
            const std::string typed = (key.WithCtrl ? "ctrl+" : "") + name;
            SCOPED_TRACE("key " + typed);
            TViewerWork work = workOf(key, typed);
            programx11::TypeXKey(typed);
            HandleSentKeys();
            EXPECT_TRUE(RunUntil(work.Done))
                << typed << " did not do its work (" << work.What << "); the keyboard is with " << focusName();
            if (work.Undo) {
                work.Undo();
                HandleSentKeys();
            }
            walked.push_back(file + " x " + typed + ": " + work.What);
            // The keyboard is still in the view: the next key acts there.
            EXPECT_TRUE(RunUntil([&] { return inView(viewer); }))
                << "after " << typed << " the keyboard is with " << focusName();
            if (!inView(viewer)) clickView(viewer);
            if (HasFatalFailure()) break;
        }
        ASSERT_FALSE(HasFatalFailure());

        // Then every shortcut of the window, read from it, each waiting for its work: the window
        // asked for comes to the front (and this one is clicked back), the load's cancel asked,
        // the window's size kept as the default, its bars shown again, its dialogs opened (and
        // cancelled), a bookmark added, the windows closed.
        auto shortCutWork = [&](const TViewerShortCut& S) -> TViewerWork {
            TBasicAction* action = S.Action;
            TLumoraSettings& settings = frmMain->Settings;
            // An action that is off for the kind leaves its key to the main window's shortcuts,
            // which serve every window: the main window's action of that key runs (its work is
            // recorded here rather than done) unless it is off too.
            if (auto* own = dynamic_cast<TCustomAction*>(action);
                own && own->GetOwner() == viewer && !own->GetEnabled()) {
                TCustomAction* mainAction = nullptr;
                for (int i = 0; i < frmMain->ActionList1->GetActionCount() && !mainAction; ++i)
                    if (auto* a = dynamic_cast<TCustomAction*>(frmMain->ActionList1->GetAction(i));
                        a && a->GetShortCut() == S.ShortCut)
                        mainAction = a;
                if (!mainAction || !mainAction->GetEnabled())
                    return nothing(own->GetName() + " is off for the kind, and the main window's shortcut too");
                auto ran = std::make_shared<bool>(false);
                TNotifyEvent kept = std::exchange(mainAction->OnExecute, [ran](TObject*) { *ran = true; });
                return {"the main window's " + mainAction->GetName() + " (" + own->GetName() + " is off for the kind)",
                        [ran] { return *ran; }, [mainAction, kept] { mainAction->OnExecute = kept; }};
            }
            if (action == viewer->actNext) return otherInFront("the next window in front");
            if (action == viewer->ActMainWindow)
                return {"the main window in front", [] { return Screen->GetActiveForm() == frmMain; }, backToViewer};
            if (action == viewer->actStopLoading) {
                const Integer asked = viewer->CancelCount;
                return {"the load's cancel asked", [&, asked] { return viewer->CancelCount > asked; }, {}};
            }
            if (action == viewer->actSaveSettings) {
                // (A height no window has: the one kept is the window's, or its maximised mark.)
                const Integer height = settings.NewWindowHeight, width = settings.NewWindowWidth;
                const auto bars = settings.ToolbarVisible;
                const bool icon = settings.ShowNewWindowIcon;
                settings.NewWindowHeight = -2;
                return {"the window's size kept", [&settings] { return settings.NewWindowHeight != -2; },
                        [&settings, height, width, bars, icon] {
                            settings.NewWindowHeight = height;
                            settings.NewWindowWidth = width;
                            settings.ToolbarVisible = bars;
                            settings.ShowNewWindowIcon = icon;
                        }};
            }
            if (action == viewer->actResetSettings) {
                viewer->actStatusBar->Execute();
                EXPECT_FALSE(viewer->Statusbar->GetVisible()) << "the status bar did not hide";
                return {"the window's bars shown again", [&] { return viewer->Statusbar->GetVisible(); }, {}};
            }
            if (action == viewer->actPrint) return {"asked", {}, {}, "Print Image"};
            if (action == viewer->actBookmark)
                // (Emptied again after: a file is bookmarked once.)
                return {"a bookmark added", [] { return !dmTempDB->BookmarkFileLines().empty(); },
                        [&] { EXPECT_TRUE(dmTempDB->LoadBookmarkFile(noBookmarks, false)); }};
            if (action == viewer->actFileInfo) return {"asked", {}, {}, "File Information"};
            if (action == viewer->actClose) return {"the window closed", [&] { return !isOpen(viewer); }, {}, "", true};
            if (action == frmMain->actCloseAllSecondaryWindows)
                return {"every viewer window closed", [&] { return !isOpen(viewer) && !isOpen(other); }, {}, "", true};
            return {"(no work known)", [] { return false; }, {}};
        };
        std::vector<TShortCut> shortCuts;
        {
            std::vector<TViewerShortCut> found = ViewerShortCuts(viewer);
            std::stable_partition(found.begin(), found.end(),
                                  [&](const TViewerShortCut& S) { return !ClosesViewer(viewer, S); });
            for (const TViewerShortCut& s : found) shortCuts.push_back(s.ShortCut);
        }
        for (TShortCut shortCut : shortCuts) {
            // A window closed by the shortcut before is opened again for the next.
            if (!isOpen(viewer)) {
                viewer = open(file);
                ASSERT_NE(viewer, nullptr);
                clickView(viewer);
                ASSERT_FALSE(HasFatalFailure());
            }
            const std::vector<TViewerShortCut> now = ViewerShortCuts(viewer);
            const auto found = std::find_if(now.begin(), now.end(),
                                            [shortCut](const TViewerShortCut& S) { return S.ShortCut == shortCut; });
            ASSERT_NE(found, now.end());
            const std::string typed = programx11::XShortCutName(shortCut);
            ASSERT_FALSE(typed.empty()) << "no xdotool name for the shortcut " << ShortCutToText(shortCut);
            SCOPED_TRACE("shortcut " + typed);
            TViewerWork work = shortCutWork(*found);
            if (work.Asks.empty()) {
                programx11::TypeXKey(typed);
                HandleSentKeys();
                EXPECT_TRUE(RunUntil(work.Done))
                    << typed << " did not do its work (" << work.What << "); the keyboard is with " << focusName();
            } else {
                const std::string asked = QuestionAskedBy([&] { programx11::TypeXKey(typed); });
                EXPECT_EQ(asked, work.Asks) << typed << "; the keyboard is with " << focusName();
                work.What += " \"" + work.Asks + "\"";
            }
            if (work.Undo) {
                work.Undo();
                HandleSentKeys();
            }
            walked.push_back(file + " x " + typed + ": " + work.What);
            if (work.Closes) continue;
            // The keyboard is still in the view: the next shortcut acts there.
            EXPECT_TRUE(RunUntil([&] { return inView(viewer); }))
                << "after " << typed << " the keyboard is with " << focusName();
            if (!inView(viewer)) clickView(viewer);
            if (HasFatalFailure()) break;
        }
        ASSERT_FALSE(HasFatalFailure());
        if (isOpen(viewer)) {
            viewer->Close();
            ASSERT_TRUE(RunUntil([&] { return !isOpen(viewer); })) << "the viewer window on " << file << " stays open";
        }
        if (!isOpen(other)) {
            other = open("w-other-window.png");
            ASSERT_NE(other, nullptr);
        }
    }
    for (const std::string& line : walked) std::printf("walked %s\n", line.c_str());
    other->Close();
    guard.SetEnabled(false);
    SetDialogService(scripted);
    Close();
}

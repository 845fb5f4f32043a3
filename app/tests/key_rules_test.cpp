// Where the main window's keys act: its views take them, every other control keeps them.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/key_rules.h"
#include "framework/messages.h"

TEST(KeyRules, TheWindowsKeysActInItsViewsOnlyAndTheFolderTreeTakesThoseOfItsFolder) {
    using P = TKeyPlace;
    const struct {
        P Place;
        bool Takes, Navigates, MovesPicture, EditingShortCuts, WindowCommands, FolderCommands, CommandView;
    } cases[] = {
        {P::Window, true, false, true, true, true, true, false},
        {P::FileList, true, true, true, true, true, true, true},
        {P::Thumbnails, true, true, true, true, true, true, true},
        {P::Viewer, true, true, true, true, true, true, true},
        {P::FullScreen, true, true, true, true, true, true, false},
        {P::FolderTree, true, false, false, true, false, true, true},
        {P::TextView, false, false, false, false, false, false, false},
        {P::ToolWindow, false, false, false, false, false, false, false},
        {P::Elsewhere, false, false, false, false, false, false, false},
        // A viewer window's view takes its own keys; none of the main window's commands act there.
        {P::ViewerWindow, true, false, false, true, false, false, false},
    };
    const TSingleKey* hideAll = nullptr;
    const TSingleKey* rename = nullptr;
    for (const TSingleKey& k : SingleKeys()) {
        if (k.Command == TKeyCommand::HideAll) hideAll = &k;
        if (k.Command == TKeyCommand::Rename) rename = &k;
    }
    ASSERT_TRUE(hideAll && rename);
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.Place));
        EXPECT_EQ(WindowTakesKeys(c.Place), c.Takes);
        EXPECT_EQ(NavigatesFiles(c.Place), c.Navigates);
        EXPECT_EQ(MovesPicture(c.Place), c.MovesPicture);
        EXPECT_EQ(ShortCutsTakeEditingKeys(c.Place), c.EditingShortCuts);
        EXPECT_EQ(SingleKeyActs(*hideAll, c.Place), c.WindowCommands);
        EXPECT_EQ(SingleKeyActs(*rename, c.Place), c.FolderCommands);
        EXPECT_EQ(IsCommandView(c.Place), c.CommandView);
        // No command of any key acts where the window takes no keys.
        if (!c.Takes || c.Place == P::ViewerWindow) {
            for (const TSingleKey& k : SingleKeys()) EXPECT_FALSE(SingleKeyActs(k, c.Place)) << k.Key;
        }
    }
}

TEST(KeyRules, InTheFolderTreeOnlyTheCommandsOnItsFolderAct) {
    std::set<TKeyCommand> onFolder;
    for (const TSingleKey& k : SingleKeys())
        if (SingleKeyActs(k, TKeyPlace::FolderTree)) onFolder.insert(k.Command);
    EXPECT_EQ(onFolder, (std::set<TKeyCommand>{TKeyCommand::ParentFolder, TKeyCommand::Delete, TKeyCommand::Copy,
                                               TKeyCommand::Move, TKeyCommand::Rename, TKeyCommand::RefreshFolders}));
    // Each key names one command, once with its modifiers.
    std::set<Word> keys;
    for (const TSingleKey& k : SingleKeys()) EXPECT_TRUE(keys.insert(k.Key).second) << k.Key;
}

TEST(KeyRules, APressGivesEveryViewTheKeyboardAndEscapeStaysWithTheTextViewAndTheTextBoxes) {
    using P = TKeyPlace;
    const struct {
        P Place;
        bool Press, Escape, EscapeFromTextBox;
    } cases[] = {
        {P::Window, false, true, false},      {P::FileList, true, true, false},   {P::Thumbnails, true, true, false},
        {P::Viewer, true, true, false},       {P::FullScreen, true, true, false}, {P::FolderTree, true, true, false},
        {P::TextView, true, false, false},    {P::ToolWindow, false, true, true}, {P::Elsewhere, false, true, false},
        {P::ViewerWindow, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.Place));
        EXPECT_EQ(PressGivesKeyboard(c.Place), c.Press);
        EXPECT_EQ(ShortCutsTakeEscape(c.Place, false), c.Escape);
        EXPECT_EQ(ShortCutsTakeEscape(c.Place, true), c.EscapeFromTextBox);
    }
    // Every view is a place a press gives the keyboard to, and each is named once.
    std::set<P> views(ViewPlaces().begin(), ViewPlaces().end());
    EXPECT_EQ(views.size(), ViewPlaces().size());
    for (P place : views) EXPECT_TRUE(PressGivesKeyboard(place)) << int(place);
}

TEST(KeyRules, AViewerWindowsKeysActInItsViewOnlyAndCtrlTurnsPlusAndMinusIntoTheFitToggles) {
    using C = TViewerKeyCommand;
    const struct {
        Word Key;
        bool Ctrl;
        const char* Command;  // the command's name, or nullptr for none
        C Expected;
    } cases[] = {
        {VK_UP, false, "previous window", C::PreviousWindow},
        {VK_UP, true, "previous window, Ctrl ignored", C::PreviousWindow},
        {VK_DOWN, false, "next window", C::NextWindow},
        {VK_NUMPAD0, false, "cancel the load", C::CancelLoading},
        {VK_MULTIPLY, false, "random window", C::RandomWindow},
        {VK_OEM_2, true, "random window, Ctrl ignored", C::RandomWindow},
        {VK_ADD, false, "zoom in", C::ZoomIn},
        {VK_ADD, true, "stretch toggled", C::StretchToFit},
        {VK_SUBTRACT, false, "zoom out", C::ZoomOut},
        {VK_SUBTRACT, true, "shrink toggled", C::ShrinkToFit},
        {VK_OEM_COMMA, false, "quieter", C::Quieter},
        {VK_OEM_PERIOD, true, "louder, Ctrl ignored", C::Louder},
        // The main window's file keys are none of a viewer window's.
        {VK_LEFT, false, nullptr, C::PreviousWindow},
        {VK_RIGHT, false, nullptr, C::PreviousWindow},
        {VK_DELETE, false, nullptr, C::PreviousWindow},
        {'R', false, nullptr, C::PreviousWindow},
        {VK_SPACE, false, nullptr, C::PreviousWindow},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Key) + (c.Ctrl ? " with Ctrl" : ""));
        const TViewerWindowKey* key = ViewerWindowKeyAt(TKeyPlace::ViewerWindow, c.Key, c.Ctrl);
        if (!c.Command) {
            EXPECT_EQ(key, nullptr);
            continue;
        }
        ASSERT_NE(key, nullptr) << c.Command;
        EXPECT_EQ(key->Command, c.Expected) << c.Command;
    }
    // Each row is reached by its key and its Ctrl, and only in a viewer window's view: anywhere
    // else (the window's bars' controls, any place of the main window) the control keeps the key.
    for (const TViewerWindowKey& k : ViewerWindowKeys()) {
        EXPECT_EQ(ViewerWindowKeyAt(TKeyPlace::ViewerWindow, k.Key, k.WithCtrl), &k) << k.Key;
        for (int p = int(TKeyPlace::Window); p < int(TKeyPlace::ViewerWindow); ++p)
            EXPECT_EQ(ViewerWindowKeyAt(TKeyPlace(p), k.Key, k.WithCtrl), nullptr) << k.Key << " at " << p;
    }
}

TEST(KeyRules, AKeysReleaseCountsTheModifiersItWentDownWithOnce) {
    TModifiersAtPress modifiers;
    // Ctrl let go before the key: the release is Ctrl's and the key's still.
    modifiers.Pressed(VK_ADD, TShiftState{ssCtrl, ssLeft});
    EXPECT_EQ(modifiers.Released(VK_ADD, TShiftState{}), (TShiftState{ssCtrl}));
    // Forgotten once the key came up: the next press without Ctrl is the key alone.
    EXPECT_EQ(modifiers.Released(VK_ADD, TShiftState{}), TShiftState{});
    // Modifiers held at the release count too, and keys are apart.
    modifiers.Pressed('B', TShiftState{ssShift});
    EXPECT_EQ(modifiers.Released('B', TShiftState{ssAlt}), (TShiftState{ssShift, ssAlt}));
    EXPECT_EQ(modifiers.Released(VK_ADD, TShiftState{ssAlt}), (TShiftState{ssAlt}));
}

// Where the main window's keys act: its views take them, every other control keeps them.

#include <gtest/gtest.h>

#include <set>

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
        if (!c.Takes) {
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
        {P::Window, false, true, false},   {P::FileList, true, true, false},   {P::Thumbnails, true, true, false},
        {P::Viewer, true, true, false},    {P::FullScreen, true, true, false}, {P::FolderTree, true, true, false},
        {P::TextView, true, false, false}, {P::ToolWindow, false, true, true}, {P::Elsewhere, false, true, false},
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

// The collapsible header over a page control: collapsing to the header, expanding back,
// the tabs it hides and the ones it leaves, and the title.

#include <gtest/gtest.h>

#include "components/ext_page_control.h"
#include "components/x_header_panel.h"
#include "framework/tests/window_fixture.h"

namespace {

class HeaderPanelTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // The form is sized so that the 216-pixel page control, aligned to the top, fits with room
        // below it.
        Form->SetBounds(100, 100, 400, 500);
        pc_ = new TExtPageControl(Form);
        pc_->SetParent(Form);
        pc_->SetAlign(alTop);
        pc_->SetHeight(216);
        pc_->SetTabPosition(tabPosLeft);
        for (const char* name : {"tabDatabase", "tabFolders", "tabBookmarks"}) {
            auto* page = new TTabSheet(Form);
            page->SetName(name);
            // Skipping the first three characters drops the "tab" prefix, so the captions read
            // "Database", "Folders" and "Bookmarks".
            page->SetCaption(name + 3);
            page->SetPageControl(pc_);
            pages_.push_back(page);
        }
        // The header sits on the second page, which is made active so that page is the one shown.
        pc_->SetActivePage(pages_[1]);
        hdr_ = new TXHeaderPanel(Form);
        hdr_->SetParent(pages_[1]);
        hdr_->SetAlign(alTop);
        TBitmap glyph;
        glyph.SetSize(16, 16);
        hdr_->SetCollapsedBitmap(&glyph);
        hdr_->SetExpandedBitmap(&glyph);
        // The form is shown so that the screen coordinates read by the tests are real.
        uitest::ShowForm(Form);
    }

    TExtPageControl* pc_ = nullptr;
    std::vector<TTabSheet*> pages_;
    TXHeaderPanel* hdr_ = nullptr;
};

TEST_F(HeaderPanelTest, CollapsesToTheHeaderAndExpandsBack) {
    hdr_->SetAssociatedPagecontrol(pc_);
    hdr_->SetIgnoreTabs("tabDatabase");
    EXPECT_FALSE(hdr_->GetCollapsed());
    EXPECT_EQ(hdr_->GetGlyphImage()->GetHint(), "Click here to collapse the display");
    std::vector<std::string> calls;
    // Each height change is recorded with the page control's update count, which shows whether the
    // control was held in an update while the handler ran.
    hdr_->OnChangeHeight = [&](TObject*, bool Collapsed, Integer& Old, Integer& New) {
        calls.push_back(std::to_string(Collapsed) + " " + std::to_string(Old) + " " + std::to_string(New) + " held " +
                        std::to_string(pc_->GetUpdateCount()));
    };
    // This is the header's vertical offset inside the page control, measured in screen
    // coordinates.
    const Integer offset = hdr_->ClientToScreen({0, 0}).Y - pc_->ClientToScreen({0, 0}).Y;
    uitest::Click(hdr_->GetGlyphImage(), 4, 4);
    EXPECT_TRUE(hdr_->GetCollapsed());
    // The expected collapsed height is the header height plus its offset plus 3; a 20-pixel header
    // at offset 4 gives 27.
    const Integer collapsed = hdr_->GetHeight() + offset + 3;
    EXPECT_EQ(pc_->GetHeight(), collapsed);
    EXPECT_EQ(pc_->GetConstraints()->GetMaxHeight(), collapsed);
    EXPECT_EQ(hdr_->GetGlyphImage()->GetHint(), "Click here to expand the display");
    // tabDatabase is named in IgnoreTabs, so its tab stays visible while the others are hidden.
    EXPECT_TRUE(pages_[0]->GetTabVisible());  // ignored
    EXPECT_FALSE(pages_[1]->GetTabVisible());
    EXPECT_FALSE(pages_[2]->GetTabVisible());
    EXPECT_EQ(pc_->GetActivePage(), pages_[1]);
    EXPECT_EQ(pc_->GetUpdateCount(), 0);

    uitest::Click(hdr_->GetGlyphImage(), 4, 4);
    EXPECT_FALSE(hdr_->GetCollapsed());
    EXPECT_EQ(pc_->GetHeight(), 216);
    // A maximum height of 0 means the constraint set while collapsed has been lifted.
    EXPECT_EQ(pc_->GetConstraints()->GetMaxHeight(), 0);
    EXPECT_TRUE(pages_[1]->GetTabVisible());
    EXPECT_TRUE(pages_[2]->GetTabVisible());
    // Both changes ran inside one held update (count 1): collapsing from 216 and expanding back to
    // it.
    EXPECT_EQ(calls, (std::vector<std::string>{"1 216 " + std::to_string(collapsed) + " held 1",
                                               "0 " + std::to_string(collapsed) + " 216 held 1"}));
}

TEST_F(HeaderPanelTest, TheFirstExpansionWithoutAKeptHeightGives200) {
    // With no page control associated yet, collapsing keeps no height, so the later expansion
    // falls back to 200.
    hdr_->SetCollapsed(true);  // no page control yet: nothing kept
    hdr_->SetAssociatedPagecontrol(pc_);
    hdr_->SetCollapsed(false);
    EXPECT_EQ(pc_->GetHeight(), 200);
    // Without IgnoreTabs every tab follows.
    hdr_->SetCollapsed(true);
    for (TTabSheet* page : pages_) EXPECT_FALSE(page->GetTabVisible()) << page->GetName();
}

TEST_F(HeaderPanelTest, TheTitleIsShortenedAsAPathAfterTwoBlanks) {
    hdr_->SetTitle("/home/ann/Pictures");
    EXPECT_EQ(hdr_->GetTitle(), "  /home/ann/Pictures");
    // The path is made long enough that it must be shortened, and the test checks that its last
    // part survives.
    const std::string longPath = "/home/ann/" + std::string(80, 'p') + "/holidays";
    hdr_->SetTitle(longPath);
    const std::string shown = hdr_->GetTitle();
    EXPECT_EQ(shown.substr(0, 2), "  ");
    EXPECT_LT(shown.size(), longPath.size());
    EXPECT_NE(shown.find("holidays"), std::string::npos);
}

}  // namespace

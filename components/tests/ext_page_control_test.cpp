// The owner-drawn page control: tab placement and sizes, disabled pages, the hold counters,
// hints per tab, glyphs and hot tracking, driven on a shown form.

#include <gtest/gtest.h>

#include "components/ext_page_control.h"
#include "framework/component.h"
#include "framework/tests/window_fixture.h"

namespace {

class ExtPageTest : public WindowTest {
protected:
    // A control with pages "One", "Two", "Three" (each page named tab<Caption>), built as a form
    // builds it, so Loaded runs.
    void Make(const std::function<void()>& Configure = nullptr) {
        BuildComponents(Form, [&] {
            pc_ = new TExtPageControl(Form);
            pc_->SetName("pc");
            pc_->SetParent(Form);
            pc_->SetBounds(10, 10, 300, 240);
            for (const char* caption : {"One", "Two", "Three"}) {
                auto* page = new TTabSheet(Form);
                page->SetName(std::string("tab") + caption);
                page->SetCaption(caption);
                page->SetPageControl(pc_);
                pages_.push_back(page);
            }
            if (Configure) Configure();
        });
        pc_->OnChange = [this](TObject*) { ++changes_; };
        uitest::ShowForm(Form);
    }
    TPoint Centre(Integer Tab) {
        TRect r;
        pc_->GetTabRect(Tab, r);
        return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    }

    TExtPageControl* pc_ = nullptr;
    std::vector<TTabSheet*> pages_;
    int changes_ = 0;
};

TEST_F(ExtPageTest, TabPositionsSizesAndStyles) {
    Make();
    EXPECT_EQ(pc_->GetTabHeight(), 0);
    pc_->SetTabPosition(tabPosLeft);
    EXPECT_EQ(pc_->GetTabHeight(), 35);
    EXPECT_EQ(pc_->GetTabWidth(), 70);
    // Left tabs: each 35 down the side, in a strip 70 across.
    TRect r;
    pc_->GetTabRect(1, r);
    EXPECT_EQ(r.Height(), 35);
    EXPECT_EQ(r.Width(), 70);
    EXPECT_EQ(pc_->TabIndexAtPoint(Centre(2)), 2);

    // Buttons stand only on top; leaving the top turns them back into tabs.
    pc_->SetTabStyle(tabStButton);
    EXPECT_EQ(pc_->GetTabPosition(), tabPosTop);
    EXPECT_EQ(pc_->GetTabStyle(), tabStButton);
    pc_->SetTabPosition(tabPosBottom);
    EXPECT_EQ(pc_->GetTabStyle(), tabStDefault);

    // The main window's mode tabs: 60 down the side, 69 across.
    pc_->SetTabPosition(tabPosLeft);
    pc_->SetTabHeight(60);
    pc_->SetTabWidth(69);
    pc_->GetTabRect(0, r);
    EXPECT_EQ(r.Height(), 60);
    EXPECT_EQ(r.Width(), 69);
    TRect area;
    pc_->GetPageAreaRect(area);
    EXPECT_LT(area.Left, pages_[0]->GetLeft());
    EXPECT_GE(area.Left, r.Right - 8);
}

TEST_F(ExtPageTest, DisabledPagesCannotBeChosen) {
    Make([&] {
        pc_->SetActivePage(pages_[0]);
        pages_[2]->SetEnabled(false);
        pc_->SetInitialPage(2);  // on a disabled page: ignored
    });
    EXPECT_EQ(pc_->GetActivePage(), pages_[0]);
    pc_->SetActivePage(pages_[2]);
    EXPECT_EQ(pc_->GetActivePage(), pages_[0]);
    TPoint p = Centre(2);
    uitest::Click(pc_, p.X, p.Y);
    EXPECT_EQ(pc_->GetActivePage(), pages_[0]);
    EXPECT_EQ(changes_, 0);
    p = Centre(1);
    uitest::Click(pc_, p.X, p.Y);
    EXPECT_EQ(pc_->GetActivePage(), pages_[1]);
    EXPECT_EQ(changes_, 1);
    // The arrow key steps over it.
    uitest::PressKey(pc_, VK_RIGHT);
    EXPECT_EQ(pc_->GetActivePage(), pages_[1]);

    // Its tab is drawn disabled.
    std::vector<bool> disabled(3);
    pc_->OnDrawTab = [&](TWinControl*, Integer Index, bool, const TRect&, const TRect&, TOwnerDrawState State) {
        disabled[size_t(Index)] = State.Contains(odDisabled);
    };
    pc_->Invalidate();
    pc_->Update();
    EXPECT_EQ(disabled, (std::vector<bool>{false, false, true}));
}

TEST_F(ExtPageTest, InitialPageAndHeldUpdates) {
    Make([&] { pc_->SetInitialPage(1); });
    EXPECT_EQ(pc_->GetActivePage(), pages_[1]);
    // Setting the page in code fires OnChange, except while updates are held.
    pc_->BeginUpdate();
    pc_->BeginUpdate();
    pc_->SetActivePage(pages_[0]);
    pc_->EndUpdate();
    EXPECT_EQ(pc_->GetUpdateCount(), 1);
    TPoint p = Centre(2);
    uitest::Click(pc_, p.X, p.Y);
    EXPECT_EQ(pc_->GetActivePage(), pages_[2]);
    EXPECT_EQ(changes_, 0);
    pc_->EndUpdate();
    pc_->EndUpdate();  // never below 0
    EXPECT_EQ(pc_->GetUpdateCount(), 0);
    pc_->SetActivePage(pages_[0]);
    EXPECT_EQ(changes_, 1);
    pc_->SetActivePage(pages_[0]);
    EXPECT_EQ(changes_, 1);
}

TEST_F(ExtPageTest, PageIndexByTabIndexSkipsHiddenTabs) {
    Make();
    pages_[0]->SetTabVisible(false);
    EXPECT_EQ(pc_->GetPageIndexByTabIndex(0), 1);
    EXPECT_EQ(pc_->GetPageIndexByTabIndex(1), 2);
    try {
        pc_->GetPageIndexByTabIndex(2);
        FAIL() << "no page has tab 2";
    } catch (const EExtPageInvalidCall& e) {
        EXPECT_EQ(e.Message,
                  "Function GetPageIndexByTabIndex of component pc of class TExtPageControl was called with an "
                  "invalid parameter (CurrentTabIndex = 2).");
    }
}

TEST_F(ExtPageTest, HintsPerTabAndTheDesignHintOutside) {
    Make([&] {
        pc_->SetHint("pages");
        pc_->SetShowHint(true);
        pc_->GetTabHints()->Add("first");
        pc_->GetTabHints()->Add("second");
    });
    TPoint p = Centre(1);
    uitest::MouseMove(pc_, p.X, p.Y);
    EXPECT_EQ(pc_->GetHint(), "second");
    p = Centre(2);
    uitest::MouseMove(pc_, p.X, p.Y);
    EXPECT_EQ(pc_->GetHint(), "");  // the list is shorter than the tabs
    uitest::MouseMove(pc_, 200, 200);
    EXPECT_EQ(pc_->GetHint(), "pages");
}

TEST_F(ExtPageTest, GlyphsFromAStripAndTheHotTabsColour) {
    Make();
    // Three 16 x 16 glyphs: red, green, blue, on a magenta see-through ground with a red border.
    TBitmap strip;
    strip.SetSize(48, 16);
    TCanvas* c = strip.GetCanvas();
    for (int i = 0; i < 3; ++i) {
        c->GetBrush()->SetColor(TColor(0xFF00FF));
        c->FillRect({16 * i, 0, 16 * i + 16, 16});
        c->GetBrush()->SetColor(i == 0 ? clRed : i == 1 ? clLime : clBlue);
        c->FillRect({16 * i + 4, 4, 16 * i + 12, 12});
    }
    pc_->GetTabGlyphs()->SetGlyph(&strip);
    pc_->GetTabGlyphs()->SetNumGlyphs(3);
    pc_->GetTabGlyphs()->SetPosition(glPosTop);
    EXPECT_EQ(pc_->GetTabGlyphs()->GetImages()->GetCount(), 3);
    EXPECT_EQ(pc_->GetTabGlyphs()->GetImages()->GetWidth(), 16);
    pc_->SetTabPosition(tabPosLeft);
    pc_->SetTabHeight(60);
    pc_->SetTabWidth(69);
    uitest::ProcessEvents();
    uitest::TCapture shot = uitest::Capture(pc_);
    TRect r;
    pc_->GetTabRect(1, r);
    // The green glyph stands centred in the upper part of the second tab; its ground is not drawn.
    bool green = false, magenta = false;
    for (Integer y = r.Top; y < r.Bottom; ++y)
        for (Integer x = r.Left; x < r.Right; ++x) {
            if (shot.Pixel(x, y) == clLime) {
                green = true;
                EXPECT_LT(y, (r.Top + r.Bottom) / 2);
                EXPECT_NEAR(x, (r.Left + r.Right) / 2, 6);
            }
            magenta = magenta || shot.Pixel(x, y) == TColor(0xFF00FF);
        }
    EXPECT_TRUE(green);
    EXPECT_FALSE(magenta);

    // The tab under the mouse is drawn in the hot colour.
    pc_->GetHottrack()->SetEnabled(true);
    pc_->GetHottrack()->SetTabInactiveColor(clRed);
    std::vector<TColor> fonts(3);
    pc_->OnDrawTab = [&](TWinControl* C, Integer Index, bool, const TRect&, const TRect&, TOwnerDrawState) {
        fonts[size_t(Index)] = static_cast<TExtPageControl*>(C)->GetCanvas()->GetFont()->GetColor();
    };
    TPoint p = Centre(2);
    uitest::MouseMove(pc_, p.X, p.Y);
    pc_->Update();
    EXPECT_EQ(pc_->GetHottrack()->GetHotTab(), 2);
    EXPECT_EQ(fonts[2], clRed);
    EXPECT_NE(fonts[1], clRed);
}

}  // namespace

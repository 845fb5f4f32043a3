// Static and button controls: the event rules of check boxes, radio buttons and groups, push,
// bitmap and speed buttons, label sizing and accelerators, images and panels.

#include "framework/tests/window_fixture.h"

#include "framework/std_controls.h"

namespace {

class StdTest : public WindowTest {
protected:
    // The base set-up runs first because it provides Form. Showing the form before any case adds
    // its controls gives each case a shown form for clicks, keys, focus and captures.
    void SetUp() override {
        WindowTest::SetUp();
        uitest::ShowForm(Form);
    }
};

}  // namespace

TEST_F(StdTest, CheckBoxFiresOnClickWhenCheckedInCodeAndWhenClicked) {
    auto* box = Add<TCheckBox>({10, 10, 110, 27});
    box->SetCaption("&Option");
    std::vector<TCheckBoxState> seen;
    box->OnClick = [&](TObject*) { seen.push_back(box->GetState()); };
    // OnClick reads the state, so each entry is the state after the change that fired it.
    box->SetChecked(true);
    box->SetChecked(true);  // no change, no click
    box->SetChecked(false);
    EXPECT_EQ(seen, (std::vector<TCheckBoxState>{cbChecked, cbUnchecked}));

    // The user's clicks cycle through grayed when it is allowed.
    seen.clear();
    box->SetAllowGrayed(true);
    // The box starts unchecked, as SetChecked(false) left it. The three clicks give grayed,
    // checked, unchecked, ending where they began.
    uitest::Click(box, 5, 8);
    uitest::Click(box, 5, 8);
    uitest::Click(box, 5, 8);
    EXPECT_EQ(seen, (std::vector<TCheckBoxState>{cbGrayed, cbChecked, cbUnchecked}));
    // A click also moves the focus to the box.
    EXPECT_TRUE(box->Focused());

    // A press that leaves the box before the release does nothing; Space and the accelerator
    // toggle it.
    seen.clear();
    uitest::MouseDown(box, 5, 8);
    // x 300 lies outside the box, which is 100 pixels wide, so the release happens away from it.
    uitest::MouseMove(box, 300, 8);
    uitest::MouseUp(box, 300, 8);
    EXPECT_TRUE(seen.empty());
    // Grayed is turned off first, so Space takes the box from unchecked to checked and Alt+O (from
    // "&Option") takes it back.
    box->SetAllowGrayed(false);
    uitest::PressKey(box, VK_SPACE);
    uitest::PressKey(box, 'O', {ssAlt});
    EXPECT_EQ(seen, (std::vector<TCheckBoxState>{cbChecked, cbUnchecked}));
}

TEST_F(StdTest, RadioButtonsOfOneParentExcludeEachOther) {
    auto* a = Add<TRadioButton>({10, 10, 110, 27});
    auto* b = Add<TRadioButton>({10, 30, 110, 47});
    int clicksA = 0, clicksB = 0;
    a->OnClick = [&](TObject*) { ++clicksA; };
    b->OnClick = [&](TObject*) { ++clicksB; };
    // Checking in code counts as a click for a, which is where clicksA's one click comes from.
    a->SetChecked(true);
    uitest::Click(b, 5, 8);
    EXPECT_FALSE(a->GetChecked());
    EXPECT_TRUE(b->GetChecked());
    // Losing the check when b is clicked adds no click to a.
    EXPECT_EQ(clicksA, 1);  // only becoming checked clicks
    EXPECT_EQ(clicksB, 1);
    // The tab stop moves to the checked button of the parent.
    EXPECT_TRUE(b->GetTabStop());
    EXPECT_FALSE(a->GetTabStop());
}

TEST_F(StdTest, RadioGroupItemIndexInCodeOrByTheUserFiresOnClick) {
    auto* group = Add<TRadioGroup>({10, 10, 210, 110});
    group->SetCaption("Size");
    group->GetItems()->Add("Small");
    group->GetItems()->Add("Medium");
    group->GetItems()->Add("Large");
    ASSERT_EQ(group->GetButtonCount(), 3);
    std::vector<Integer> clicks;
    group->OnClick = [&](TObject*) { clicks.push_back(group->GetItemIndex()); };
    // Setting ItemIndex in code fires the group's OnClick, just as a user's click does.
    group->SetItemIndex(1);
    EXPECT_EQ(clicks, (std::vector<Integer>{1}));
    EXPECT_TRUE(group->GetButton(1)->GetChecked());

    TRadioButton* large = group->GetButton(2);
    uitest::Click(large, 5, 5);
    EXPECT_EQ(group->GetItemIndex(), 2);
    EXPECT_FALSE(group->GetButton(1)->GetChecked());
    // Up moves to the previous button and checks it.
    uitest::PressKey(large, VK_UP);
    EXPECT_EQ(group->GetItemIndex(), 1);
    EXPECT_EQ(clicks, (std::vector<Integer>{1, 2, 1}));

    // Buttons are laid out top to bottom in the columns.
    group->SetColumns(2);
    // With three items in two columns, buttons 0 and 1 fill the first column and button 2 starts
    // the second.
    EXPECT_EQ(group->GetButton(0)->GetLeft(), group->GetButton(1)->GetLeft());
    EXPECT_GT(group->GetButton(2)->GetLeft(), group->GetButton(0)->GetLeft());
    // Deleting an item removes its button.
    group->GetItems()->Delete(2);
    EXPECT_EQ(group->GetButtonCount(), 2);
}

TEST_F(StdTest, ButtonsSetModalResultAndAnswerEnterEscapeAndAccelerators) {
    auto* ok = Add<TButton>({10, 10, 85, 35});
    ok->SetCaption("&Apply");
    ok->SetDefault(true);
    ok->SetModalResult(mrOk);
    auto* cancel = Add<TButton>({100, 10, 175, 35});
    cancel->SetCancel(true);
    cancel->SetModalResult(mrCancel);
    auto* other = Add<TButton>({190, 10, 265, 35});
    auto* box = Add<TCheckBox>({10, 50, 110, 67});
    std::vector<std::string> log;
    ok->OnClick = [&](TObject*) { log.push_back("ok"); };
    cancel->OnClick = [&](TObject*) { log.push_back("cancel"); };
    other->OnClick = [&](TObject*) { log.push_back("other"); };

    // The focus sits on a check box, so Enter and Escape reach the default and cancel buttons.
    // They log "ok" and then "cancel".
    box->SetFocus();
    uitest::PressKey(box, VK_RETURN);
    EXPECT_EQ(Form->GetModalResult(), mrOk);
    uitest::PressKey(box, VK_ESCAPE);
    EXPECT_EQ(Form->GetModalResult(), mrCancel);
    // A focused button takes Enter from the default button.
    other->SetFocus();
    uitest::PressKey(other, VK_RETURN);
    // other has no modal result of its own, so its click sets the form's result back to mrNone.
    EXPECT_EQ(Form->GetModalResult(), mrNone);
    uitest::PressKey(other, VK_SPACE);
    // Alt+A matches "&Apply" and clicks ok even though other has the focus.
    uitest::PressKey(other, 'A', {ssAlt});
    uitest::Click(cancel, 5, 5);
    EXPECT_EQ(log, (std::vector<std::string>{"ok", "cancel", "other", "other", "ok", "cancel"}));
}

TEST_F(StdTest, BitBtnKindsSetTheirPartsAndCloseClosesWithoutClick) {
    auto* b = Add<TBitBtn>({10, 10, 85, 35});
    // The kind sets the caption, modal result, default flag and glyph together.
    b->SetKind(bkYes);
    EXPECT_EQ(b->GetCaption(), "&Yes");
    EXPECT_EQ(b->GetModalResult(), mrYes);
    EXPECT_TRUE(b->GetDefault());
    EXPECT_FALSE(b->GetGlyph()->GetEmpty());
    auto* close = Add<TBitBtn>({100, 10, 175, 35});
    close->SetKind(bkClose);
    int clicks = 0;
    close->OnClick = [&](TObject*) { ++clicks; };
    // A close button hides the form without firing OnClick.
    uitest::Click(close, 5, 5);
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(Form->GetVisible());
}

TEST_F(StdTest, SpeedButtonGroupsAndDown) {
    auto* a = Add<TSpeedButton>({10, 10, 33, 32});
    auto* b = Add<TSpeedButton>({40, 10, 63, 32});
    auto* plain = Add<TSpeedButton>({70, 10, 93, 32});
    a->SetGroupIndex(1);
    b->SetGroupIndex(1);
    int clicks = 0;
    a->OnClick = b->OnClick = plain->OnClick = [&](TObject*) { ++clicks; };
    // Down in code moves the group's down button to a.
    a->SetDown(true);
    EXPECT_EQ(clicks, 0);  // Down in code does not click
    uitest::Click(b, 5, 5);
    EXPECT_TRUE(b->GetDown());
    EXPECT_FALSE(a->GetDown());
    // The second click still counts as a click even though b stays down.
    uitest::Click(b, 5, 5);  // stays down without AllowAllUp
    EXPECT_TRUE(b->GetDown());
    a->SetAllowAllUp(true);  // shared by the group
    uitest::Click(b, 5, 5);
    EXPECT_FALSE(b->GetDown());
    plain->SetDown(true);  // no group: never down
    EXPECT_FALSE(plain->GetDown());
    uitest::Click(plain, 5, 5);
    // Each of the four user clicks counts; SetDown in code adds none.
    EXPECT_EQ(clicks, 4);
}

TEST_F(StdTest, LabelSizesToItsCaptionAndFocusesItsControl) {
    auto* label = Add<TLabel>({10, 10, 75, 27});
    // The label sizes itself to its caption, so the width checked next comes from the text and not
    // from the bounds given to Add.
    label->SetCaption("&Name:");
    Integer w = label->GetWidth();
    EXPECT_GT(w, 10);
    label->SetCaption("&Name: longer");
    EXPECT_GT(label->GetWidth(), w);
    // Right-aligned labels keep their right edge.
    label->SetAlignment(taRightJustify);
    Integer right = label->GetLeft() + label->GetWidth();
    // Shrinking the caption moves the left edge so that the right edge stays put.
    label->SetCaption("&N");
    EXPECT_EQ(label->GetLeft() + label->GetWidth(), right);

    auto* target = Add<TCheckBox>({10, 40, 110, 57});
    auto* first = Add<TCheckBox>({10, 70, 110, 87});
    first->SetFocus();
    label->SetFocusControl(target);
    // Alt+N matches the label's "&Name" accelerator, and the focus goes to the label's
    // FocusControl rather than the label.
    uitest::PressKey(first, 'N', {ssAlt});
    EXPECT_TRUE(target->Focused());
    // Freeing the target clears the label's FocusControl.
    target->Free();
    EXPECT_EQ(label->GetFocusControl(), nullptr);
}

TEST_F(StdTest, ALabelShortensACaptionThatDoesNotFitWithDots) {
    auto* label = Add<TLabel>({10, 10, 70, 30});
    // AutoSize is off so that the fixed bounds clip the twenty W's.
    label->SetAutoSize(false);
    label->SetBounds(10, 10, 60, 20);
    label->SetCaption("WWWWWWWWWWWWWWWWWWWW");
    // The top of the ink in the rightmost inked columns, and the top of all ink.
    auto dark = [](TColor C) { return (C & 0xFF) < 0x80 && ((C >> 8) & 0xFF) < 0x80 && ((C >> 16) & 0xFF) < 0x80; };
    auto inkTops = [&] {
        const uitest::TCapture c = uitest::Capture(label);
        // right starts at -1 and both tops at Height, so a capture with no ink leaves the tops at
        // Height. The second loop then runs from 0 to -1 and does nothing.
        Integer right = -1, top = c.Height, rightTop = c.Height;
        for (Integer x = 0; x < c.Width; ++x)
            for (Integer y = 0; y < c.Height; ++y)
                if (dark(c.Pixel(x, y))) {
                    right = std::max(right, x);
                    top = std::min(top, y);
                }
        // The last six inked columns are examined. For example, right 57 gives columns 52 to 57,
        // and std::max stops the range from going below 0 when right is under 5.
        for (Integer x = std::max<Integer>(0, right - 5); x <= right; ++x)
            for (Integer y = 0; y < c.Height; ++y)
                if (dark(c.Pixel(x, y))) rightTop = std::min(rightTop, y);
        return std::pair{top, rightTop};
    };
    // Cut at the edge, a letter ends the label; shortened, the dots on the base line do.
    auto [top, rightTop] = inkTops();
    // A W cut off at the edge rises as high as every other letter.
    EXPECT_EQ(rightTop, top);
    label->SetEllipsisPosition(epEndEllipsis);
    std::tie(top, rightTop) = inkTops();
    // The dots sit on the base line, so their top lies more than 4 rows below the top of the
    // letters.
    EXPECT_GT(rightTop, top + 4);
    // A caption that fits is drawn whole.
    label->SetCaption("W");
    std::tie(top, rightTop) = inkTops();
    // "W" fits, so no dots are drawn, and the rightmost ink is the W's own, reaching the top.
    EXPECT_EQ(rightTop, top);
}

TEST_F(StdTest, ImageRepaintsWhenItsPictureChanges) {
    auto* image = Add<TImage>({10, 10, 50, 50});
    TBitmap bmp;
    bmp.SetPixelFormat(pf24bit);
    bmp.SetSize(20, 20);
    bmp.GetCanvas()->GetBrush()->SetColor(clRed);
    bmp.GetCanvas()->FillRect({0, 0, 20, 20});
    image->GetPicture()->SetGraphic(&bmp);
    EXPECT_EQ(uitest::Capture(image).Pixel(5, 5), clRed);
    // Drawing on the image's canvas shows too.
    image->GetCanvas()->GetBrush()->SetColor(clLime);
    // Lime covers only 0 to 10 of the image's canvas. Pixel (5, 5) turns lime while the rest of
    // the picture stays red.
    image->GetCanvas()->FillRect({0, 0, 10, 10});
    EXPECT_EQ(uitest::Capture(image).Pixel(5, 5), clLime);

    struct Case {
        bool Stretch, Center, Proportional;
        TRect Dest;
    };
    // The image is 40 by 40 and the picture 20 by 20. Plain drawing puts the picture at the
    // origin, centering offsets it by (40 - 20) / 2 = 10, and stretching fills all 40 by 40.
    const Case cases[] = {
        {false, false, false, {0, 0, 20, 20}},
        {false, true, false, {10, 10, 30, 30}},
        {true, false, false, {0, 0, 40, 40}},
    };
    for (const Case& c : cases) {
        image->SetStretch(c.Stretch);
        image->SetCenter(c.Center);
        image->SetProportional(c.Proportional);
        EXPECT_EQ(image->DestRect(), c.Dest);
    }
    image->SetStretch(true);
    // Stretched twofold, pixel (35, 35) comes from source pixel (17, 17), outside the lime corner,
    // so it is red.
    EXPECT_EQ(uitest::Capture(image).Pixel(35, 35), clRed);

    TIcon icon;
    image->GetPicture()->SetGraphic(&icon);
    // With an icon as the graphic there is no canvas, unlike the bitmap before.
    EXPECT_THROW(image->GetCanvas(), EInvalidOperation);
}

TEST_F(StdTest, PanelPlacesAlignedChildrenInsideItsBevelsAndBorder) {
    auto* panel = Add<TPanel>({10, 10, 210, 110});
    panel->SetBevelInner(bvLowered);
    panel->SetBevelWidth(2);
    panel->SetBorderWidth(3);
    // The child's parent is the panel, so alClient fills the panel's client area.
    auto* child = Add<TPanel>({0, 0, 10, 10}, panel);
    child->SetAlign(alClient);
    // The inset of 7 is the 2-pixel outer bevel, the 3-pixel border and the 2-pixel inner bevel.
    // That gives 200 - 7 = 193 and 100 - 7 = 93 for the far edges.
    EXPECT_EQ(child->GetBoundsRect(), (TRect{7, 7, 193, 93}));
    panel->SetCaption("Caption");
    EXPECT_EQ(panel->GetCaption(), "Caption");
    // The outer bevel is raised: highlight on the top left.
    EXPECT_EQ(uitest::Capture(panel).Pixel(0, 0), TColor(ColorToRGB(clBtnHighlight)));
}

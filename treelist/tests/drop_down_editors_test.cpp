// The editors with a button: the button's place and look, pressing it and its click key,
// button-only mode as a plain window, the drop-down's keys, presses and placement, and the press
// dragged from the button into the open window.

#include <string>
#include <vector>

#include "framework/dialog_service.h"
#include "framework/system_metrics.h"
#include "treelist/plain_tree_list.h"
#include "treelist/tests/button_editor_fixture.h"

namespace {

class TTestButtonEdit : public TgxInplaceButtonEdit {
    LUMORA_CLASS(TTestButtonEdit, TgxInplaceButtonEdit)
public:
    explicit TTestButtonEdit(TComponent* AOwner) : TgxInplaceButtonEdit(AOwner) {}
    TgxEditButtonStyle Style = ebsEllipsis;
    bool ButtonOnly = false;
    bool HideCursor = false;
    int Clicks = 0;
    std::vector<bool> Moves;
    TgxEditButtonStyle GetEditButtonStyle() override { return Style; }
    bool GetButtonOnly() override { return ButtonOnly; }
    bool GetHideEditCursor() override { return HideCursor; }
    void DoButtonClick() override { ++Clicks; }
    void FocusNeighbourColumn(bool Backward) override { Moves.push_back(Backward); }
    using TgxInplaceButtonEdit::FrameworkPainted;
};

using ButtonEdit = ButtonEditorFixture<TTestButtonEdit>;

int gListClicks = 0;

// The editor a button column gives its cells: clicks are counted across editors.
class TCountingButtonEdit : public TgxInplaceButtonEdit {
    LUMORA_CLASS(TCountingButtonEdit, TgxInplaceButtonEdit)
public:
    explicit TCountingButtonEdit(TComponent* AOwner) : TgxInplaceButtonEdit(AOwner) {}
    void DoButtonClick() override { ++gListClicks; }
};

class TButtonColumn : public TgxTreeListColumn {
    LUMORA_CLASS(TButtonColumn, TgxTreeListColumn)
public:
    explicit TButtonColumn(TComponent* AOwner) : TgxTreeListColumn(AOwner) {}
    TClass GetEditorClass() override { return TCountingButtonEdit::StaticClass(); }
    bool IsShowButton(TPoint, bool) override { return true; }
};
using DropDownEdit = ButtonEditorFixture<TListDropDownEdit>;

}  // namespace

TEST(DropDownEditors, APopupGoesBelowTheEditorInsideTheWorkArea) {
    const TRect work{0, 0, 1024, 740};
    struct Case {
        TRect editor;
        TPoint size;
        TPoint expected;
    } cases[] = {
        {{100, 100, 200, 120}, {150, 120}, {100, 120}},  // below, left edges aligned
        {{-30, 100, 70, 120}, {150, 120}, {0, 120}},  // never left of the work area
        {{950, 100, 1024, 120}, {150, 120}, {874, 120}},  // ends at the right edge
        {{100, 680, 200, 700}, {150, 120}, {100, 560}},  // above at the bottom
        {{100, 600, 200, 620}, {150, 120}, {100, 620}},  // exactly fits
        {{980, 700, 1024, 720}, {150, 120}, {874, 580}},  // both
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.editor.Left * 10000 + c.editor.Top);
        EXPECT_EQ(PlaceBelowEditor(c.editor, c.size, work), c.expected);
    }
}

TEST_F(ButtonEdit, TheButtonTakesTheRightEdgeAndSimpleLeavesTheWholeWidthToTheText) {
    const Integer bw = GetSystemMetrics(SM_CXVSCROLL);
    Open();
    TRect r;
    editor->GetButtonRect(r);
    EXPECT_EQ(r, (TRect{120 - bw, 0, 120, 20}));
    EXPECT_TRUE(editor->IsPointOnButton({119, 10}));
    EXPECT_FALSE(editor->IsPointOnButton({120 - bw - 1, 10}));
    // The ellipsis: three black squares of side width div 8 (at most 2) around the middle.
    const uitest::TCapture shot = uitest::Capture(editor);
    const Integer s = std::min(2, bw / 8), x = 120 - bw + bw / 2 - 1, y = 10 - 1;
    for (Integer dx : {-2 * s, 0, 2 * s}) EXPECT_EQ(shot.Pixel(x + dx, y), clBlack) << dx;
    EXPECT_NE(shot.Pixel(x + s, y), clBlack);

    // ebsSimple: no button, and button-only does not apply.
    editor->Style = ebsSimple;
    editor->ButtonOnly = true;
    Open();
    EXPECT_FALSE(editor->IsButtonOnly());
    EXPECT_FALSE(editor->FrameworkPainted());
    EXPECT_FALSE(editor->IsPointOnButton({119, 10}));
    host->Text = "abc";
    Open();
    uitest::TypeText(editor, "xyz");
    EXPECT_EQ(editor->GetText(), "xyz");
    uitest::Click(editor, 118, 10);
    EXPECT_EQ(editor->Clicks, 0);
}

TEST_F(ButtonEdit, AClickNeedsTheReleaseOnTheButtonAndTheClickKeyClicks) {
    host->Text = "abc";
    Open();
    const TPoint b = ButtonCentre();
    uitest::Click(editor, b.X, b.Y);
    EXPECT_EQ(editor->Clicks, 1);
    EXPECT_EQ(editor->GetText(), "abc");
    // Pressed, moved off and released outside: no click; the button comes up while off it.
    uitest::MouseDown(editor, b.X, b.Y);
    EXPECT_TRUE(editor->IsButtonDown());
    uitest::MouseMove(editor, 5, b.Y);
    EXPECT_FALSE(editor->IsButtonDown());
    uitest::MouseUp(editor, 5, b.Y);
    EXPECT_EQ(editor->Clicks, 1);
    // A double click on the button is two presses.
    uitest::DoubleClick(editor, b.X, b.Y);
    EXPECT_EQ(editor->Clicks, 3);

    uitest::PressKey(editor, VK_RETURN, {ssCtrl});
    EXPECT_EQ(editor->Clicks, 4);
    EXPECT_EQ(editor->GetText(), "abc");
    EXPECT_TRUE(host->Keys.empty());  // the click key never reaches the host

    // Read-only: neither the button nor the key clicks.
    editor->SetReadOnly(true);
    uitest::Click(editor, b.X, b.Y);
    uitest::PressKey(editor, VK_RETURN, {ssCtrl});
    EXPECT_EQ(editor->Clicks, 4);
}

TEST_F(ButtonEdit, ButtonOnlyIsAPlainWindowWithoutTextWhereArrowsMoveTheColumn) {
    host->Text = "value";
    editor->ButtonOnly = true;
    Open();
    EXPECT_TRUE(editor->IsButtonOnly());
    EXPECT_TRUE(editor->FrameworkPainted());
    EXPECT_FALSE(editor->IsEditWindow());
    EXPECT_FALSE(editor->CanEditText());
    TRect r;
    editor->GetButtonRect(r);
    EXPECT_EQ(r, editor->GetClientRect());
    Integer s = -1, e = -1;
    editor->GetSel(s, e);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(e, 0);

    TScriptedDialogs dialogs;
    uitest::TypeText(editor, "zz");
    uitest::PressKey(editor, VK_BACK);
    EXPECT_EQ(editor->GetEditValueText(), "value");
    uitest::PressKey(editor, VK_LEFT);
    uitest::PressKey(editor, VK_RIGHT);
    EXPECT_EQ(editor->Moves, (std::vector<bool>{true, false}));
    uitest::PressKey(editor, VK_RETURN, {ssCtrl});
    uitest::Click(editor, 3, 3);
    EXPECT_EQ(editor->Clicks, 2);
    // The whole window shows the raised button.
    const uitest::TCapture shot = uitest::Capture(editor);
    EXPECT_EQ(shot.Pixel(1, 1), GetSysColor(COLOR_BTNHIGHLIGHT) & 0xFFFFFF);
    EXPECT_EQ(shot.Pixel(shot.Width / 2 - 1, shot.Height / 2 - 1), clBlack);

    // Back to a text editor: the edit window comes back with the cell's text.
    editor->ButtonOnly = false;
    Open();
    EXPECT_FALSE(editor->FrameworkPainted());
    uitest::TypeText(editor, "typed");
    EXPECT_EQ(editor->GetText(), "typed");
}

TEST_F(ButtonEdit, TheHostsPressOnTheButtonLandsOnIt) {
    host->ButtonsAlways = true;
    Open();
    // (X, Y) in the host: the editor's top-left is at (10, 20).
    const TPoint b = ButtonCentre();
    editor->MouseDownAt(10 + b.X, 20 + b.Y);
    EXPECT_TRUE(editor->IsButtonDown());
    uitest::MouseUp(editor, b.X, b.Y);
    EXPECT_EQ(editor->Clicks, 1);
    editor->MouseDownAt(15, 25);  // on the text
    EXPECT_FALSE(editor->IsButtonDown());
    host->ButtonsAlways = false;
    editor->MouseDownAt(10 + b.X, 20 + b.Y);
    EXPECT_FALSE(editor->IsButtonDown());
}

TEST_F(DropDownEdit, KeysOpenAndCloseAndGoToTheOpenWindow) {
    host->Text = "abc";
    Open();
    uitest::PressKey(editor, VK_F4);
    ASSERT_TRUE(editor->GetDroppedDown());
    EXPECT_TRUE(editor->List()->IsPoppedUp());
    // Keys go to the open window, not to the text or the host.
    uitest::PressKey(editor, VK_DOWN);
    uitest::TypeText(editor, "x");
    EXPECT_EQ(editor->GetText(), "abc");
    EXPECT_TRUE(host->Keys.empty());
    ASSERT_GE(editor->List()->Log.size(), 1u);
    EXPECT_EQ(editor->List()->Log[0], "key " + std::to_string(VK_DOWN));
    // F4 while open accepts, Alt+Down opens, Esc closes without accepting.
    uitest::PressKey(editor, VK_F4);
    uitest::ProcessEvents();
    EXPECT_FALSE(editor->GetDroppedDown());
    uitest::PressKey(editor, VK_DOWN, {ssAlt});
    uitest::PressKey(editor, VK_ESCAPE);
    uitest::ProcessEvents();
    EXPECT_EQ(editor->Log, (std::vector<std::string>{"drop", "close accept", "drop", "close"}));
    EXPECT_TRUE(host->Keys.empty());
    // Closed, Esc goes to the host again.
    uitest::PressKey(editor, VK_ESCAPE);
    EXPECT_EQ(host->Keys, std::vector<Word>{VK_ESCAPE});
    // A read-only editor never drops down.
    editor->SetReadOnly(true);
    uitest::PressKey(editor, VK_F4);
    EXPECT_FALSE(editor->GetDroppedDown());
}

TEST_F(DropDownEdit, APressOnTheOpenButtonClosesAndAPressDraggedIntoTheWindowLandsThere) {
    Open();
    const TPoint b = ButtonCentre();
    uitest::Click(editor, b.X, b.Y);
    ASSERT_TRUE(editor->GetDroppedDown());
    EXPECT_FALSE(editor->IsButtonDown());
    // The window is below the editor, left edges aligned.
    const TPoint below = editor->ClientToScreen({0, editor->GetHeight()});
    EXPECT_EQ(editor->List()->GetBoundsRect().Left, below.X);
    EXPECT_EQ(editor->List()->GetBoundsRect().Top, below.Y);

    uitest::Click(editor, b.X, b.Y);
    uitest::ProcessEvents();
    EXPECT_FALSE(editor->GetDroppedDown());
    EXPECT_EQ(editor->Log, (std::vector<std::string>{"drop", "close"}));

    // Pressed on the button and dragged into the window: the window gets the press, then the
    // moves and the release.
    uitest::MouseDown(editor, b.X, b.Y);
    ASSERT_TRUE(editor->GetDroppedDown());
    EXPECT_TRUE(editor->IsButtonDown());
    EXPECT_EQ(GetCapture(), editor);
    TRecordingDropDown* list = editor->List();
    list->Log.clear();
    const TPoint inList = editor->ScreenToClient(list->ClientToScreen({30, 20}));
    uitest::MouseMove(editor, inList.X, inList.Y);
    uitest::MouseMove(editor, inList.X, inList.Y + 10);
    uitest::MouseUp(editor, inList.X, inList.Y + 10);
    EXPECT_EQ(list->Log, (std::vector<std::string>{"down 30,20", "move 30,30", "up 30,30"}));
    EXPECT_FALSE(editor->IsButtonDown());
}

TEST_F(DropDownEdit, AnImmediatePopupOpensAfterTheShowAndHidingTheEditorClosesIt) {
    editor->Immediate = true;
    editor->LoadContainerSettings();
    editor->ShowEditorAt(TRect{10, 20, 130, 40});
    EXPECT_FALSE(editor->GetDroppedDown());
    uitest::ProcessEvents();
    ASSERT_TRUE(editor->GetDroppedDown());
    EXPECT_TRUE(editor->List()->IsPoppedUp());
    editor->HideEditWindow();
    uitest::ProcessEvents();
    EXPECT_FALSE(editor->GetDroppedDown());
    EXPECT_FALSE(editor->List()->IsPoppedUp());
}

TEST(DropDownEditors, APressOnACellsButtonOpensTheEditorAndClicksIt) {
    uitest::Start();
    auto* form = new TForm(nullptr);
    form->SetBounds(100, 100, 420, 300);
    auto* list = new TgxTreeList(form);
    list->SetParent(form);
    list->SetBounds(10, 10, 380, 200);
    list->CreateColumn(TButtonColumn::StaticClass(), form)->SetWidth(150);
    TgxTreeListOptions options = list->GetOptions();
    options.Exclude(aoRowSelect);
    list->SetOptions(options);
    TgxTreeListOptionsEx ex = list->GetOptionsEx();
    ex.Include(aoShowButtonAlways);
    list->SetOptionsEx(ex);
    list->SetNodeString(list->Add(), 0, "a");
    list->SetNodeString(list->Add(), 0, "b");
    uitest::ShowForm(form);
    list->SetFocus();
    gListClicks = 0;
    const TRect cell = list->GetCellRect(list->GetItem(1), 0);
    uitest::Click(list, cell.Right - 3, (cell.Top + cell.Bottom) / 2);
    ASSERT_EQ(list->GetState(), tsEditing);
    EXPECT_EQ(list->GetFocusedNode(), list->GetItem(1));
    EXPECT_EQ(gListClicks, 1);
    EXPECT_EQ(list->GetInplaceEditor()->GetText(), "b");
    // A press on the text part of a cell does not click.
    uitest::Click(list, cell.Left + 3, list->GetCellRect(list->GetItem(0), 0).Top + 3);
    EXPECT_EQ(gListClicks, 1);
    form->Free();
    uitest::ProcessEvents();
}

// Editing through the grid: text typed into a cell of each kind reaches the record's field when
// the editor closes (leaving the row, the cell, the grid, or Enter), Esc leaves the field as it
// was, and cells that may not change keep the dataset browsing.

#include <gtest/gtest.h>

#include "dbgrid/db_grid_kinds.h"
#include "dbgrid/tests/db_grid_fixture.h"
#include "framework/date_time.h"
#include "framework/edit_controls.h"
#include "framework/formatting.h"

namespace {

struct EditingFixture : GridFixture {
    TMemoField* notes = table.Add<TMemoField>("Notes");
    TCurrencyField* price = table.Add<TCurrencyField>("Price");
    TBooleanField* flag = table.Add<TBooleanField>("Flag");
    TFloatField* amount = table.Add<TFloatField>("Amount");

    void SetUp() override {
        GridFixture::SetUp();
        Fill({{"a", 1}, {"b", 2}});
        table.T->Edit();
        table.FileDate->SetAsDateTime(EncodeDate(2001, 5, 6) + EncodeTime(14, 0, 0, 0));
        notes->SetAsString("old note");
        price->SetAsFloat(1);
        flag->SetAsBoolean(false);
        table.T->Post();
        table.T->First();
        Bind();
    }
    // Opens the editor on the first row's cell in Column with its text selected.
    TgxInplaceEdit* Open(TgxTreeListColumn* Column) {
        grid->GetItem(0)->SetFocused(true);
        grid->SetFocusedColumn(grid->AbsoluteToVisibleIndex(Column->GetIndex()));
        grid->ShowEditor();
        TgxInplaceEdit* editor = grid->GetInplaceEditor();
        if (editor) editor->SelectAll();
        return editor;
    }
    // The first record's field as text, the table back on it.
    std::string FirstRecord(TField* Field) {
        table.T->First();
        return Field->GetAsString();
    }
};

}  // namespace

using DbGridEditing = EditingFixture;

TEST_F(DbGridEditing, TextTypedIntoACellOfEachKindIsPostedWhenTheRowIsLeft) {
    const TDateTime newDay = EncodeDate(2002, 7, 8);
    // Up and Down belong to the spin, time and memo editors: they are left by Enter (Ctrl+Enter
    // for the memo), then the grid moves down.
    struct Case {
        TClass Kind;
        TField* Field;
        std::string Typed;
        std::string Expected;
        Word Leave = VK_DOWN;
        TShiftState LeaveShift{};
    } cases[] = {
        {TgxDBGridColumn::StaticClass(), table.Filename, "renamed", "renamed"},
        {TgxDBGridMaskColumn::StaticClass(), table.Filename, "masked", "masked"},
        {TgxDBGridButtonColumn::StaticClass(), table.Path, "/g", "/g"},
        {TgxDBGridHyperLinkColumn::StaticClass(), table.Path, "/h", "/h"},
        {TgxDBGridPickColumn::StaticClass(), table.OriginalExtension, "png", "png"},
        {TgxDBGridSpinColumn::StaticClass(), table.FileSize, "42", "42", VK_RETURN},
        {TgxDBGridCalcColumn::StaticClass(), amount, "2.5", FloatToStr(2.5)},
        {TgxDBGridCurrencyColumn::StaticClass(), price, "12", FloatToStr(12)},
        {TgxDBGridDateColumn::StaticClass(), table.FileDate, DateToStr(newDay), DateTimeToStr(newDay)},
        // The time of day replaces the one the record had; the day stays.
        {TgxDBGridTimeColumn::StaticClass(), table.FileDate, "10:30:00",
         DateTimeToStr(newDay + EncodeTime(10, 30, 0, 0)), VK_RETURN},
        {TgxDBGridMemoColumn::StaticClass(), notes, "new note", "new note", VK_RETURN, TShiftState{ssCtrl}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Kind->Name);
        auto* column = static_cast<TgxDBTreeListColumn*>(grid->CreateColumn(c.Kind, form));
        column->SetFieldName(c.Field->GetFieldName());
        TgxInplaceEdit* editor = Open(column);
        ASSERT_NE(editor, nullptr);
        uitest::TypeText(editor, c.Typed);
        EXPECT_EQ(table.T->GetState(), dsEdit);
        uitest::PressKey(editor, c.Leave, c.LeaveShift);
        if (c.Leave != VK_DOWN) uitest::PressKey(grid, VK_DOWN);
        EXPECT_EQ(table.T->GetState(), dsBrowse);
        EXPECT_EQ(grid->GetFocusedNode(), grid->GetItem(1));
        EXPECT_EQ(FirstRecord(c.Field), c.Expected);
        // The cell shows what the records show when they are loaded again.
        const std::string shown = grid->GetItem(0)->GetString(column->GetIndex());
        grid->ReloadNodes();
        EXPECT_EQ(shown, grid->GetItem(0)->GetString(column->GetIndex()));
        column->Free();
    }
}

TEST_F(DbGridEditing, TabAndEnterWriteTheFieldAndKeepTheRecordEditingUntilItIsLeft) {
    TgxInplaceEdit* editor = Open(name);
    ASSERT_NE(editor, nullptr);
    uitest::TypeText(editor, "tabbed");
    uitest::PressKey(editor, VK_TAB);
    // The next cell of the same record: written, not yet posted.
    EXPECT_EQ(grid->GetFocusedColumn(), grid->AbsoluteToVisibleIndex(type->GetIndex()));
    EXPECT_EQ(table.T->GetState(), dsEdit);
    EXPECT_EQ(table.Filename->GetAsString(), "tabbed");
    EXPECT_EQ(grid->GetItem(0)->GetString(name->GetIndex()), "tabbed");

    editor = Open(type);
    ASSERT_NE(editor, nullptr);
    uitest::TypeText(editor, "7");
    uitest::PressKey(editor, VK_RETURN);
    EXPECT_EQ(grid->GetState(), tsNormal);
    EXPECT_EQ(table.LMFileType->GetAsInteger(), 7);
    // Esc in the grid then drops the whole change of the record.
    uitest::PressKey(grid, VK_ESCAPE);
    EXPECT_EQ(table.T->GetState(), dsBrowse);
    EXPECT_EQ(FirstRecord(table.Filename), "a");
    EXPECT_EQ(FirstRecord(table.LMFileType), "1");
    EXPECT_EQ(grid->GetItem(0)->GetString(name->GetIndex()), "a");
}

TEST_F(DbGridEditing, EscInTheEditorLeavesTheFieldAsItWas) {
    TgxInplaceEdit* editor = Open(name);
    ASSERT_NE(editor, nullptr);
    uitest::TypeText(editor, "typo");
    uitest::PressKey(editor, VK_ESCAPE);
    EXPECT_EQ(grid->GetState(), tsNormal);
    EXPECT_EQ(table.Filename->GetAsString(), "a");
    uitest::PressKey(grid, VK_DOWN);
    EXPECT_EQ(FirstRecord(table.Filename), "a");
}

TEST_F(DbGridEditing, LeavingTheGridPostsTheEditIntoTheRecord) {
    auto* other = new TEdit(form);
    other->SetParent(form);
    other->SetBounds(10, 330, 100, 24);
    TgxInplaceEdit* editor = Open(name);
    ASSERT_NE(editor, nullptr);
    uitest::TypeText(editor, "left");
    other->SetFocus();
    uitest::ProcessEvents();
    EXPECT_EQ(grid->GetState(), tsNormal);
    EXPECT_EQ(table.Filename->GetAsString(), "left");
    table.T->Post();
    EXPECT_EQ(FirstRecord(table.Filename), "left");
}

TEST_F(DbGridEditing, ACheckCellToggledBySpaceWritesTheField) {
    auto* check = Kind<TgxDBGridCheckColumn>("Flag");
    TgxInplaceEdit* editor = Open(check);
    ASSERT_NE(editor, nullptr);
    uitest::PressKey(editor, VK_SPACE);
    uitest::PressKey(editor, VK_DOWN);
    EXPECT_EQ(table.T->GetState(), dsBrowse);
    table.T->First();
    EXPECT_TRUE(flag->GetAsBoolean());
}

TEST_F(DbGridEditing, CellsThatMayNotChangeLeaveTheDatasetBrowsing) {
    struct Case {
        const char* What;
        std::function<void()> Arrange;
        std::function<void()> Undo;
    } cases[] = {
        {"read-only column", [&] { name->SetReadOnly(true); }, [&] { name->SetReadOnly(false); }},
        {"read-only field", [&] { table.Filename->SetReadOnly(true); }, [&] { table.Filename->SetReadOnly(false); }},
        {"read-only grid link", [&] { grid->GetGridDataLink()->SetReadOnly(true); },
         [&] { grid->GetGridDataLink()->SetReadOnly(false); }},
        {"no navigation", [&] { Options({}, {egoCanNavigation}); }, [&] { Options({egoCanNavigation}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        c.Arrange();
        if (TgxInplaceEdit* editor = Open(name)) {
            uitest::TypeText(editor, "x");
            uitest::PressKey(editor, VK_DOWN);
        }
        EXPECT_EQ(table.T->GetState(), dsBrowse);
        EXPECT_EQ(FirstRecord(table.Filename), "a");
        grid->HideEditor();
        c.Undo();
    }
}

TEST_F(DbGridEditing, AGroupRowOpensNoEditor) {
    name->SetGroupIndex(0);
    TgxTreeListNode* group = grid->GetItem(0);
    ASSERT_GT(group->GetCount(), 0);
    group->SetFocused(true);
    grid->ShowEditor();
    EXPECT_EQ(grid->GetState(), tsNormal);
    EXPECT_EQ(table.T->GetState(), dsBrowse);
}

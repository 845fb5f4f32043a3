// The column kinds: the classes generated columns get, the editors' way to their column, button
// visibility and drawing, spin bounds, the time and date kinds, and the kinds that draw their
// cells (check, image, blob, graphic).

#include <gtest/gtest.h>

#include "dbgrid/db_grid_kinds.h"
#include "dbgrid/tests/db_grid_fixture.h"
#include "framework/date_time.h"
#include "framework/formatting.h"
#include "framework/system_metrics.h"
#include "framework/windows_gdi.h"
#include "treelist/tree_list_draw.h"

namespace {

struct KindsFixture : GridFixture {
    // Focuses Node and then moves to Column without opening an editor. Column->GetIndex() is the
    // absolute index, so it is turned into a visible position before SetFocusedColumn gets it.
    void Focus(TgxTreeListNode* Node, TgxTreeListColumn* Column) {
        Node->SetFocused(true);
        grid->SetFocusedColumn(grid->AbsoluteToVisibleIndex(Column->GetIndex()));
    }
    // Copies the extended options, includes or excludes only egoShowButtonAlways, and writes the
    // whole set back, so every other extended option keeps its value.
    void ShowButtonsAlways(bool Value) {
        TgxDBGridOptionsEx options = grid->GetOptionsEx();
        if (Value)
            options.Include(egoShowButtonAlways);
        else
            options.Exclude(egoShowButtonAlways);
        // The local set is a copy, so only this call changes the grid.
        grid->SetOptionsEx(options);
    }
};

// A column's cell drawn by the column alone on a white bitmap of W x H.
struct CellPicture {
    TBitmap bitmap;
    // The bitmap is always cleared to white. Color reaches DrawCell only as its colour argument
    // and as a solid brush, which is deleted as soon as DrawCell returns. Text is taken by value,
    // so whatever DrawCell does to it stays here. Done and Rest record what DrawCell reported:
    // whether it drew the cell itself, and the rectangle it left for text.
    CellPicture(TgxTreeListColumn* Column, TgxTreeListNode* Node, Integer W, Integer H, std::string Text,
                TColor Color = clWhite) {
        bitmap.SetSize(W, H);
        TCanvas* c = bitmap.GetCanvas();
        c->GetBrush()->SetColor(clWhite);
        c->FillRect(TRect{0, 0, W, H});
        TRect r{0, 0, W, H};
        TFont font;
        TAlignment alignment = taLeftJustify;
        bool done = false;
        // ColorToRGB turns a system colour into a concrete one, which the brush needs.
        HBRUSH brush = CreateSolidBrush(ColorToRGB(Color));
        Column->DrawCell(c, r, Node, false, false, false, Text, Color, &font, alignment, done, brush, false, false);
        DeleteObject(brush);
        Done = done;
        Rest = r;
    }
    bool Done = false;
    TRect Rest;
    // Pixels pass through ColorToRGB, so they compare equal to plain constants such as clBlack. A
    // system colour in an expectation must be converted the same way, as clBtnShadow is below.
    TColor At(Integer X, Integer Y) { return TColor(ColorToRGB(bitmap.GetCanvas()->GetPixels(X, Y))); }
};

}  // namespace

// ---- classes and registration -----------------------------------------------------------------------

using DbGridKinds = KindsFixture;

TEST_F(DbGridKinds, GeneratedColumnsTakeTheKindOfTheirField) {
    // The second table only feeds the lookup field. Every field is added before either table is
    // opened.
    MemTable kinds;
    kinds.Add<TIntegerField>("Code");
    kinds.Add<TStringField>("Label", 20);
    table.Add<TBooleanField>("Flag");
    table.Add<TMemoField>("Notes");
    table.Add<TGraphicField>("Picture");
    table.Add<TBlobField>("Data");
    table.Add<TCurrencyField>("Price");
    table.Add<TTimeField>("At");
    // A lookup field matches this record's LMFileType against kinds.Code and shows the matching
    // kinds.Label.
    auto* label = table.Add<TStringField>("KindLabel", 20, fkLookup);
    label->SetLookupDataSet(kinds.T);
    label->SetKeyFields("LMFileType");
    label->SetLookupKeyFields("Code");
    label->SetLookupResultField("Label");
    kinds.T->Open();
    table.T->Open();
    Bind();
    // The integer field FileSize and the string field Filename both get the mask kind. The
    // date-time FileDate gets the date kind, and the TTimeField At gets the time kind.
    const std::pair<const char*, TClass> cases[] = {
        {"Flag", TgxDBGridCheckColumn::StaticClass()},       {"Notes", TgxDBGridMemoColumn::StaticClass()},
        {"Picture", TgxDBGridGraphicColumn::StaticClass()},  {"Data", TgxDBGridBlobColumn::StaticClass()},
        {"FileSize", TgxDBGridMaskColumn::StaticClass()},    {"Filename", TgxDBGridMaskColumn::StaticClass()},
        {"KindLabel", TgxDBGridLookupColumn::StaticClass()}, {"FileDate", TgxDBGridDateColumn::StaticClass()},
        {"Price", TgxDBGridCurrencyColumn::StaticClass()},   {"At", TgxDBGridTimeColumn::StaticClass()},
    };
    for (auto [field, kind] : cases)
        EXPECT_EQ(grid->GetColumnClassForField(table.T->FindField(field)), kind) << field;
    // The grid classes stream by name; the tree-list classes do not.
    for (const char* name : {"TgxDBGridButtonColumn", "TgxDBGridImageColumn", "TgxDBGridSpinColumn",
                             "TgxDBGridPickColumn", "TgxDBGridCalcColumn", "TgxDBGridHyperLinkColumn",
                             "TgxDBGridGraphicColumn", "TgxDBGridMaskColumn"})
        EXPECT_NE(FindClass(name), nullptr) << name;
    // GetClass is used for the names expected to be unregistered, so the result is compared with
    // nullptr.
    EXPECT_EQ(GetClass("TgxDBTreeListCheckColumn"), nullptr);
    EXPECT_EQ(GetClass("TgxDBTreeListDropDownColumn"), nullptr);
}

// The grid's focused column is a check column. A spin editor built by hand and given the grid as
// container therefore cannot read its increment through it.
TEST_F(DbGridKinds, AnEditorOnAColumnOfAnotherKindRaisesTheInvalidCast) {
    Fill({{"a", 1}});
    Bind();
    auto* check = Kind<TgxDBGridCheckColumn>("LMFileType");
    Focus(grid->GetItem(0), check);
    TgxInplaceDBTreeListSpinEdit spin(form);
    // Without a container an editor answers its own defaults.
    EXPECT_EQ(spin.GetIncrement(), 1.0L);
    // From here the editor asks the grid's focused column for its settings instead of answering
    // its defaults.
    spin.SetContainer(grid);
    EXPECT_THROW(spin.GetIncrement(), EInvalidCast);
    // The grid makes the column's own editor, which reads the column.
    grid->GetColumn(check->GetIndex());
    auto* editor = Edit<TgxInplaceDBTreeListCheckEdit>(check);
    ASSERT_NE(editor, nullptr);
    // Border3D changes after the editor is open and still shows on it, so the editor reads the
    // column each time rather than keeping a copy.
    check->SetBorder3D(true);
    EXPECT_TRUE(editor->GetBorder3D());
    grid->HideEditor();
}

// ---- buttons -------------------------------------------------------------------------------------------

TEST_F(DbGridKinds, ButtonsShowByStyleOnlyWhileTheGridShowsButtonsAlways) {
    Fill({{"a", 1}, {"b", 2}});
    Bind();
    auto* pick = Kind<TgxDBGridPickColumn>("Filename");
    TgxTreeListNode* focused = grid->GetItem(0);
    TgxTreeListNode* other = grid->GetItem(1);
    focused->SetFocused(true);
    // With buttons always shown, sbDefault puts a button only on the focused row, sbAlways on
    // every row, and sbNone on none. With the option off, no style shows any button.
    struct Case {
        TgxShowButtonStyle Style;
        bool Always, Focused, Other;
    } cases[] = {
        {sbDefault, true, true, false}, {sbAlways, true, true, true},   {sbNone, true, false, false},
        {sbDefault, false, false, false}, {sbAlways, false, false, false},
    };
    // Each case sets both the option and the style, so no case depends on the one before it.
    for (const Case& c : cases) {
        if (c.Always)
            ShowButtonsAlways(true);
        else
            ShowButtonsAlways(false);
        pick->SetShowButtonStyle(c.Style);
        EXPECT_EQ(pick->IsButtonVisible(focused), c.Focused) << c.Style << c.Always;
        EXPECT_EQ(pick->IsButtonVisible(other), c.Other) << c.Style << c.Always;
    }
}

TEST_F(DbGridKinds, AnEllipsisButtonDrawsThreeSquaresSizedByItsWidth) {
    Fill({{"a", 1}});
    Bind();
    ShowButtonsAlways(true);
    auto* button = Kind<TgxDBGridButtonColumn>("Filename");
    // A button-only column gives the whole cell to the button, which is why Rest is expected to be
    // empty.
    button->SetButtonOnly(true);
    button->SetShowButtonStyle(sbAlways);
    // side is the expected size of each square: 2 pixels for widths 20 and 40, 1 for width 12. For
    // width 20, x is 9 and y is 7, so the squares start at x 5, 9 and 13.
    for (auto [width, side] : {std::pair<Integer, Integer>{20, 2}, {12, 1}, {40, 2}}) {
        CellPicture cell(button, grid->GetItem(0), width, 16, "a");
        const Integer x = width / 2 - 1, y = 16 / 2 - 1;
        // For side 2 and the square at x 5, pixels (5,7) and (6,8) must be black, while (7,9),
        // just past its far corner, must not be. That pins each square to exactly side by side
        // pixels.
        for (Integer dx : {-2 * side, Integer(0), 2 * side}) {
            EXPECT_EQ(cell.At(x + dx, y), clBlack) << width;
            EXPECT_EQ(cell.At(x + dx + side - 1, y + side - 1), clBlack) << width;
            EXPECT_NE(cell.At(x + dx + side, y + side), clBlack) << width;
        }
        // The button takes the whole cell.
        EXPECT_EQ(cell.Rest.Width(), 0);
    }
    // A drop-down cell loses a scroll bar's width; without the button nothing is cut.
    auto* pick = Kind<TgxDBGridPickColumn>("Filename");
    pick->SetShowButtonStyle(sbAlways);
    // With the button, the text keeps the cell less one vertical scroll bar's width, as the system
    // reports it.
    EXPECT_EQ(CellPicture(pick, grid->GetItem(0), 80, 16, "a").Rest.Width(), 80 - GetSystemMetrics(SM_CXVSCROLL));
    pick->SetShowButtonStyle(sbNone);
    EXPECT_EQ(CellPicture(pick, grid->GetItem(0), 80, 16, "a").Rest.Width(), 80);
}

// ---- bounds, time, date, memo ----------------------------------------------------------------------

TEST_F(DbGridKinds, SpinBoundsReadTheFieldsUntilAssignedAndAreStoredWhenTheyDiffer) {
    // The field's own bounds are what the spin column answers until it is given bounds of its own.
    table.FileSize->SetMinValue(0);
    table.FileSize->SetMaxValue(100);
    // With precision 3 and a maximum of 1.23456, a currency column over this field reads 1.23.
    auto* amount = table.Add<TFloatField>("Amount");
    amount->SetPrecision(3);
    amount->SetMaxValue(1.23456);
    Fill({{"a", 1}});
    Bind();
    auto* spin = Kind<TgxDBGridSpinColumn>("FileSize");
    EXPECT_EQ(spin->GetMinValue(), 0);
    EXPECT_EQ(spin->GetMaxValue(), 100);
    EXPECT_FALSE(spin->IsMaxValueStored());
    // Assigning the value the field already gives is not stored; only the different value 50 is.
    spin->SetMaxValue(100);
    EXPECT_FALSE(spin->IsMaxValueStored());
    spin->SetMaxValue(50);
    EXPECT_TRUE(spin->IsMaxValueStored());
    EXPECT_EQ(spin->GetMaxValue(), 50);
    // A floating-point field's bound is read at its precision; other fields have none.
    auto* floats = Kind<TgxDBGridCurrencyColumn>("Amount");
    EXPECT_DOUBLE_EQ(floats->GetMaxValue(), 1.23);
    // A string field has no bounds, so the spin column answers 0.
    EXPECT_EQ(Kind<TgxDBGridSpinColumn>("Filename")->GetMaxValue(), 0);
    // A copy's bounds are assigned; restoring clears them.
    auto* copy = Kind<TgxDBGridSpinColumn>("FileSize");
    // Assign carries over the assigned 50. RestoreDefaults drops it, so the bound falls back to
    // the field's 100 and the increment to 1.
    copy->Assign(spin);
    EXPECT_EQ(copy->GetMaxValue(), 50);
    copy->RestoreDefaults();
    EXPECT_EQ(copy->GetMaxValue(), 100);
    EXPECT_EQ(copy->GetIncrement(), 1.0);
    // The editor reads the column; a float field spins in floating point.
    auto* editor = Edit<TgxInplaceDBTreeListSpinEdit>(spin);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->GetMaxValue(), 50);
    // The integer field FileSize gives value type 0; the float field Amount gives 1.
    EXPECT_EQ(editor->GetValueType(), 0);
    grid->HideEditor();
    auto* floatSpin = Kind<TgxDBGridSpinColumn>("Amount");
    editor = Edit<TgxInplaceDBTreeListSpinEdit>(floatSpin);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->GetValueType(), 1);
    grid->HideEditor();
}

// For each stored value, the edit text shows only the time. Typing a new time then replaces the
// time of day and keeps the date.
TEST_F(DbGridKinds, ATimeTypedIntoADateTimeFieldKeepsItsDay) {
    Fill({{"a", 1}});
    Bind();
    auto* time = Kind<TgxDBGridTimeColumn>("FileDate");
    struct Case {
        TDateTime Stored;
        const char* Typed;
        TDateTime Expected;
    } cases[] = {
        {EncodeDate(2001, 5, 6) + EncodeTime(14, 0, 0, 0), "10:30:00", EncodeDate(2001, 5, 6) + EncodeTime(10, 30, 0, 0)},
        // Before 30 Dec 1899 the day is kept too.
        {CombineDateTime(EncodeDate(1850, 1, 1), EncodeTime(14, 0, 0, 0)), "10:30:00",
         CombineDateTime(EncodeDate(1850, 1, 1), EncodeTime(10, 30, 0, 0))},
    };
    // Each case is posted before the next begins, so every Edit starts from a posted record.
    for (const Case& c : cases) {
        table.T->Edit();
        table.FileDate->SetAsDateTime(c.Stored);
        std::string text;
        time->GetFieldEditText(table.FileDate, text);
        // Values are compared as text to the second, so tiny floating-point differences cannot
        // fail the check.
        EXPECT_EQ(text, FormatDateTime("hh:nn:ss", c.Stored));
        time->SetFieldEditText(table.FileDate, c.Typed);
        EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss", table.FileDate->GetAsDateTime()),
                  FormatDateTime("yyyy-mm-dd hh:nn:ss", c.Expected));
        table.T->Post();
    }
    table.T->Edit();
    // Empty text makes the field null. Cancel then returns the record to the last posted value.
    time->SetFieldEditText(table.FileDate, "");
    EXPECT_TRUE(table.FileDate->GetIsNull());
    table.T->Cancel();
}

// The record gets 14:00 on its day before binding, so the date editor has a time of day to keep.
TEST_F(DbGridKinds, TheDateEditorKeepsTheTimeOfDayAndOffersNoClearForARequiredField) {
    Fill({{"a", 1}});
    table.T->Edit();
    table.FileDate->SetAsDateTime(EncodeDate(2001, 5, 6) + EncodeTime(14, 0, 0, 0));
    table.T->Post();
    Bind();
    auto* date = Kind<TgxDBGridDateColumn>("FileDate");
    auto* editor = Edit<TgxInplaceDBTreeListDateEdit>(date);
    ASSERT_NE(editor, nullptr);
    // The clear button disappears as soon as the field becomes required, even though the editor is
    // already open.
    EXPECT_TRUE(editor->GetShowClearButton());
    table.FileDate->SetRequired(true);
    EXPECT_FALSE(editor->GetShowClearButton());
    EXPECT_TRUE(editor->GetShowTodayButton());
    // A button set holding only btnClear takes away the today button that the default set shows.
    date->SetDateButtons({btnClear});
    EXPECT_FALSE(editor->GetShowTodayButton());
    editor->DropDown();
    ASSERT_NE(editor->GetCalendar(), nullptr);
    const TDateTime chosen = EncodeDate(2001, 5, 9);
    editor->GetCalendar()->SelectDate(chosen);
    // With SaveTime on, the chosen day 9 May 2001 gets the record's 14:00. With SaveTime off, the
    // same selection gives the bare date.
    editor->PopupDateSelected(editor->GetCalendar());
    EXPECT_EQ(editor->GetMaskedText(), DateTimeToStr(chosen + EncodeTime(14, 0, 0, 0)));
    date->SetSaveTime(false);
    editor->PopupDateSelected(editor->GetCalendar());
    EXPECT_EQ(editor->GetMaskedText(), DateTimeToStr(chosen));
    // A day before 30 Dec 1899 keeps its day with the time added.
    date->SetSaveTime(true);
    const TDateTime old = EncodeDate(1850, 3, 4);
    editor->GetCalendar()->SelectDate(old);
    editor->PopupDateSelected(editor->GetCalendar());
    EXPECT_EQ(editor->GetMaskedText(), DateTimeToStr(CombineDateTime(old, EncodeTime(14, 0, 0, 0))));
    // The calendar popup is closed before the editor is hidden.
    editor->CloseUp(false);
    grid->HideEditor();
}

TEST_F(DbGridKinds, HyperlinkCellsAreUnderlinedAndColouredOnTheEditBackground) {
    auto* link = Kind<TgxDBGridHyperLinkColumn>("Filename");
    EXPECT_TRUE(link->HasCustomDrawCell());
    struct Case {
        bool SingleClick;
        TColor Cell;
        TColor Font;
    } cases[] = {{false, clWhite, clBlack}, {true, clWhite, TColor(0xFF0000)}, {true, clSilver, clBlack}};
    for (const Case& c : cases) {
        link->SetSingleClick(c.SingleClick);
        TBitmap b;
        b.SetSize(20, 20);
        TRect r{0, 0, 20, 20};
        TFont font;
        font.SetColor(clBlack);
        font.SetStyle(TFontStyles{fsBold});
        std::string text = "x";
        TColor color = c.Cell;
        TAlignment alignment = taLeftJustify;
        bool done = false;
        // No node is given, and done must stay false: the column only changes the font and leaves
        // the drawing to the grid.
        link->DrawCell(b.GetCanvas(), r, nullptr, false, false, false, text, color, &font, alignment, done, nullptr,
                       false, false);
        EXPECT_FALSE(done);
        // The font starts bold and ends as underline alone, so the style is replaced, not added
        // to.
        EXPECT_EQ(font.GetStyle(), TFontStyles{fsUnderline});
        EXPECT_EQ(font.GetColor(), c.Font) << c.SingleClick;
    }
}

TEST_F(DbGridKinds, MemoCellsShowTheFieldsTextCutToMaxDisplayLength) {
    table.Add<TMemoField>("Notes");
    Fill({{"a", 1}});
    table.T->Edit();
    table.T->FieldByName("Notes")->SetAsString("line one\r\nline two");
    table.T->Post();
    Bind();
    auto* memo = Kind<TgxDBGridMemoColumn>("Notes");
    EXPECT_EQ(memo->GetHeaderMaxLineCount(), 0);
    EXPECT_TRUE(memo->IsMultiLine());
    // A limit of 4 gives the first four characters. A limit of -1 gives the whole text, CRLF
    // included. A limit of 0 gives an empty string.
    for (auto [limit, shown] : {std::pair<Integer, const char*>{4, "line"}, {-1, "line one\r\nline two"}, {0, ""}}) {
        memo->SetMaxDisplayLength(limit);
        std::string text;
        // No node is passed; the text comes from the field of the current record.
        memo->GetFieldDisplayText(text);
        EXPECT_EQ(text, shown) << limit;
    }
}

TEST_F(DbGridKinds, RestoredDefaultsFollowEachKind) {
    Fill({{"a", 1}});
    Bind();
    auto* pick = Kind<TgxDBGridPickColumn>("Filename");
    // A new pick column already drops its list as one types.
    EXPECT_TRUE(pick->GetImmediateDropDown());
    pick->SetImmediateDropDown(false);
    pick->GetItems()->Add("x");
    pick->RestoreDefaults();
    // A restored pick column drops its list as one types, as a new one does; its items stay.
    EXPECT_TRUE(pick->GetImmediateDropDown());
    EXPECT_EQ(pick->GetItems()->GetCount(), 1);
    // A lookup column's default is the opposite: RestoreDefaults turns immediate drop-down off.
    auto* lookup = Kind<TgxDBGridLookupColumn>("Filename");
    lookup->SetImmediateDropDown(true);
    lookup->RestoreDefaults();
    EXPECT_FALSE(lookup->GetImmediateDropDown());
    auto* button = Kind<TgxDBGridButtonColumn>("Filename");
    button->GetGlyph()->SetSize(8, 8);
    button->SetClickKey(0);
    auto* copy = Kind<TgxDBGridButtonColumn>("Filename");
    // Assign copies the glyph and a click key of 0. RestoreDefaults empties the glyph and sets the
    // key back to CtrlEnterShortCut.
    copy->Assign(button);
    EXPECT_EQ(copy->GetGlyph()->GetWidth(), 8);
    EXPECT_EQ(copy->GetClickKey(), 0);
    copy->RestoreDefaults();
    EXPECT_EQ(copy->GetGlyph()->GetWidth(), 0);
    EXPECT_EQ(copy->GetClickKey(), CtrlEnterShortCut);
}

// ---- drawn cells ---------------------------------------------------------------------------------------

using DbGridDrawn = KindsFixture;

TEST_F(DbGridDrawn, CheckStatesDisplayAndToggleByTheValueTexts) {
    struct Case {
        const char* Text;
        TgxCheckBoxState State;
        const char* Display;
        const char* Toggled;
    } cases[] = {
        {"TRUE", gcbsChecked, "True", "True"},   {"True", gcbsChecked, "True", "False"},
        {"false", gcbsUnchecked, "False", "True"}, {"", gcbsGrayed, "", "True"},
        {"maybe", gcbsGrayed, "", "True"},
    };
    auto* check = Kind<TgxDBGridCheckColumn>("Filename");
    EXPECT_EQ(check->GetMinWidth(), 16);
    for (const Case& c : cases) {
        EXPECT_EQ(check->GetStateOfText(c.Text), c.State) << c.Text;
        std::string display = "?";
        check->GetDisplayText(nullptr, c.Text, display);
        EXPECT_EQ(display, c.Display) << c.Text;
        EXPECT_EQ(ToggledCheckText(c.Text, check->GetValueChecked(), check->GetValueUnchecked()), c.Toggled)
            << c.Text;
    }
    // A group row shows DisplayChecked for a checked value and a grayed value's text unchanged.
    check->SetDisplayChecked("yes");
    std::string shown;
    // shown is reused: each ConvertEditText call overwrites it. The unchecked text "False" also
    // passes through unchanged.
    check->ConvertEditText("true", shown);
    EXPECT_EQ(shown, "yes");
    check->ConvertEditText("maybe", shown);
    EXPECT_EQ(shown, "maybe");
    check->ConvertEditText("False", shown);
    EXPECT_EQ(shown, "False");
}

TEST_F(DbGridDrawn, TheCheckEditorTogglesTheCellAndTellsTheColumn) {
    table.Add<TBooleanField>("Flag");
    Fill({{"a", 1}});
    Bind();
    auto* check = Kind<TgxDBGridCheckColumn>("Flag");
    std::vector<std::string> told;
    check->OnToggleClick = [&](TObject*, const std::string& Text, TgxCheckBoxState State) {
        told.push_back(Text + "/" + std::to_string(State));
    };
    auto* editor = Edit<TgxInplaceDBTreeListCheckEdit>(check);
    ASSERT_NE(editor, nullptr);
    // With no handler the background is clBtnFace. Setting OnGetEditColor afterwards changes the
    // open editor's colour, so it is asked each time.
    EXPECT_EQ(editor->GetBackgroundColor(), clBtnFace);
    grid->OnGetEditColor = [](TObject*, TgxTreeListNode*, TgxTreeListColumn*, TColor& Color) { Color = clRed; };
    EXPECT_EQ(editor->GetBackgroundColor(), clRed);
    // "TRUE" toggles to "True" under the rule above, then "True" toggles to "False".
    editor->SetText("TRUE");
    editor->Toggle();
    EXPECT_EQ(editor->GetText(), "True");
    editor->Toggle();
    EXPECT_EQ(editor->GetText(), "False");
    // Each toggle reports the new text and the state printed as a number: 1 after checking, 0
    // after unchecking.
    EXPECT_EQ(told, (std::vector<std::string>{"True/1", "False/0"}));
    grid->HideEditor();
}

TEST_F(DbGridDrawn, CheckCellsDrawTheBoxOfTheirState) {
    Fill({{"a", 1}});
    Bind();
    auto* check = Kind<TgxDBGridCheckColumn>("Filename");
    // The box of a checked cell differs from an unchecked one; the cell is filled and done.
    CellPicture on(check, grid->GetItem(0), 40, 18, "True");
    CellPicture off(check, grid->GetItem(0), 40, 18, "False");
    EXPECT_TRUE(on.Done);
    // More than three differing pixels ensures the two boxes really differ, rather than differing
    // by a stray pixel.
    Integer differing = 0;
    for (Integer y = 0; y < 18; ++y)
        for (Integer x = 0; x < 40; ++x) differing += on.At(x, y) != off.At(x, y);
    EXPECT_GT(differing, 3);
    // The frame around the box is the shadow colour, centred.
    const TPoint size = CheckBoxSize();
    // For a 13 by 13 box, left is (38/2) - (16/2) + 1 + 1 = 13 and the row is 1 + 1 = 2. The frame
    // pixel checked is (13, 2).
    const Integer left = (40 - 2) / 2 - (18 - 2) / 2 + 1 + (16 - size.X) / 2;
    EXPECT_EQ(off.At(left, 1 + (16 - size.Y) / 2), TColor(ColorToRGB(clBtnShadow)));
}

TEST_F(DbGridDrawn, ImageValuesPickImagesAndDescriptions) {
    auto* image = Kind<TgxDBGridImageColumn>("Filename");
    // The image values are a, b and c. The descriptions are A and B, so c has no description.
    for (const char* v : {"a", "b", "c"}) image->GetValues()->Add(v);
    for (const char* d : {"A", "B"}) image->GetDescriptions()->Add(d);
    struct Case {
        bool DefaultImages;
        const char* Value;
        Integer Image;
        const char* Shown;
    } cases[] = {
        {true, "b", 1, "B"},   {true, "c", 2, "c"},  {true, "z", -1, "z"},
        {false, "a", 5, "A"},  {false, "b", -1, "B"}, {false, "c", 2, "c"},
    };
    TStringList indexes;
    indexes.Add("5");
    indexes.Add("x");
    image->SetImageIndexes(&indexes);
    for (const Case& c : cases) {
        image->SetDefaultImages(c.DefaultImages);
        Integer index = 0, description = 0;
        image->GetValueImageInfo(c.Value, index, description);
        EXPECT_EQ(index, c.Image) << c.Value << c.DefaultImages;
        std::string shown;
        image->GetDisplayText(nullptr, c.Value, shown);
        // A value is shown by its description when it has one and by itself otherwise, as c and
        // the unknown z are.
        EXPECT_EQ(shown, c.Shown) << c.Value;
    }
}

TEST_F(DbGridDrawn, ImageIndexesPastTheListDrawNothing) {
    Fill({{"a", 1}});
    Bind();
    TImageList images(nullptr);
    images.SetWidth(8);
    images.SetHeight(8);
    TBitmap red;
    red.SetSize(8, 8);
    red.GetCanvas()->GetBrush()->SetColor(clRed);
    red.GetCanvas()->FillRect(TRect{0, 0, 8, 8});
    images.Add(&red, nullptr);
    auto* image = Kind<TgxDBGridImageColumn>("Filename");
    image->SetImages(&images);
    image->GetValues()->Add("a");
    image->GetValues()->Add("b");
    // The minimum cell height follows the image list's height of 8.
    EXPECT_EQ(image->GetMinCellHeight(nullptr), 8);
    // "a" has image 0; "b" image 1, which the list does not have.
    EXPECT_EQ(CellPicture(image, grid->GetItem(0), 40, 16, "a").At(20, 8), clRed);
    // "b" sits at position 1, past the one-image list. The column still reports the cell as done
    // and leaves it white.
    CellPicture past(image, grid->GetItem(0), 40, 16, "b");
    EXPECT_TRUE(past.Done);
    EXPECT_EQ(past.At(20, 8), clWhite);
    // The column is cleared of the local list so it holds no pointer to it once the list is
    // destroyed at the end of the test.
    image->SetImages(nullptr);
}

TEST_F(DbGridDrawn, BlobIconsFollowTheKindAndTheEmptyText) {
    table.Add<TMemoField>("Notes");
    table.Add<TGraphicField>("Picture");
    table.T->Open();
    TField* notes = table.T->FindField("Notes");
    TField* picture = table.T->FindField("Picture");
    struct Case {
        TgxBlobKind Kind;
        TField* Field;
        const char* Text;
        Integer Icon;
    } cases[] = {
        {bkAuto, notes, "(MEMO)", 3},       {bkAuto, notes, "(memo)", 2},       {bkAuto, notes, "", 2},
        {bkAuto, picture, "(GRAPHIC)", 5},  {bkAuto, table.Filename, "abc", 1}, {bkAuto, table.Filename, "", 0},
        {bkOle, notes, "(MEMO)", 7},        {bkBlob, notes, "(memo)", 0},       {bkPict, notes, "x", 5},
        // A string field's text is not the blob convention: small letters keep the icon.
        {bkMemo, table.Filename, "abc", 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BlobCellIconIndex(c.Kind, c.Field, c.Text), c.Icon) << c.Text << c.Kind;
    // Each row holds the editor limit, the column limit and the expected result. A limit of 0 or
    // less sets no bound, and when both limits are positive the smaller wins: 100 and 50 give 50.
    const Integer limits[][3] = {{0, 0, 0}, {0, 50, 50}, {100, 0, 100}, {100, 50, 50}, {100, 200, 100}, {0, -5, 0}};
    for (auto [editor, column, expected] : limits) EXPECT_EQ(BlobMemoMaxLength(editor, column), expected);
}

TEST_F(DbGridDrawn, ANullMemoCellPaintsIconTwoAndAFilledOneIconThree) {
    table.Add<TMemoField>("Notes");
    // Only the last record, "full", gets a note; "empty" keeps a null Notes field.
    Fill({{"empty", 1}, {"full", 2}});
    table.T->Last();
    table.T->Edit();
    table.T->FieldByName("Notes")->SetAsString("text");
    table.T->Post();
    auto* blob = Kind<TgxDBGridBlobColumn>("Notes");
    Bind();
    TCustomImageList* icons = BlobIcons();
    ASSERT_EQ(icons->GetCount(), 8);
    // Draws one icon centred on a white 40 by 20 bitmap and keeps the inner pixels without the
    // one-pixel border, laid out the same way as cellPicture below.
    auto iconPicture = [&](Integer Index) {
        TBitmap b;
        b.SetSize(40, 20);
        b.GetCanvas()->GetBrush()->SetColor(clWhite);
        b.GetCanvas()->FillRect(TRect{0, 0, 40, 20});
        icons->Draw(b.GetCanvas(), 20 - icons->GetWidth() / 2, 10 - icons->GetHeight() / 2, Index);
        std::vector<TColor> pixels;
        for (Integer y = 1; y < 19; ++y)
            for (Integer x = 1; x < 39; ++x) pixels.push_back(TColor(ColorToRGB(b.GetCanvas()->GetPixels(x, y))));
        return pixels;
    };
    auto cellPicture = [&](TgxTreeListNode* Node) {
        CellPicture cell(blob, Node, 40, 20, Node->GetString(blob->GetIndex()));
        std::vector<TColor> pixels;
        for (Integer y = 1; y < 19; ++y)
            for (Integer x = 1; x < 39; ++x) pixels.push_back(cell.At(x, y));
        return pixels;
    };
    EXPECT_EQ(grid->GetItem(0)->GetString(blob->GetIndex()), "(memo)");
    EXPECT_EQ(cellPicture(grid->GetItem(0)), iconPicture(2));
    EXPECT_EQ(cellPicture(grid->GetItem(1)), iconPicture(3));
    // The two icons must differ, or the two comparisons above would prove nothing.
    EXPECT_NE(iconPicture(2), iconPicture(3));
    // The blob editor of the focused cell answers the same icons and the memo popup kind.
    auto* editor = Edit<TgxInplaceDBTreeListBlobEdit>(blob);
    ASSERT_NE(editor, nullptr);
    // The focused first row has the null memo, so its editor answers icon 2. After switching the
    // column to bkOle, the open editor answers 6 and edit kind -1, read from the column at that
    // moment.
    EXPECT_EQ(editor->GetBlobImageIndex(), 2);
    EXPECT_EQ(editor->GetBlobEditKind(), 0);
    blob->SetBlobKind(bkOle);
    EXPECT_EQ(editor->GetBlobImageIndex(), 6);
    EXPECT_EQ(editor->GetBlobEditKind(), -1);
    grid->HideEditor();
}

TEST_F(DbGridDrawn, GraphicCellsDrawThePictureOfTheirValue) {
    auto* picture = table.Add<TGraphicField>("Picture");
    Fill({{"a", 1}});
    TBitmap green;
    green.SetSize(8, 8);
    green.GetCanvas()->GetBrush()->SetColor(clLime);
    green.GetCanvas()->FillRect(TRect{0, 0, 8, 8});
    table.T->Edit();
    // The lime bitmap is stored into the blob field and posted before binding, so the first node
    // carries it.
    picture->Assign(&green);
    table.T->Post();
    auto* graphic = Kind<TgxDBGridGraphicColumn>("Picture");
    Bind();
    CellPicture cell(graphic, grid->GetItem(0), 32, 32, "");
    EXPECT_TRUE(cell.Done);
    EXPECT_EQ(cell.At(16, 16), clLime);
    // Without a node the cell is empty.
    EXPECT_NE(CellPicture(graphic, nullptr, 32, 32, "").At(16, 16), clLime);
    // Once the position is marked as not stored, it reads back as NoToolBarPos instead of the (5,
    // 6) that was set.
    graphic->SetPopupToolBarPos(TPoint(5, 6));
    graphic->SetPopupToolbarPosStored(false);
    EXPECT_EQ(graphic->GetPopupToolBarPos().X, NoToolBarPos.X);
}

// The lookup editor's search as one types, and the blob editor's popup: placement, the buttons,
// what saves and what does not, and the picture commands.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "dbgrid/db_grid_kinds.h"
#include "dbgrid/tests/db_grid_fixture.h"
#include "framework/clipboard.h"
#include "framework/dialog_service.h"
#include "framework/system_metrics.h"

namespace {

// The first label starting with Prefix, case-insensitively, in record order, as SQLite finds it.
std::string SqliteFirstMatch(const std::vector<std::string>& Labels, const std::string& Prefix) {
    // Builds a fresh in-memory database on each call, so every lookup starts from an empty table.
    // Rows are inserted in vector order, so rowid follows the order of Labels. The result is empty
    // when nothing matches.
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    sqlite3_exec(db, "CREATE TABLE t(label TEXT)", nullptr, nullptr, nullptr);
    // Each label gets its own prepared statement. SQLITE_TRANSIENT makes SQLite copy the text
    // before the loop's string goes away.
    for (const std::string& label : Labels) {
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?)", -1, &insert, nullptr);
        sqlite3_bind_text(insert, 1, label.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_finalize(insert);
    }
    sqlite3_stmt* query = nullptr;
    // SQLite's LIKE ignores ASCII case, and ORDER BY rowid with LIMIT 1 keeps the earliest
    // inserted match. With the test's labels, "ab" finds "abacus" (rowid 2) and "abc" finds "Abcd"
    // (rowid 3), ahead of "abcz".
    sqlite3_prepare_v2(db, "SELECT label FROM t WHERE label LIKE ? || '%' ORDER BY rowid LIMIT 1", -1, &query,
                       nullptr);
    sqlite3_bind_text(query, 1, Prefix.c_str(), -1, SQLITE_TRANSIENT);
    std::string found;
    // On no row, found stays empty and the function returns "".
    if (sqlite3_step(query) == SQLITE_ROW) found = reinterpret_cast<const char*>(sqlite3_column_text(query, 0));
    sqlite3_finalize(query);
    sqlite3_close(db);
    return found;
}

// A table whose Locate raises when asked to.
class RaisingTable : public TgxMemData {
    // Lets a test switch Locate to throwing after the lookup data has been set up. While Raise is
    // false, Locate behaves exactly as the base table's does.
    LUMORA_CLASS(RaisingTable, TgxMemData)
public:
    explicit RaisingTable(TComponent* AOwner) : TgxMemData(AOwner) {}
    bool Raise = false;
    bool Locate(const std::string& KeyFields, const Variant& KeyValues, TLocateOptions Options) override {
        if (Raise) throw EDatabaseError("Locate failed");
        return TgxMemData::Locate(KeyFields, KeyValues, Options);
    }
};

// Only adds a short Type helper that sends text through the same typing path the other tests use.
struct PopupFixture : GridFixture {
    void Type(TWinControl* Control, const std::string& Text) { uitest::TypeText(Control, Text); }
};

}  // namespace

using DbEditPopup = PopupFixture;

// ---- placement ---------------------------------------------------------------------------------------

TEST(DbEditPopupPlacement, PopupsSizeAndPlaceWithinTheWorkArea) {
    // The frame, minimum size and editor height stay fixed, and each case changes only the point,
    // the wanted size or the picture.
    TgxBlobPopupPlacement p;
    p.WorkArea = {0, 0, 1024, 768};
    p.Frame = {10, 40};
    p.MinSize = {120, 90};
    // EditorHeight matters only when the popup flips above: its bottom is then Point.Y minus 20.
    p.EditorHeight = 20;
    // An auto-sized picture of 2000 x 1000 is scaled to the work area's width at half its height.
    p.Point = {300, 100};
    p.Wanted = {200, 140};
    p.Picture = {2000, 1000};
    // 2000 x 1000 is scaled to the work area's 1024 width, giving a picture height of 1024 * 1000
    // / 2000 = 512. The frame's 40 is added on top, and Left is pulled back to 0 so the full width
    // fits.
    EXPECT_EQ(PlaceBlobPopup(p), (TRect{0, 100, 1024, 100 + 512 + 40}));
    // The wanted size, at least the minimum; moved left to stay inside.
    p.Picture = {};
    EXPECT_EQ(PlaceBlobPopup(p), (TRect{300, 100, 500, 240}));
    p.Wanted = {50, 50};
    // 50 x 50 is raised to the 120 x 90 minimum, so the rectangle is 300..420 by 100..190.
    EXPECT_EQ(PlaceBlobPopup(p), (TRect{300, 100, 420, 190}));
    p.Point = {1000, 100};
    p.Wanted = {200, 140};
    // 1000 + 200 would pass the right edge at 1024, so Left becomes 1024 - 200 = 824.
    EXPECT_EQ(PlaceBlobPopup(p), (TRect{824, 100, 1024, 240}));
    // Above the editor where it does not fit below; a picture taller than the room is scaled to it.
    p.Point = {0, 700};
    // Below, 700 + 140 = 840 exceeds 768, so the popup sits above: its bottom is 700 - 20 = 680
    // and its top is 680 - 140 = 540.
    EXPECT_EQ(PlaceBlobPopup(p), (TRect{0, 540, 200, 680}));
    p.Picture = {100, 2000};
    // The tall picture takes all of the room above, 0..680. Its width stays at the 120 minimum.
    EXPECT_EQ(PlaceBlobPopup(p), (TRect{0, 0, 120, 680}));
}

// ---- lookup --------------------------------------------------------------------------------------------

TEST_F(DbEditPopup, TypingSearchesTheLookupTableAndTakesBackAFailedCharacter) {
    // Each label's code is 10 plus its index, so "Xray" is 10, "abacus" 11, "Abcd" 12, "abcz" 13
    // and "Zulu" 14. The mixed case and order make SQLite's answer the reference.
    const std::vector<std::string> labels = {"Xray", "abacus", "Abcd", "abcz", "Zulu"};
    MemTable kinds;
    auto* code = kinds.Add<TIntegerField>("Code");
    kinds.Add<TStringField>("Label", 20);
    auto* label = table.Add<TStringField>("KindLabel", 20, fkLookup);
    label->SetLookupDataSet(kinds.T);
    label->SetKeyFields("LMFileType");
    label->SetLookupKeyFields("Code");
    label->SetLookupResultField("Label");
    kinds.T->Open();
    // The first record's key is 10, so the cell starts on "Xray", which no typed prefix matches.
    for (size_t i = 0; i < labels.size(); ++i) kinds.Append({{"Code", Integer(10 + i)}, {"Label", labels[i]}});
    Fill({{"a", 10}});
    Bind();
    auto* lookup = Kind<TgxDBGridLookupColumn>("KindLabel");
    // Only Ctrl+Delete is made the clear key, so a plain Delete later must leave the key alone.
    lookup->SetClearKey(ShortCut(VK_DELETE, TShiftState{ssCtrl}));
    auto* editor = Edit<TgxInplaceDBTreeListLookupEdit>(lookup);
    ASSERT_NE(editor, nullptr);
    // Maps a label back to its code, or to -1 for a label not in the list.
    auto codeOf = [&](const std::string& Label) {
        for (size_t i = 0; i < labels.size(); ++i)
            if (labels[i] == Label) return Integer(10 + i);
        return Integer(-1);
    };
    // Each prefix finds SQLite's first case-insensitive match in record order.
    std::string typed;
    // For "a" the text becomes "abacus" with "bacus" selected and key 11. "ab" keeps "abacus" with
    // "acus" selected. "abc" gives "Abcd" with "d" selected and key 12: the text takes the
    // record's case, not the typed case.
    for (char c : std::string("abc")) {
        typed += c;
        Type(editor, std::string(1, c));
        const std::string expected = SqliteFirstMatch(labels, typed);
        EXPECT_EQ(editor->GetText(), expected) << typed;
        EXPECT_EQ(editor->GetSelText(), expected.substr(typed.size())) << typed;
        EXPECT_EQ(table.LMFileType->GetAsInteger(), codeOf(expected)) << typed;
        (void)code;
    }
    // "x" matches nothing after "abc" and is taken back (the column drops no list as one types).
    lookup->SetImmediateDropDown(true);
    // "abcx" matches no label. The search text stays "abc", and the text and key stay on Abcd and
    // 12.
    Type(editor, "x");
    EXPECT_EQ(editor->GetSearchText(), "abc");
    EXPECT_EQ(editor->GetText(), "Abcd");
    EXPECT_EQ(table.LMFileType->GetAsInteger(), codeOf("Abcd"));
    // Backspace shortens the search and selects the rest.
    uitest::PressKey(editor, VK_BACK);
    EXPECT_EQ(editor->GetSearchText(), "ab");
    EXPECT_EQ(editor->GetSelText(), "cd");
    // The clear key empties the key field.
    uitest::PressKey(editor, VK_DELETE);
    EXPECT_FALSE(table.LMFileType->GetIsNull());
    uitest::PressKey(editor, VK_DELETE, TShiftState{ssCtrl});
    // Ctrl+Delete nulls the key and also ends the search.
    EXPECT_TRUE(table.LMFileType->GetIsNull());
    EXPECT_FALSE(editor->GetSearching());
    grid->HideEditor();
    table.T->Cancel();
}

TEST_F(DbEditPopup, TheListShowsTheLookupTableAndWritesTheChosenKey) {
    // Codes 10..13 map to L0..L3 and O0..O3. The record's key 12 therefore shows "L2", and the
    // list's index 2 is that row.
    MemTable kinds;
    kinds.Add<TIntegerField>("Code");
    kinds.Add<TStringField>("Label", 20);
    kinds.Add<TStringField>("Other", 20);
    auto* label = table.Add<TStringField>("KindLabel", 20, fkLookup);
    label->SetLookupDataSet(kinds.T);
    label->SetKeyFields("LMFileType");
    label->SetLookupKeyFields("Code");
    label->SetLookupResultField("Label");
    kinds.T->Open();
    for (Integer i = 0; i < 4; ++i)
        kinds.Append({{"Code", 10 + i}, {"Label", "L" + std::to_string(i)}, {"Other", "O" + std::to_string(i)}});
    Fill({{"a", 12}});
    Bind();
    auto* lookup = Kind<TgxDBGridLookupColumn>("KindLabel");
    // The list holds all four rows even though the drop-down row count is 3.
    lookup->SetDropDownRows(3);
    Integer clicks = 0;
    lookup->OnEditButtonClick = [&](TObject*) { ++clicks; };
    auto* editor = Edit<TgxInplaceDBTreeListLookupEdit>(lookup);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->GetMaskedText(), "L2");
    // Dropping down fires OnEditButtonClick once, and the list takes the editor's width.
    editor->DropDown();
    TPopupDBLookupListBox* list = editor->GetList();
    ASSERT_TRUE(editor->GetDroppedDown());
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(IsWindowVisible(list));
    EXPECT_EQ(list->GetItems()->GetCount(), 4);
    EXPECT_EQ(list->GetItems()->Get(0), "L0");
    EXPECT_EQ(list->GetItemIndex(), 2);
    EXPECT_EQ(list->GetWidth(), editor->GetWidth());
    // Not accepted: the key stays; accepted: the chosen row's key is written.
    list->SetItemIndex(3);
    // CloseUp(false) throws away the choice of row 3, so the key stays 12.
    editor->CloseUp(false);
    EXPECT_EQ(table.LMFileType->GetAsInteger(), 12);
    EXPECT_FALSE(IsWindowVisible(list));
    editor->DropDown();
    list->SetItemIndex(0);
    // CloseUp(true) writes row 0's code, 10, and the text follows as "L0".
    editor->CloseUp(true);
    EXPECT_EQ(table.LMFileType->GetAsInteger(), 10);
    EXPECT_EQ(editor->GetMaskedText(), "L0");
    // Another list field by name; a field the table lacks raises and leaves the list unbound.
    lookup->SetListFieldName("Label;Other");
    lookup->SetListFieldIndex(1);
    editor->DropDown();
    EXPECT_EQ(list->GetItems()->Get(1), "O1");
    editor->CloseUp(false);
    // A list field the lookup table lacks makes DropDown throw. The list is left without a source
    // and not dropped down.
    lookup->SetListFieldName("Missing");
    EXPECT_THROW(editor->DropDown(), Exception);
    EXPECT_FALSE(editor->GetDroppedDown());
    EXPECT_EQ(list->GetListSource(), nullptr);
    grid->HideEditor();
    table.T->Cancel();
}

TEST_F(DbEditPopup, ALocateThatRaisesCountsAsNotFound) {
    MemTable kinds;
    // The table's fields are made by hand, owned by kinds.Owner and attached to the raising table.
    // A name starting with 'C' gets an integer field, and the other gets a string field.
    auto* raising = new RaisingTable(kinds.Owner);
    for (const char* name : {"Code", "Label"}) {
        TField* f = name[0] == 'C' ? static_cast<TField*>(new TIntegerField(kinds.Owner))
                                   : static_cast<TField*>(new TStringField(kinds.Owner));
        f->SetFieldName(name);
        f->SetDataSet(raising);
    }
    auto* label = table.Add<TStringField>("KindLabel", 20, fkLookup);
    label->SetLookupDataSet(raising);
    label->SetKeyFields("LMFileType");
    label->SetLookupKeyFields("Code");
    label->SetLookupResultField("Label");
    raising->Open();
    raising->Append();
    raising->FieldByName("Code")->SetAsInteger(10);
    raising->FieldByName("Label")->SetAsString("Abcd");
    raising->Post();
    Fill({{"a", 10}});
    Bind();
    auto* lookup = Kind<TgxDBGridLookupColumn>("KindLabel");
    auto* editor = Edit<TgxInplaceDBTreeListLookupEdit>(lookup);
    ASSERT_NE(editor, nullptr);
    // Raise is turned on only now, so the Locate calls made while the cell was filled and the
    // editor opened do not throw.
    raising->Raise = true;
    // Not found: the search ends, the text is the field's again and the list drops down.
    Type(editor, "a");
    EXPECT_FALSE(editor->GetSearching());
    EXPECT_EQ(editor->GetMaskedText(), "Abcd");
    EXPECT_TRUE(editor->GetDroppedDown());
    EXPECT_EQ(table.LMFileType->GetAsInteger(), 10);
    editor->CloseUp(false);
    grid->HideEditor();
}

// ---- the blob popup ------------------------------------------------------------------------------------

TEST_F(DbEditPopup, TheMemoPopupSavesOnlyThroughOkOrAlwaysSaveText) {
    table.Add<TMemoField>("Notes");
    Fill({{"a", 1}});
    table.T->Edit();
    table.T->FieldByName("Notes")->SetAsString("first\nsecond");
    table.T->Post();
    Bind();
    TField* notes = table.T->FieldByName("Notes");
    auto* blob = Kind<TgxDBGridBlobColumn>("Notes");
    auto* editor = Edit<TgxInplaceDBTreeListBlobEdit>(blob);
    ASSERT_NE(editor, nullptr);
    // Each open reloads the popup from the field. Text typed into a popup that closed without
    // saving does not come back, as the "kept first" and "ok kept first" results show.
    auto open = [&] {
        uitest::ProcessEvents();
        editor->DropDown();
        TCustomgxBlobPopup* popup = editor->GetPopup();
        EXPECT_TRUE(popup && popup->IsPoppedUp());
        return popup;
    };
    TCustomgxBlobPopup* popup = open();
    ASSERT_NE(popup, nullptr);
    // Line breaks become CR LF; OK and Cancel, OK drawn disabled until the text changes.
    EXPECT_EQ(popup->GetText(), "first\r\nsecond");
    EXPECT_EQ(popup->GetButtons(), bpOK | bpCancel);
    EXPECT_GT(popup->ButtonRect(bpOK).Width(), 0);
    // A zero-width rectangle means the Close button is not laid out while OK and Cancel are shown.
    EXPECT_EQ(popup->ButtonRect(bpClose).Width(), 0);
    // The caret goes to the start with nothing selected, so typed text becomes a prefix and the
    // saved value is easy to predict.
    popup->GetMemo()->SetSelStart(0);
    popup->GetMemo()->SetSelLength(0);
    uitest::TypeText(popup->GetMemo(), "new ");
    EXPECT_TRUE(popup->GetModified());
    popup->ButtonClick(bpCancel);
    EXPECT_FALSE(popup->IsPoppedUp());
    EXPECT_EQ(notes->GetAsString(), "first\nsecond");
    // Closing by a click elsewhere (the popup hides) does not save either ...
    popup = open();
    popup->GetMemo()->SetSelStart(0);
    popup->GetMemo()->SetSelLength(0);
    uitest::TypeText(popup->GetMemo(), "new ");
    // HidePopup(false) is the path taken when the popup hides for a click elsewhere. Without
    // AlwaysSaveText, the field keeps "first\nsecond".
    popup->HidePopup(false);
    EXPECT_EQ(notes->GetAsString(), "first\nsecond");
    // ... unless AlwaysSaveText; and OK saves once.
    blob->SetAlwaysSaveText(true);
    popup = open();
    popup->GetMemo()->SetSelStart(0);
    popup->GetMemo()->SetSelLength(0);
    uitest::TypeText(popup->GetMemo(), "kept ");
    // With AlwaysSaveText, the same hide writes the memo back, turning "first\nsecond" into "kept
    // first\r\nsecond".
    popup->HidePopup(false);
    EXPECT_EQ(notes->GetAsString(), "kept first\r\nsecond");
    blob->SetAlwaysSaveText(false);
    popup = open();
    popup->GetMemo()->SetSelStart(0);
    popup->GetMemo()->SetSelLength(0);
    uitest::TypeText(popup->GetMemo(), "ok ");
    // OK saves on top of the previous save, giving "ok kept first\r\nsecond".
    popup->ButtonClick(bpOK);
    EXPECT_EQ(notes->GetAsString(), "ok kept first\r\nsecond");
    // The column keeps the size the popup had.
    EXPECT_EQ(blob->GetPopupWidth(), popup->GetWidth());
    grid->HideEditor();
    table.T->Cancel();
}

TEST_F(DbEditPopup, ACharacterTypedIntoAnEmptyMemoCellStartsThePopupsText) {
    table.Add<TMemoField>("Notes");
    Fill({{"a", 1}});
    Bind();
    auto* blob = Kind<TgxDBGridBlobColumn>("Notes");
    // ImmediatePopup makes the editor open its popup as soon as it starts.
    blob->SetImmediatePopup(true);
    grid->GetItem(0)->SetFocused(true);
    grid->SetFocusedColumn(grid->AbsoluteToVisibleIndex(blob->GetIndex()));
    // The character opens the editor, whose popup opens at once; the character follows into it.
    uitest::TypeText(grid, "x");
    uitest::ProcessEvents();
    auto* editor = dynamic_cast<TgxInplaceDBTreeListBlobEdit*>(grid->GetInplaceEditor());
    ASSERT_NE(editor, nullptr);
    TCustomgxBlobPopup* popup = editor->GetPopup();
    ASSERT_TRUE(popup && popup->IsPoppedUp());
    EXPECT_EQ(popup->GetText(), "x");
    // Into a popup that holds text the cell passes nothing.
    editor->Perform(WM_CHAR, WPARAM('y'), 0);
    EXPECT_EQ(popup->GetText(), "x");
    popup->ButtonClick(bpOK);
    EXPECT_EQ(table.T->FieldByName("Notes")->GetAsString(), "x");
    grid->HideEditor();
    table.T->Cancel();
}

TEST_F(DbEditPopup, AReadOnlyPopupShowsOnlyCloseAndALongTextIsSetWhole) {
    table.Add<TMemoField>("Notes");
    Fill({{"a", 1}});
    // 600 characters against a limit of 10 checks that the limit applies only to typing, not to
    // the loaded text.
    const std::string text(600, 'x');
    table.T->Edit();
    table.T->FieldByName("Notes")->SetAsString(text);
    table.T->Post();
    Bind();
    auto* blob = Kind<TgxDBGridBlobColumn>("Notes");
    blob->SetMemoMaxLength(10);
    // A read-only column gives a read-only memo with Close as the only button.
    blob->SetReadOnly(true);
    auto* editor = Edit<TgxInplaceDBTreeListBlobEdit>(blob);
    ASSERT_NE(editor, nullptr);
    editor->DropDown();
    TCustomgxBlobPopup* popup = editor->GetPopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->GetButtons(), bpClose);
    EXPECT_TRUE(popup->GetReadOnly());
    EXPECT_EQ(popup->GetMaxLength(), 10);
    // The text is never cut to the limit nor replaced by a placeholder that could be saved.
    EXPECT_EQ(popup->GetText(), text);
    // Close does not write back, so the field still holds all 600 characters.
    popup->ButtonClick(bpClose);
    EXPECT_EQ(table.T->FieldByName("Notes")->GetAsString(), text);
    grid->HideEditor();
}

TEST_F(DbEditPopup, ThePicturePopupCopiesPastesAndSavesItsPicture) {
    auto* picture = table.Add<TGraphicField>("Picture");
    Fill({{"a", 1}});
    // The 64 x 64 size is what the popup, the saved file and the pasted picture are checked
    // against.
    TBitmap red;
    red.SetSize(64, 64);
    red.GetCanvas()->GetBrush()->SetColor(clRed);
    red.GetCanvas()->FillRect(TRect{0, 0, 64, 64});
    table.T->Edit();
    picture->Assign(&red);
    table.T->Post();
    Bind();
    auto* blob = Kind<TgxDBGridBlobColumn>("Picture");
    blob->SetShowPicturePopup(true);
    blob->SetShowExPopupItems(true);
    auto* editor = Edit<TgxInplaceDBTreeListBlobEdit>(blob);
    ASSERT_NE(editor, nullptr);
    // A picture field with ShowPicturePopup on gives the picture kind of blob editor. Its picture
    // menu becomes the popup's context menu.
    EXPECT_EQ(editor->GetBlobEditKind(), 1);
    editor->DropDown();
    TCustomgxBlobPopup* popup = editor->GetPopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->GetPicture()->GetWidth(), 64);
    ASSERT_NE(editor->GetPictureMenu(), nullptr);
    EXPECT_EQ(popup->GetPopupMenu(), editor->GetPictureMenu());
    // Save to file... writes the picture where the dialog says; identify reads it back.
    const std::string file =
        (std::filesystem::temp_directory_path() / ("blob_popup_" + std::to_string(getpid()) + ".bmp")).string();
    {
        // The scripted dialogs answer the save dialog with OK and the path. Pending() of 0
        // confirms that the one queued answer was used.
        TScriptedDialogs dialogs;
        dialogs.Answer(mrOk, file);
        popup->PictureCommand(pcSave);
        EXPECT_EQ(dialogs.Pending(), 0u);
    }
    // ImageMagick's identify prints "width height". Because stderr is merged into the pipe, an
    // error message would fail the comparison instead of passing silently.
    FILE* pipe = popen(("identify -format '%w %h' '" + file + "' 2>&1").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    // The buffer is zeroed, so if fgets reads nothing the comparison sees an empty string.
    char line[64] = {};
    fgets(line, sizeof line, pipe);
    pclose(pipe);
    EXPECT_STREQ(line, "64 64");
    std::filesystem::remove(file);
    // Copy, Delete and Paste: the pasted picture is saved by OK.
    popup->PictureCommand(pcCopy);
    EXPECT_TRUE(ClipboardHasPicture());
    // Delete removes the graphic, disables Copy and marks the popup modified. Paste then brings
    // the 64 x 64 picture back from the clipboard.
    popup->PictureCommand(pcDelete);
    EXPECT_EQ(popup->GetPicture()->GetGraphic(), nullptr);
    EXPECT_FALSE(popup->PictureCommandEnabled(pcCopy));
    EXPECT_TRUE(popup->GetModified());
    popup->PictureCommand(pcPaste);
    EXPECT_EQ(popup->GetPicture()->GetWidth(), 64);
    // OK writes the pasted picture into the field.
    popup->ButtonClick(bpOK);
    EXPECT_FALSE(picture->GetIsNull());
    // A file that is no picture: the popup hides and the error reaches the caller.
    uitest::ProcessEvents();
    editor->DropDown();
    const std::string broken =
        (std::filesystem::temp_directory_path() / ("blob_popup_" + std::to_string(getpid()) + "_broken.bmp")).string();
    // A file whose bytes are plain text, not an image, makes Load fail.
    std::FILE* f = std::fopen(broken.c_str(), "wb");
    std::fputs("not a picture", f);
    std::fclose(f);
    {
        TScriptedDialogs dialogs;
        dialogs.Answer(mrOk, broken);
        // Load throws out of PictureCommand. The popup is already hidden, and the field keeps the
        // picture saved before.
        EXPECT_ANY_THROW(popup->PictureCommand(pcLoad));
    }
    std::filesystem::remove(broken);
    EXPECT_FALSE(popup->IsPoppedUp());
    EXPECT_FALSE(picture->GetIsNull());
    // A picture wider than the work area opens the popup that wide, at the picture's shape.
    TBitmap wide;
    // The picture is assigned while the record is still being edited, so the popup shows the
    // unsaved value.
    wide.SetSize(2000, 1000);
    table.T->Edit();
    picture->Assign(&wide);
    uitest::ProcessEvents();
    editor->DropDown();
    const TRect work = Screen->GetWorkAreaRect();
    // On a 1024-wide work area, the popup would be 1024 wide and its picture 512 high: half the
    // width, matching the 2:1 shape.
    EXPECT_EQ(popup->GetWidth(), work.Width());
    EXPECT_EQ(popup->GetHeight() - popup->FrameSize().Y, work.Width() / 2);
    popup->ButtonClick(bpCancel);
    // Delete then OK empties the field.
    uitest::ProcessEvents();
    editor->DropDown();
    // Deleting and then pressing OK saves an empty picture, which leaves the field null.
    popup->PictureCommand(pcDelete);
    popup->ButtonClick(bpOK);
    EXPECT_TRUE(picture->GetIsNull());
    grid->HideEditor();
    table.T->Cancel();
}

TEST_F(DbEditPopup, ThePopupsKeysCancelAcceptAndMoveOn) {
    table.Add<TMemoField>("Notes");
    Fill({{"a", 1}});
    auto* blob = Kind<TgxDBGridBlobColumn>("Notes");
    Bind();
    TField* notes = table.T->FieldByName("Notes");
    auto* editor = Edit<TgxInplaceDBTreeListBlobEdit>(blob);
    ASSERT_NE(editor, nullptr);
    // Opens the popup and types Text into its memo, so that every case has an unsaved change to
    // keep or lose.
    auto openAndType = [&](const std::string& Text) {
        uitest::ProcessEvents();
        editor->DropDown();
        TCustomgxBlobPopup* popup = editor->GetPopup();
        uitest::TypeText(popup->GetMemo(), Text);
        return popup;
    };
    // The first four keys close without saving, and Ctrl+Enter and Alt+O close and save. Each save
    // makes the next open reload a longer text, so a saving case always changes the field and the
    // != test stays valid.
    struct Case {
        Word Key;
        TShiftState Shift;
        bool Saves;
    } cases[] = {
        {VK_ESCAPE, {}, false},
        {VK_DOWN, TShiftState{ssAlt}, false},
        {VK_F4, {}, false},
        {'C', TShiftState{ssAlt}, false},
        {VK_RETURN, TShiftState{ssCtrl}, true},
        {'O', TShiftState{ssAlt}, true},
    };
    for (const Case& c : cases) {
        TCustomgxBlobPopup* popup = openAndType("x");
        const std::string before = notes->GetAsString();
        Word key = c.Key;
        // The key is passed by reference, and a handled key is set to 0 so nothing else acts on
        // it.
        popup->PopupKeyDown(key, c.Shift);
        EXPECT_EQ(key, 0) << c.Key;
        EXPECT_FALSE(popup->IsPoppedUp()) << c.Key;
        EXPECT_EQ(notes->GetAsString() != before, c.Saves) << c.Key;
    }
    // Shift+Tab without want-tabs hides the popup and moves to the column on the left.
    blob->SetMemoWantTabs(false);
    const Integer column = grid->GetFocusedColumn();
    TCustomgxBlobPopup* popup = openAndType("y");
    uitest::PressKey(popup->GetMemo(), VK_TAB, TShiftState{ssShift});
    EXPECT_FALSE(popup->IsPoppedUp());
    EXPECT_EQ(grid->GetFocusedColumn(), column - 1);
    grid->HideEditor();
    table.T->Cancel();
}

TEST_F(DbEditPopup, TheGripSizesThePopupNoSmallerThanItsBar) {
    table.Add<TMemoField>("Notes");
    Fill({{"a", 1}});
    auto* blob = Kind<TgxDBGridBlobColumn>("Notes");
    Bind();
    auto* editor = Edit<TgxInplaceDBTreeListBlobEdit>(blob);
    ASSERT_NE(editor, nullptr);
    editor->DropDown();
    TCustomgxBlobPopup* popup = editor->GetPopup();
    ASSERT_TRUE(popup->IsPoppedUp());
    const TRect client = popup->GetClientRect();
    // The press lands 2 pixels inside the bottom-right corner, where the grip is.
    const Integer w = popup->GetWidth(), h = popup->GetHeight();
    uitest::MouseDown(popup, client.Right - 2, client.Bottom - 2);
    uitest::MouseMove(popup, client.Right + 40, client.Bottom + 20);
    uitest::MouseUp(popup, client.Right + 40, client.Bottom + 20);
    // The drag runs from (Right - 2, Bottom - 2) to (Right + 40, Bottom + 20). That is 42 by 22,
    // and the size grows by exactly that amount.
    EXPECT_EQ(popup->GetWidth(), w + 42);
    EXPECT_EQ(popup->GetHeight(), h + 22);
    // Down to the smallest size the bar allows, and not below it.
    const TRect now = popup->GetClientRect();
    uitest::MouseDown(popup, now.Right - 2, now.Bottom - 2);
    // Dragging far past the top-left corner clamps the size at MinSize, the smallest the button
    // bar allows.
    uitest::MouseMove(popup, -500, -500);
    uitest::MouseUp(popup, -500, -500);
    EXPECT_EQ(popup->GetWidth(), popup->MinSize().X);
    EXPECT_EQ(popup->GetHeight(), popup->MinSize().Y);
    // A popup that is not sizeable has no grip.
    popup->ButtonClick(bpCancel);
    uitest::ProcessEvents();
    // Without SizeablePopup there is no grip, so the same drag leaves the width unchanged.
    blob->SetSizeablePopup(false);
    editor->DropDown();
    const Integer fixed = popup->GetWidth();
    uitest::MouseDown(popup, popup->GetClientRect().Right - 2, popup->GetClientRect().Bottom - 2);
    uitest::MouseMove(popup, popup->GetClientRect().Right + 40, popup->GetClientRect().Bottom + 20);
    uitest::MouseUp(popup, popup->GetClientRect().Right + 40, popup->GetClientRect().Bottom + 20);
    EXPECT_EQ(popup->GetWidth(), fixed);
    popup->ButtonClick(bpCancel);
    grid->HideEditor();
}

TEST_F(DbEditPopup, APictureAtItsOwnSizeScrollsUnderItsScrollBars) {
    auto* picture = table.Add<TGraphicField>("Picture");
    Fill({{"a", 1}});
    TBitmap big;
    big.SetSize(300, 200);
    table.T->Edit();
    picture->Assign(&big);
    table.T->Post();
    auto* blob = Kind<TgxDBGridBlobColumn>("Picture");
    // Without auto size, a 300 x 200 picture in a popup 150 wide needs both scroll bars.
    blob->SetPictureAutoSize(false);
    blob->SetPopupWidth(150);
    Bind();
    auto* editor = Edit<TgxInplaceDBTreeListBlobEdit>(blob);
    ASSERT_NE(editor, nullptr);
    editor->DropDown();
    TCustomgxBlobPopup* popup = editor->GetPopup();
    ASSERT_TRUE(popup->IsPoppedUp());
    TWinControl* pane = popup->GetPicturePane();
    EXPECT_TRUE(uitest::ScrollBarVisible(pane, SB_HORZ));
    EXPECT_TRUE(uitest::ScrollBarVisible(pane, SB_VERT));
    const Integer width = pane->GetClientWidth(), height = pane->GetClientHeight();
    // One line step moves the picture by the system's vertical scroll bar width. A page step then
    // adds the pane's client width.
    uitest::ScrollBarAction(pane, SB_HORZ, SB_LINEDOWN);
    EXPECT_EQ(popup->GetScrollOffset().X, GetSystemMetrics(SM_CXVSCROLL));
    uitest::ScrollBarAction(pane, SB_HORZ, SB_PAGEDOWN);
    EXPECT_EQ(popup->GetScrollOffset().X, GetSystemMetrics(SM_CXVSCROLL) + width);
    // The thumb moves in steps of 4, reaching the exact end at its last positions.
    uitest::ScrollBarDrag(pane, SB_HORZ, {37});
    EXPECT_EQ(popup->GetScrollOffset().X, 36);
    // At the last positions the thumb reaches the exact end, 300 - width - 1, even when that is
    // not a multiple of 4.
    uitest::ScrollBarDrag(pane, SB_HORZ, {300 - width - 1});
    EXPECT_EQ(popup->GetScrollOffset().X, 300 - width - 1);
    // SB_BOTTOM goes to the largest vertical offset, 200 - height. Another page down stays there.
    uitest::ScrollBarAction(pane, SB_VERT, SB_BOTTOM);
    EXPECT_EQ(popup->GetScrollOffset().Y, 200 - height);
    uitest::ScrollBarAction(pane, SB_VERT, SB_PAGEDOWN);
    EXPECT_EQ(popup->GetScrollOffset().Y, 200 - height);
    // Auto size stretches the picture: no scroll bars.
    popup->ButtonClick(bpCancel);
    uitest::ProcessEvents();
    // With auto size the picture is stretched to the pane, so both scroll bars disappear and the
    // offset returns to 0.
    blob->SetPictureAutoSize(true);
    editor->DropDown();
    EXPECT_FALSE(uitest::ScrollBarVisible(pane, SB_HORZ));
    EXPECT_EQ(popup->GetScrollOffset().X, 0);
    popup->ButtonClick(bpCancel);
    grid->HideEditor();
}

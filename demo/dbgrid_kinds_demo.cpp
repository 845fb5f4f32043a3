// The data-aware grid's column kinds over a memory table: a button, date, check box, image, spin,
// lookup, pick, calculator, blob (memo and picture), hyperlink, time, currency, memo and graphic
// column, with the buttons of every row shown; then the memo and picture popups of blob cells and
// the lookup list. "dbgrid_kinds_demo --png DIR" saves kinds.png, memo_popup.png,
// picture_popup.png and lookup.png in DIR, and through the picture popup's "Save to file..." the
// 64 x 64 picture of a graphic field as saved_picture.bmp; without --png the form runs.

#include <filesystem>
#include <string>

#include "dbgrid/db_grid_kinds.h"
#include "dbgrid/mem_data.h"
#include "demo/demo_start.h"
#include "framework/data_source.h"
#include "framework/dialog_service.h"
#include "framework/image_list.h"

namespace {

// Creates a field of type F owned by the table's owner and attaches it to Table. Size is set only
// when nonzero, so fields with no size argument (integer, date, blob) keep their default. Every
// call here comes before the table's Open.
template <class F>
F* AddField(TgxMemData* Table, const std::string& Name, Integer Size = 0, TFieldKind Kind = fkData) {
    auto* field = new F(Table->GetOwner());
    field->SetFieldName(Name);
    if (Size) field->SetSize(Size);
    field->SetFieldKind(Kind);
    field->SetDataSet(Table);
    return field;
}

// A 64 x 64 picture: four coloured quarters with a white ring, shifted by Seed.
TBitmap* SamplePicture(Integer Seed) {
    // The caller owns the returned bitmap. Quarter q goes to column q % 2 and row q / 2, so q = 3
    // fills 32..64 both ways. Its colour is colors[(q + Seed) % 5]; with Seed 1 the quarters are
    // lime, blue, yellow and fuchsia.
    auto* b = new TBitmap;
    b->SetSize(64, 64);
    TCanvas* c = b->GetCanvas();
    const TColor colors[] = {clRed, clLime, clBlue, clYellow, clFuchsia};
    for (Integer q = 0; q < 4; ++q) {
        c->GetBrush()->SetColor(colors[(q + Seed) % 5]);
        c->FillRect(TRect{(q % 2) * 32, (q / 2) * 32, (q % 2) * 32 + 32, (q / 2) * 32 + 32});
    }
    c->GetPen()->SetColor(clWhite);
    c->GetPen()->SetWidth(3);
    // A clear brush makes Ellipse draw only the white ring and leaves the quarters unfilled inside
    // it.
    c->GetBrush()->SetStyle(bsClear);
    c->Ellipse(12, 12, 52, 52);
    return b;
}

// Three small images: a red, a green and a blue disc.
TImageList* KindImages(TComponent* Owner) {
    // Images are added in the order red, green, blue, so their indexes 0..2 line up with the Kind
    // codes and the image column's Values. AddMasked with clWhite masks out the white background,
    // so only the disc shows.
    auto* images = new TImageList(Owner);
    images->SetWidth(16);
    images->SetHeight(16);
    for (TColor color : {clRed, clGreen, clBlue}) {
        TBitmap b;
        b.SetSize(16, 16);
        b.GetCanvas()->GetBrush()->SetColor(clWhite);
        b.GetCanvas()->FillRect(TRect{0, 0, 16, 16});
        b.GetCanvas()->GetBrush()->SetColor(color);
        b.GetCanvas()->Ellipse(2, 2, 14, 14);
        images->AddMasked(&b, clWhite);
    }
    return images;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string folder = StartDemo(argc, argv, "Data-aware grid column kinds");
    const bool run = folder.empty();
    if (!run) std::filesystem::create_directories(folder);

    TForm* form = nullptr;
    Application->CreateForm(form);
    form->SetCaption("Data-aware grid column kinds");
    form->SetBounds(10, 10, 1200, 400);

    // The lookup table of kinds.
    auto* kinds = new TgxMemData(form);
    // The lookup table (codes 0..2 with labels Red, Green, Blue) is filled before the main table's
    // lookup field refers to it.
    AddField<TIntegerField>(kinds, "Code");
    AddField<TStringField>(kinds, "Label", 20);
    kinds->Open();
    const char* const kindNames[] = {"Red", "Green", "Blue"};
    for (Integer i = 0; i < 3; ++i) {
        kinds->Append();
        kinds->FieldByName("Code")->SetAsInteger(i);
        kinds->FieldByName("Label")->SetAsString(kindNames[i]);
        kinds->Post();
    }

    auto* table = new TgxMemData(form);
    AddField<TAutoIncField>(table, "KeyID");
    AddField<TStringField>(table, "Name", 20);
    AddField<TDateTimeField>(table, "Day");
    AddField<TBooleanField>(table, "Done");
    AddField<TIntegerField>(table, "Kind");
    AddField<TIntegerField>(table, "Count");
    // KindLabel is not stored. It is found by matching this row's Kind to a kinds row's Code and
    // taking that row's Label, so Kind 2 shows "Blue".
    auto* kindLabel = AddField<TStringField>(table, "KindLabel", 20, fkLookup);
    kindLabel->SetLookupDataSet(kinds);
    kindLabel->SetKeyFields("Kind");
    kindLabel->SetLookupKeyFields("Code");
    kindLabel->SetLookupResultField("Label");
    AddField<TStringField>(table, "Size", 10);
    AddField<TFloatField>(table, "Amount");
    AddField<TMemoField>(table, "Notes");
    AddField<TStringField>(table, "Link", 40);
    AddField<TTimeField>(table, "At");
    AddField<TCurrencyField>(table, "Price");
    AddField<TMemoField>(table, "Text");
    auto* picture = AddField<TGraphicField>(table, "Picture");
    table->Open();
    const char* const names[] = {"Anna", "Ben", "Cleo", "Dan"};
    // The four rows leave some cells empty on purpose: row 3 has no Done, row 1 no Notes and row 2
    // no picture. Kind is i % 3, so row 3 (Dan) has Kind 0 again, and Count runs 10, 20, 30, 40.
    for (Integer i = 0; i < 4; ++i) {
        table->Append();
        table->FieldByName("Name")->SetAsString(names[i]);
        table->FieldByName("Day")->SetAsDateTime(EncodeDate(2026, 12, Word(1 + i)) + EncodeTime(9, 30, 0, 0));
        if (i != 3) table->FieldByName("Done")->SetAsBoolean(i % 2 == 0);
        table->FieldByName("Kind")->SetAsInteger(i % 3);
        table->FieldByName("Count")->SetAsInteger(10 * (i + 1));
        table->FieldByName("Size")->SetAsString(i % 2 ? "Large" : "Small");
        table->FieldByName("Amount")->SetAsFloat(1.5 * (i + 1));
        if (i != 1) table->FieldByName("Notes")->SetAsString("Note " + std::to_string(i + 1) + "\r\nsecond line");
        table->FieldByName("Link")->SetAsString("https://example.org/" + std::string(names[i]));
        table->FieldByName("At")->SetAsDateTime(EncodeTime(Word(8 + i), 15, 0, 0));
        table->FieldByName("Price")->SetAsFloat(9.99 * (i + 1));
        table->FieldByName("Text")->SetAsString(std::string("Text of ") + names[i]);
        if (i != 2) {
            TBitmap* sample = SamplePicture(i);
            // The picture is assigned while the row is still being appended, before Post, and the
            // bitmap is freed right after.
            picture->Assign(sample);
            delete sample;
        }
        table->Post();
    }
    // After the appends the cursor is on the last row; this moves it back to the first.
    table->First();
    auto* source = new TDataSource(form);
    source->SetDataSet(table);

    auto* grid = new TgxDBGrid(form);
    grid->SetParent(form);
    grid->SetAlign(alClient);
    // Both options are added to the grid's current sets, so its other defaults stay on.
    grid->SetOptions(grid->GetOptions() + TgxDBGridOptions{egoLoadAllRecords});
    grid->SetOptionsEx(grid->GetOptionsEx() + TgxDBGridOptionsEx{egoShowButtonAlways});
    // Creates a column of the given class, owned by the form, bound to Field. The result comes
    // back as the base column type, and the callers' static_casts are right only because each one
    // casts to the same class it passed in.
    auto add = [&](TClass Class, const char* Field, const char* Caption, Integer Width) {
        auto* c = static_cast<TgxDBTreeListColumn*>(grid->CreateColumn(Class, form));
        c->SetFieldName(Field);
        c->SetCaption(Caption);
        c->SetWidth(Width);
        return c;
    };
    auto* button = static_cast<TgxDBGridButtonColumn*>(add(TgxDBGridButtonColumn::StaticClass(), "Name", "Button", 70));
    button->SetShowButtonStyle(sbAlways);
    static_cast<TgxDBGridDateColumn*>(add(TgxDBGridDateColumn::StaticClass(), "Day", "Date", 110))
        ->SetShowButtonStyle(sbAlways);
    add(TgxDBGridCheckColumn::StaticClass(), "Done", "Check", 44);
    // The image column maps the values "0", "1", "2" by position to the images and to the
    // descriptions, so the three lists must stay in the same order.
    auto* image = static_cast<TgxDBGridImageColumn*>(add(TgxDBGridImageColumn::StaticClass(), "Kind", "Image", 80));
    image->SetImages(KindImages(form));
    for (const char* v : {"0", "1", "2"}) image->GetValues()->Add(v);
    for (const char* d : {"Red", "Green", "Blue"}) image->GetDescriptions()->Add(d);
    image->SetShowDescription(true);
    image->SetShowButtonStyle(sbAlways);
    add(TgxDBGridSpinColumn::StaticClass(), "Count", "Spin", 50);
    auto* lookup =
        static_cast<TgxDBGridLookupColumn*>(add(TgxDBGridLookupColumn::StaticClass(), "KindLabel", "Lookup", 70));
    lookup->SetShowButtonStyle(sbAlways);
    auto* pick = static_cast<TgxDBGridPickColumn*>(add(TgxDBGridPickColumn::StaticClass(), "Size", "Pick", 64));
    pick->GetItems()->Add("Small");
    pick->GetItems()->Add("Large");
    pick->SetShowButtonStyle(sbAlways);
    static_cast<TgxDBGridCalcColumn*>(add(TgxDBGridCalcColumn::StaticClass(), "Amount", "Calc", 60))
        ->SetShowButtonStyle(sbAlways);
    auto* memoBlob = static_cast<TgxDBGridBlobColumn*>(add(TgxDBGridBlobColumn::StaticClass(), "Notes", "Blob", 44));
    memoBlob->SetShowButtonStyle(sbAlways);
    add(TgxDBGridHyperLinkColumn::StaticClass(), "Link", "Hyperlink", 140);
    add(TgxDBGridTimeColumn::StaticClass(), "At", "Time", 64);
    add(TgxDBGridCurrencyColumn::StaticClass(), "Price", "Currency", 64);
    add(TgxDBGridMemoColumn::StaticClass(), "Text", "Memo", 80);
    // The Picture field is shown twice. This blob column has the picture popup, and its extra
    // items include "Save to file...". The graphic column after it draws the picture in the cell,
    // and the row height of 66 leaves room for the 64-pixel image.
    auto* pictureBlob =
        static_cast<TgxDBGridBlobColumn*>(add(TgxDBGridBlobColumn::StaticClass(), "Picture", "Pict", 44));
    pictureBlob->SetShowPicturePopup(true);
    pictureBlob->SetShowExPopupItems(true);
    add(TgxDBGridGraphicColumn::StaticClass(), "Picture", "Graphic", 70);
    grid->SetDefaultRowHeight(66);
    // KeyID, the auto-increment field, is what the grid uses to tell rows apart.
    grid->SetKeyField("KeyID");
    grid->SetDataSource(source);
    // Focusing row 0 (Anna) means the editors opened later work on a row that has both a note and
    // a picture.
    grid->GetItem(0)->SetFocused(true);

    // In run mode the form is shown interactively and nothing is saved.
    if (run) {
        form->Show();
        Application->Run();
        return 0;
    }
    bool ok = true;
    uitest::ShowForm(form);
    uitest::ProcessEvents();
    ok = SaveDemoPng(form, folder + "/kinds.png") && ok;

    // Focus is set by visible position, so the column's absolute index is converted first. The
    // editor is then opened, and the in-place editor is returned; the dynamic_casts below skip a
    // step when it is missing or of another kind.
    auto edit = [&](TgxDBTreeListColumn* Column) {
        grid->SetFocusedColumn(grid->AbsoluteToVisibleIndex(Column->GetIndex()));
        grid->ShowEditor();
        return grid->GetInplaceEditor();
    };
    if (auto* memo = dynamic_cast<TgxInplaceDBTreeListBlobEdit*>(edit(memoBlob))) {
        memo->DropDown();
        uitest::ProcessEvents();
        ok = SaveDemoScreenPng(folder + "/memo_popup.png") && ok;
        // Closing with Cancel leaves the memo text unchanged.
        if (memo->GetPopup()) memo->GetPopup()->ButtonClick(bpCancel);
    }
    // The editor is closed between steps so the next ShowEditor builds the editor for the newly
    // focused column's kind.
    grid->HideEditor();
    uitest::ProcessEvents();
    if (auto* pict = dynamic_cast<TgxInplaceDBTreeListBlobEdit*>(edit(pictureBlob))) {
        pict->DropDown();
        uitest::ProcessEvents();
        ok = SaveDemoScreenPng(folder + "/picture_popup.png") && ok;
        if (TCustomgxBlobPopup* popup = pict->GetPopup()) {
            // The scripted answer (OK with the file name) replies to the save dialog that pcSave
            // opens. The file's existence then decides what is reported.
            TScriptedDialogs dialogs;
            const std::string saved = folder + "/saved_picture.bmp";
            dialogs.Answer(mrOk, saved);
            popup->PictureCommand(pcSave);
            ok = ReportSaved(std::filesystem::exists(saved), saved) && ok;
            popup->ButtonClick(bpCancel);
        }
    }
    grid->HideEditor();
    uitest::ProcessEvents();
    if (auto* list = dynamic_cast<TgxInplaceDBTreeListLookupEdit*>(edit(lookup))) {
        list->DropDown();
        uitest::ProcessEvents();
        ok = SaveDemoScreenPng(folder + "/lookup.png") && ok;
        // Passing false closes the list without taking a value from it.
        list->CloseUp(false);
    }
    grid->HideEditor();
    // Cancel drops any edit the editors left pending on the table before the program ends.
    table->Cancel();
    return ok ? 0 : 1;
}

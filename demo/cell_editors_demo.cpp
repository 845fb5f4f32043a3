// The cell editors without a text button: a memo, a picture with its floating toolbar, a pick
// list and an image list dropped down, check boxes in their three states, spin, time and currency
// editors, and a link. "cell_editors_demo --png FOLDER" saves memo.png, toolbar_bottom.png (the
// toolbar of glyphs below the picture), toolbar_right.png (the toolbar with captions beside it),
// lists.png (both lists open), checks.png, spin_time_currency.png and link.png (the link editor
// open) into FOLDER; without arguments the form runs.

#include <filesystem>
#include <string>
#include <vector>

#include "demo/demo_start.h"
#include "demo/editor_demo_host.h"
#include "framework/forms.h"
#include "framework/image_list.h"
#include "framework/std_controls.h"
#include "framework/string_list.h"
#include "framework/sysutils.h"
#include "framework/testing/ui_test.h"
#include "treelist/inplace_graphic_edit.h"
#include "treelist/inplace_list_edits.h"
#include "treelist/inplace_memo_edit.h"
#include "treelist/inplace_value_edits.h"

namespace {

class TDemoMemoEdit : public TgxInplaceMemoEdit {
    LUMORA_CLASS(TDemoMemoEdit, TgxInplaceMemoEdit)
public:
    explicit TDemoMemoEdit(TComponent* AOwner) : TgxInplaceMemoEdit(AOwner) {}
    TScrollStyle GetScrollBars() override { return ssVertical; }
};

// A picture cell holding a bitmap drawn here, with the toolbar settings a column would hold.
class TDemoGraphicEdit : public TgxInplaceGraphicEdit {
    LUMORA_CLASS(TDemoGraphicEdit, TgxInplaceGraphicEdit)
public:
    explicit TDemoGraphicEdit(TComponent* AOwner) : TgxInplaceGraphicEdit(AOwner) {}
    Variant Value = Variant::Null();
    TgxPopupToolBarWindow Settings;
    void GetEditValue(Variant& V) override { V = Value; }
    bool IsPictureEmpty() override { return Value.IsNull(); }
    TgxPopupToolBarWindow* GetPopupToolBar() override { return &Settings; }
    bool GetPopupToolBarPosStored() override { return false; }
};

class TDemoPickEdit : public TgxInplacePickEdit {
    LUMORA_CLASS(TDemoPickEdit, TgxInplacePickEdit)
public:
    explicit TDemoPickEdit(TComponent* AOwner) : TgxInplacePickEdit(AOwner) {}
    TStringList Items;
    TStrings* GetItems() override { return &Items; }
    std::string GetDisplayText() override { return GetText(); }
    Integer GetDropDownRows() override { return 5; }
};

// An image cell: each value has the image and the description at its place.
class TDemoImageEdit : public TgxInplaceImageEdit {
    LUMORA_CLASS(TDemoImageEdit, TgxInplaceImageEdit)
public:
    explicit TDemoImageEdit(TComponent* AOwner) : TgxInplaceImageEdit(AOwner) {}
    TStringList Values, Indexes, Descriptions;
    TCustomImageList* Images = nullptr;
    TCustomImageList* GetImages() override { return Images; }
    TStrings* GetImageIndexes() override { return &Indexes; }
    TStrings* GetValues() override { return &Values; }
    TStrings* GetDescriptions() override { return &Descriptions; }
    void GetValueImageInfo(const std::string& Value, Integer& Image, Integer& Description) override {
        Description = FindItemIgnoringCase(&Values, Value);
        Image = Description;
    }
};

// A check cell: "1" checked, "0" unchecked, anything else grayed.
class TDemoCheckEdit : public TgxInplaceCheckEdit {
    LUMORA_CLASS(TDemoCheckEdit, TgxInplaceCheckEdit)
public:
    explicit TDemoCheckEdit(TComponent* AOwner) : TgxInplaceCheckEdit(AOwner) {}
    bool Border3D = false;
    TColor GetBackgroundColor() override { return clWindow; }
    bool GetBorder3D() override { return Border3D; }
    TgxCheckBoxState GetStateFromText(const std::string& Text) override {
        return Text == "1" ? gcbsChecked : Text == "0" ? gcbsUnchecked : gcbsGrayed;
    }
    void Toggle() override { SetText(GetText() == "1" ? "0" : "1"); }
};

class TDemoSpinEdit : public TgxInplaceSpinEdit {
    LUMORA_CLASS(TDemoSpinEdit, TgxInplaceSpinEdit)
public:
    explicit TDemoSpinEdit(TComponent* AOwner) : TgxInplaceSpinEdit(AOwner) {}
    Extended GetMinValue() override { return 1; }
    Extended GetMaxValue() override { return 10; }
};

// A bitmap of W x H: a sky over a green field with a sun.
std::string LandscapeBytes(Integer W, Integer H) {
    TBitmap b;
    b.SetPixelFormat(pf24bit);
    b.SetSize(W, H);
    TCanvas* c = b.GetCanvas();
    c->GetBrush()->SetColor(TColor(0xEBCE87));
    c->FillRect(TRect{0, 0, W, H});
    c->GetBrush()->SetColor(TColor(0x3C9A3C));
    c->FillRect(TRect{0, H * 2 / 3, W, H});
    c->GetBrush()->SetColor(clYellow);
    c->GetPen()->SetColor(TColor(0x00A5FF));
    c->Ellipse(W - H / 2, H / 8, W - H / 8, H / 2);
    const std::vector<Byte> bytes = b.SaveToBytes();
    return std::string(bytes.begin(), bytes.end());
}

// Four 16 x 16 squares, one colour each.
void FillImages(TImageList* Images) {
    Images->SetWidth(16);
    Images->SetHeight(16);
    for (TColor c : {clRed, clLime, clBlue, clYellow}) {
        TBitmap b;
        b.SetSize(16, 16);
        b.GetCanvas()->GetBrush()->SetColor(c);
        b.GetCanvas()->GetPen()->SetColor(clBlack);
        b.GetCanvas()->Rectangle(1, 1, 15, 15);
        Images->Add(&b, nullptr);
    }
}

void Fill(TStrings* S, const std::vector<std::string>& Lines) {
    for (const std::string& l : Lines) S->Add(l);
}

// A form of its own for each picture, holding one host.
TDemoHost* NewPage(const char* Caption, Integer Width, Integer Height) {
    TForm* form = new TForm(Application);
    form->SetCaption(Caption);
    form->SetBounds(60, 60, Width, Height);
    auto* host = new TDemoHost(form);
    host->SetParent(form);
    host->SetAlign(alClient);
    return host;
}

TForm* FormOf(TDemoHost* Host) {
    return static_cast<TForm*>(Host->GetParent());
}

}  // namespace

int main(int argc, char** argv) {
    const std::string folder = StartDemo(argc, argv, "Cell editors");
    const bool run = folder.empty();
    if (!run) std::filesystem::create_directories(folder);
    bool ok = true;
    auto save = [&](TControl* Control, const char* Name) {
        if (!run) ok = SaveDemoPng(Control, folder + "/" + Name) && ok;
    };
    auto saveScreen = [&](const char* Name) {
        if (!run) ok = SaveDemoScreenPng(folder + "/" + Name) && ok;
    };
    auto show = [&](TDemoHost* Host) {
        if (run)
            FormOf(Host)->Show();
        else
            uitest::ShowForm(FormOf(Host));
    };
    auto done = [&](TDemoHost* Host) {
        if (run) return;
        FormOf(Host)->Free();
        uitest::ProcessEvents();
    };

    // Many-line text wrapped at the cell's width, with a vertical scroll bar.
    TDemoHost* memoPage = NewPage("Memo editor", 320, 160);
    show(memoPage);
    auto* memo = AddEditor<TDemoMemoEdit>(memoPage,
                                          "Harbour at dawn\r\nThe boats leave before the light comes over the "
                                          "hill; the gulls follow them out.\r\nTaken from the pier.",
                                          TRect{10, 10, 290, 110});
    memo->SetFocus();
    save(FormOf(memoPage), "memo.png");
    done(memoPage);

    // The picture and its toolbar: glyphs below the cell, then captions beside it.
    for (bool right : {false, true}) {
        TDemoHost* page = NewPage("Picture editor", 300, 200);
        show(page);
        auto* picture = new TDemoGraphicEdit(page);
        picture->SetContainer(page);
        picture->SetParent(page);
        picture->Value = Variant(LandscapeBytes(120, 80));
        picture->Settings.SetAlignment(right ? ptaRight : ptaBottom);
        picture->Settings.SetShowCaptions(right);
        picture->LoadContainerSettings();
        picture->ShowEditorAt(TRect{10, 10, 130, 90});
        uitest::ProcessEvents();
        saveScreen(right ? "toolbar_right.png" : "toolbar_bottom.png");
        if (!run) picture->HideEditWindow();
        done(page);
    }

    // The pick list dropped with its first match selected, and the image list dropped below it.
    TDemoHost* listPage = NewPage("Pick and image editors", 360, 260);
    show(listPage);
    AddLabel(listPage, "Fruit", 10, 14);
    AddLabel(listPage, "Label", 180, 14);
    auto* pick = AddEditor<TDemoPickEdit>(listPage, "Apricot", TRect{10, 30, 150, 50});
    Fill(&pick->Items, {"Apple", "Apricot", "Banana", "Cherry", "Damson", "Elderberry", "Fig", "Grape"});
    auto* images = new TImageList(listPage);
    FillImages(images);
    auto* image = new TDemoImageEdit(listPage);
    image->Images = images;
    Fill(&image->Values, {"r", "g", "b", "y"});
    Fill(&image->Descriptions, {"Red", "Green", "Blue", "Yellow"});
    image->SetContainer(listPage);
    image->SetParent(listPage);
    listPage->Text = "b";
    image->LoadContainerSettings();
    image->ShowEditorAt(TRect{180, 30, 320, 50}, false);
    if (!run) {
        pick->SetFocus();
        pick->DropDown();
        image->DropDown();
        uitest::ProcessEvents();
        saveScreen("lists.png");
        pick->CloseUp(false);
        image->CloseUp(false);
    }
    done(listPage);

    // Unchecked, checked and grayed, 3-D and flat.
    TDemoHost* checkPage = NewPage("Check editors", 240, 110);
    show(checkPage);
    AddLabel(checkPage, "3-D", 10, 14);
    AddLabel(checkPage, "Flat", 10, 54);
    for (bool border3D : {true, false})
        for (int state = 0; state < 3; ++state) {
            auto* check = new TDemoCheckEdit(checkPage);
            check->Border3D = border3D;
            check->SetContainer(checkPage);
            check->SetParent(checkPage);
            checkPage->Text = state == 0 ? "0" : state == 1 ? "1" : "";
            check->LoadContainerSettings();
            const Integer left = 60 + state * 50, top = border3D ? 10 : 50;
            check->ShowEditorAt(TRect{left, top, left + 40, top + 22}, false);
        }
    uitest::ProcessEvents();
    save(FormOf(checkPage), "checks.png");
    done(checkPage);

    // A number from 1 to 10, a time of day and an amount with two decimals.
    TDemoHost* valuePage = NewPage("Spin, time and currency editors", 300, 130);
    show(valuePage);
    AddLabel(valuePage, "Rating", 10, 14);
    AddLabel(valuePage, "Taken at", 10, 44);
    AddLabel(valuePage, "Price", 10, 74);
    AddEditor<TDemoSpinEdit>(valuePage, "7", TRect{90, 10, 200, 30});
    auto* time = AddEditor<TgxInplaceTimeEdit>(valuePage, "14:35:20", TRect{90, 40, 200, 60});
    AddEditor<TgxInplaceCurrencyEdit>(valuePage, "12.50", TRect{90, 70, 200, 90});
    time->SetFocus();
    uitest::ProcessEvents();
    save(FormOf(valuePage), "spin_time_currency.png");
    done(valuePage);

    // The link editor open on an address.
    TDemoHost* linkPage = NewPage("Link editor", 300, 80);
    show(linkPage);
    AddLabel(linkPage, "Web page", 10, 14);
    auto* link = AddEditor<TgxInplaceHyperLinkEdit>(linkPage, "https://example.org/harbour", TRect{80, 10, 280, 30});
    link->SetFocus();
    uitest::ProcessEvents();
    save(FormOf(linkPage), "link.png");
    done(linkPage);

    if (run) Application->Run();
    return ok ? 0 : 1;
}

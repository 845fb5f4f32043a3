// The cell editors with a button: an ellipsis, a glyph and a button-only editor, the calendar
// dropped from a date editor, its month list, and the calculator dropped from a number editor
// with a button held down. "button_editors_demo --png FOLDER" saves buttons.png, calendar.png,
// month_list.png and calculator.png into FOLDER; without arguments the form runs.

#include <filesystem>
#include <string>

#include "demo/demo_start.h"
#include "demo/editor_demo_host.h"
#include "framework/formatting.h"
#include "framework/forms.h"
#include "framework/std_controls.h"
#include "framework/testing/ui_test.h"
#include "treelist/inplace_popup_edits.h"

namespace {

class TDemoButtonEdit : public TgxInplaceButtonEdit {
    LUMORA_CLASS(TDemoButtonEdit, TgxInplaceButtonEdit)
public:
    explicit TDemoButtonEdit(TComponent* AOwner) : TgxInplaceButtonEdit(AOwner) {}
    TgxEditButtonStyle Style = ebsEllipsis;
    bool ButtonOnly = false;
    TBitmap* Glyph = nullptr;
    TgxEditButtonStyle GetEditButtonStyle() override { return Style; }
    bool GetButtonOnly() override { return ButtonOnly; }
    TBitmap* GetGlyph() override { return Glyph; }
};

// A date editor that writes the picked date into itself, as a column's editor does.
class TDemoDateEdit : public TgxInplaceDateEdit {
    LUMORA_CLASS(TDemoDateEdit, TgxInplaceDateEdit)
public:
    explicit TDemoDateEdit(TComponent* AOwner) : TgxInplaceDateEdit(AOwner) {}
    void PopupDateSelected(TObject*) override {
        SetText(DateText(GetCalendar()->GetSelectionStart()));
        SetModified(true);
    }
};

// A magnifier on a white background, white being the glyph's transparent colour.
TBitmap* MakeGlyph() {
    auto* glyph = new TBitmap();
    glyph->SetWidth(12);
    glyph->SetHeight(12);
    TCanvas* c = glyph->GetCanvas();
    c->GetBrush()->SetColor(clWhite);
    c->FillRect(TRect{0, 0, 12, 12});
    c->GetPen()->SetColor(clNavy);
    c->GetPen()->SetWidth(2);
    c->GetBrush()->SetStyle(bsClear);
    c->Ellipse(1, 1, 8, 8);
    c->MoveTo(7, 7);
    c->LineTo(11, 11);
    glyph->SetTransparentColor(clWhite);
    return glyph;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string folder = StartDemo(argc, argv, "Cell editors with a button");
    TForm* form = new TForm(nullptr);
    form->SetCaption("Cell editors with a button");
    form->SetBounds(80, 80, 460, 260);
    auto* host = new TDemoHost(form);
    host->SetParent(form);
    host->SetBounds(0, 0, 460, 230);
    AddLabel(host, "Ellipsis", 10, 14);
    AddLabel(host, "Glyph", 10, 44);
    AddLabel(host, "Button only", 10, 74);
    AddLabel(host, "Date", 10, 104);
    AddLabel(host, "Number", 10, 134);
    TBitmap* glyph = MakeGlyph();
    AddEditor<TDemoButtonEdit>(host, "C:\\Pictures\\beach.jpg", TRect{90, 10, 300, 30});
    auto* withGlyph = new TDemoButtonEdit(host);
    withGlyph->Style = ebsGlyph;
    withGlyph->Glyph = glyph;
    withGlyph->SetContainer(host);
    withGlyph->SetParent(host);
    host->Text = "Find a picture";
    withGlyph->LoadContainerSettings();
    withGlyph->ShowEditorAt(TRect{90, 40, 300, 60}, false);
    auto* buttonOnly = new TDemoButtonEdit(host);
    buttonOnly->ButtonOnly = true;
    buttonOnly->SetContainer(host);
    buttonOnly->SetParent(host);
    buttonOnly->LoadContainerSettings();
    buttonOnly->ShowEditorAt(TRect{90, 70, 150, 90}, false);
    const TDateTime shown = TruncDate(Date()) - 3;
    auto* date =
        AddEditor<TDemoDateEdit>(host, FormatDateTime(FormatSettings.ShortDateFormat, shown), TRect{90, 100, 220, 120});
    auto* number = AddEditor<TgxInplaceCalcEdit>(host, "1250", TRect{90, 130, 220, 150});
    if (folder.empty()) {
        form->Show();
        Application->Run();
        delete glyph;
        return 0;
    }
    std::filesystem::create_directories(folder);
    uitest::ShowForm(form);
    bool ok = SaveDemoPng(form, folder + "/buttons.png");

    // The calendar on the date three days back: today is framed, the neighbour months gray.
    date->SetFocus();
    uitest::PressKey(date, VK_F4);
    TgxGridDatePopup* calendar = date->GetCalendar();
    ok = calendar && SaveDemoPng(calendar, folder + "/calendar.png") && ok;
    if (calendar) {
        const TRect caption = calendar->CaptionTextRect();
        const TPoint at{(caption.Left + caption.Right) / 2, (caption.Top + caption.Bottom) / 2};
        uitest::MouseDown(calendar, at.X, at.Y);
        if (TAMonthListBox* list = calendar->GetMonthList()) {
            const TPoint row = calendar->ScreenToClient(list->ClientToScreen({20, 4 * list->GetRowHeight() + 2}));
            uitest::MouseMove(calendar, row.X, row.Y, {ssLeft});
            ok = SaveDemoScreenPng(folder + "/month_list.png") && ok;
        } else {
            ok = false;
        }
        uitest::MouseUp(calendar, -50, -50);
        uitest::PressKeyOnFocus(VK_ESCAPE);
    }
    uitest::ProcessEvents();

    // The calculator with "7" held down; the memory is empty, so MC and MR are grayed.
    number->SetFocus();
    uitest::PressKey(number, VK_F4);
    TgxPopupCalculator* pad = number->GetCalculator();
    if (pad) {
        const TRect seven = pad->GetButtonRect(cbDigit0 + 7);
        uitest::MouseDown(pad, (seven.Left + seven.Right) / 2, (seven.Top + seven.Bottom) / 2);
        ok = SaveDemoPng(pad, folder + "/calculator.png") && ok;
        uitest::MouseUp(pad, -20, -20);
        uitest::PressKeyOnFocus(VK_ESCAPE);
    } else {
        ok = false;
    }
    uitest::ProcessEvents();
    form->Free();
    delete glyph;
    return ok ? 0 : 1;
}

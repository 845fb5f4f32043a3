/*
 * Builds the "Choose Formats" dialog: a check list of extension masks whose items are owner-drawn.
 * Each item's text and look come from gettextstring, which builds them once per index. It asks the
 * formats dialog for the description and support, and in association mode asks the desktop for the
 * current handler. Drawing and the mouse-move hint both read that per-index cache. SetMasks and
 * FormShow mark every cached item stale, so texts are rebuilt after a mode change.
 */
#include "catalogue/choose_format.h"

#include <algorithm>

#include "catalogue/file_associations.h"
#include "catalogue/formats_dialog.h"
#include "framework/graphics.h"
#include "framework/list_controls.h"
#include "framework/std_controls.h"
#include "framework/sysutils.h"
#include "imaging/dialogs/dialog_building.h"

TdlgChooseFormat::TdlgChooseFormat(TComponent* AOwner, TdlgFormats* Formats) : TForm(AOwner), FFormats(Formats) {
    // All controls are created inside BuildComponents. OnShow is set afterwards, outside it.
    BuildComponents(this, [this] {
        SetName("dlgChooseFormat");
        SetCaption("Choose Formats");
        SetBorderStyle(bsDialog);
        SetPosition(poScreenCenter);
        SetClientWidth(460);
        SetClientHeight(340);
        TDialogBuilder b(this);
        Label1 = b.Add(new TLabel(this), this, "Label1", 8, 8, 444, 30);
        Label1->SetAutoSize(false);
        Label1->SetWordWrap(true);
        Label1->SetCaption("Please select the formats that you want to be displayed within the program:");
        Label2 = b.Add(new TLabel(this), this, "Label2", 8, 40, 444, 16);
        Label2->SetAutoSize(false);
        Label2->SetCaption("(formats that your system does not support are displayed in red)");
        lbxFormats = b.Add(new TCheckListBox(this), this, "lbxFormats", 8, 60, 444, 236);
        lbxFormats->SetStyle(lbOwnerDrawFixed);
        lbxFormats->SetItemHeight(18);
        lbxFormats->SetShowHint(true);
        lbxFormats->OnDrawItem = [this](TWinControl* C, Integer I, TRect R, TOwnerDrawState S) {
            lbxFormatsDrawItem(C, I, R, S);
        };
        lbxFormats->OnMouseMove = [this](TObject* S, TShiftState Shift, Integer X, Integer Y) {
            lbxFormatsMouseMove(S, Shift, X, Y);
        };
        BitBtn3 = b.Add(new TBitBtn(this), this, "BitBtn3", 8, 306, 86, 26);
        BitBtn3->SetCaption("&All");
        BitBtn3->OnClick = [this](TObject* S) { BitBtn3Click(S); };
        BitBtn1 = b.Add(new TBitBtn(this), this, "BitBtn1", 274, 306, 86, 26);
        BitBtn1->SetCaption("OK");
        BitBtn1->SetModalResult(mrOk);
        BitBtn1->SetDefault(true);
        BitBtn2 = b.Add(new TBitBtn(this), this, "BitBtn2", 366, 306, 86, 26);
        BitBtn2->SetCaption("Cancel");
        BitBtn2->SetModalResult(mrCancel);
        BitBtn2->SetCancel(true);
        chkAssociations = b.Add(new TCheckBox(this), this, "chkAssociations", 104, 310, 150, 17);
        chkAssociations->SetCaption("Associations");
        chkAssociations->SetVisible(false);
    });
    OnShow = [this](TObject* S) { FormShow(S); };
}

void TdlgChooseFormat::FormShow(TObject*) {
    // The cached items are kept in place, but every one is marked stale so it is rebuilt for the
    // mode that is now chosen.
    FItemMade.assign(FItemMade.size(), false);
    // Only association mode changes the labels; normal mode keeps the captions set in the
    // constructor.
    if (!chkAssociations->GetChecked()) return;
    Label1->SetCaption(
        "Please choose the file types that Lumora will be used to display when selecting them on the desktop");
    Label2->SetCaption("You should only select file types that Lumora can display natively.");
}

void TdlgChooseFormat::BitBtn3Click(TObject*) {
    for (Integer i = 0; i < lbxFormats->GetCount(); ++i) lbxFormats->SetChecked(i, true);
    // Redraws the list so that every new check mark shows at once.
    lbxFormats->Invalidate();
}

void TdlgChooseFormat::SetMasks(const std::vector<std::string>& Masks, const std::vector<std::string>& Checked) {
    TStrings* items = lbxFormats->GetItems();
    for (const std::string& mask : Masks) {
        // Masks are appended after any items already in the list. A mask is checked only when
        // Checked holds exactly the same string.
        const Integer index = items->Add(mask);
        lbxFormats->SetChecked(index, std::find(Checked.begin(), Checked.end(), mask) != Checked.end());
    }
    // Both caches are sized to the whole list, including any earlier items.
    FItems.assign(items->GetCount(), TChooseFormatItem{});
    FItemMade.assign(items->GetCount(), false);
}

std::string TdlgChooseFormat::CheckedMasks() const {
    std::string masks;
    for (Integer i = 0; i < lbxFormats->GetCount(); ++i)
        if (lbxFormats->GetChecked(i)) masks += lbxFormats->GetItems()->Get(i) + ";";
    return masks;
}

TChooseFormatItem TdlgChooseFormat::gettextstring(Integer Index) {
    // An index outside the list gives an empty item with no text, not bold and supported.
    if (Index < 0 || Index >= lbxFormats->GetCount()) return {};
    if (size_t(Index) < FItemMade.size() && FItemMade[Index]) return FItems[Index];
    const std::string mask = lbxFormats->GetItems()->Get(Index);
    TFileFormat entry;
    if (FFormats) FFormats->expandextension(mask, entry);
    TChooseFormatItem item;
    if (chkAssociations->GetChecked()) {
        const std::string upper = UpperCase(mask);
        // In association mode, for example, mask "*.jpg" becomes "*.JPG " plus the description, or
        // "*.JPG file" when there is no description.
        item.Text = entry.Description.empty() ? upper + " file" : upper + " " + entry.Description;
        std::string handler;
        // Bold means this program is the current default. The handler text then names the one it
        // replaced; otherwise it names the current one, or "None".
        item.Bold = IsDefaultViewer(mask, handler);
        item.Text += (item.Bold ? "  (Previously: " : "  (Currently: ") + handler + ")";
    } else {
        // Normal mode gives, for example, "JPEG Image (*.jpg)", or "*.jpg file" without a
        // description.
        item.Text = entry.Description.empty() ? mask + " file" : entry.Description + " (" + mask + ")";
        item.Unsupported = !entry.Supported;
    }
    // Grows both caches when the list holds more items than they were sized for.
    if (size_t(Index) >= FItems.size()) {
        FItems.resize(Index + 1);
        FItemMade.resize(Index + 1, false);
    }
    FItems[Index] = item;
    FItemMade[Index] = true;
    return item;
}

void TdlgChooseFormat::lbxFormatsDrawItem(TWinControl*, Integer Index, TRect Rect, TOwnerDrawState State) {
    TCanvas* c = lbxFormats->GetCanvas();
    try {
        const TChooseFormatItem item = gettextstring(Index);
        // Clears the item's rectangle before writing its text.
        c->FillRect(Rect);
        TFontStyles style;
        if (item.Bold) style.Include(fsBold);
        if (item.Unsupported) {
            style.Include(fsItalic);
            c->GetFont()->SetColor(clRed);
        }
        c->GetFont()->SetStyle(style);
        c->TextOut(Rect.Left + 2, Rect.Top + 2, item.Text);
        // Only the style is reset after the text is drawn.
        c->GetFont()->SetStyle({});
    } catch (const Exception&) {
        // The list goes on with the masks alone.
        lbxFormats->OnDrawItem = nullptr;
        // If building or drawing an item fails, owner drawing is switched off for good, and the
        // list shows plain masks.
        lbxFormats->SetStyle(lbStandard);
        lbxFormats->Invalidate();
    }
}

void TdlgChooseFormat::lbxFormatsMouseMove(TObject*, TShiftState, Integer X, Integer Y) {
    // With true, ItemAtPos gives -1 when the point is not on an item, and the hint then stays
    // empty.
    const Integer index = lbxFormats->ItemAtPos(TPoint{X, Y}, true);
    std::string hint;
    try {
        if (index >= 0) hint = gettextstring(index).Text;
    } catch (const Exception&) {
    }
    // The hint is replaced only when its text changes. CancelHint then hides the old one so the
    // new one can show.
    if (hint != lbxFormats->GetHint()) {
        lbxFormats->SetHint(hint);
        Application->CancelHint();
    }
}

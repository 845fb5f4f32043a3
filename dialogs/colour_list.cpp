/*
 * Owner-drawn combo box of colour swatches. The constructor fills one item per colour code plus
 * "Other..", DrawItem paints each code item as a swatch taken from
 * ImageDialogsWindow().ColourOfCode, and PickColour turns the selection into a colour kept in
 * FChosen. DrawItem also paints FChosen whenever no item is selected.
 */
#include "dialogs/colour_list.h"

#include "dialogs/image_dialogs_window.h"
#include "framework/dialogs.h"
#include "framework/std_controls.h"
#include "framework/windows_gdi.h"

TColourList::TColourList(TComponent* AOwner) : TComboBox(AOwner) {
    SetStyle(csOwnerDrawFixed);
    // The item texts are only numbers. DrawItem never draws them for code items; item i stands for
    // code i + 1.
    for (Integer i = 0; i < OtherItem; ++i) GetItems()->Add(IntToStr(i + 1));
    GetItems()->Add("Other..");
}

TColor TColourList::PickColour(TColor Fallback) {
    const Integer index = GetItemIndex();
    if (index == OtherItem) {
        auto* dialog = new TColorDialog(this);
        dialog->SetColor(FChosen);
        FChosen = dialog->Execute() ? dialog->GetColor() : Fallback;
        dialog->Free();
        // Clearing the selection makes the box paint FChosen through DrawItem's last branch, so
        // the colour from the dialog shows instead of "Other..".
        SetItemIndex(-1);
    } else {
        const auto& colourOf = ImageDialogsWindow().ColourOfCode;
        // No selection (-1) counts as item 0 and gives code 1; item 4 gives code 5. Without a
        // ColourOfCode function the colour is white.
        const Byte code = Byte((index < 0 ? 0 : index) + 1);
        FChosen = colourOf ? colourOf(code) : clWhite;
    }
    return FChosen;
}

void TColourList::DrawItem(Integer Index, TRect Rect, TOwnerDrawState State) {
    TCanvas* c = GetCanvas();
    c->GetBrush()->SetStyle(bsSolid);
    if (Index == OtherItem) {
        c->GetBrush()->SetColor(clWhite);
        c->FillRect(Rect);
        c->GetFont()->SetColor(clBlack);
        c->TextOut(Rect.Left + 2, Rect.Top + 1, "Other..");
    } else if (Index >= 0 && Index < OtherItem) {
        c->GetBrush()->SetColor(clWhite);
        c->FillRect(Rect);
        const auto& colourOf = ImageDialogsWindow().ColourOfCode;
        // Silver stands in when no ColourOfCode function is set.
        c->GetBrush()->SetColor(colourOf ? colourOf(Byte(Index + 1)) : clSilver);
        c->GetPen()->SetColor(clBlack);
        c->Rectangle(Rect.Left + 2, Rect.Top + 2, Rect.Right - 2, Rect.Bottom - 2);
    } else {
        // Any other index, such as -1 when nothing is selected, shows the colour the box keeps.
        c->GetBrush()->SetColor(FChosen);
        c->FillRect(Rect);
    }
    if (State.Contains(odFocused)) c->DrawFocusRect(Rect);
}

#pragma once
// The colour list: a drop-down list of the thirteen colour codes drawn as swatches (items 0 to
// 12 are codes 1 to 13) and "Other.." (item 13), which opens the colour dialog. The box keeps the
// colour chosen (white at the start).

#include "framework/list_controls.h"

class TColourList : public TComboBox {
    LUMORA_CLASS(TColourList, TComboBox)
public:
    explicit TColourList(TComponent* AOwner);

    static constexpr Integer OtherItem = 13;
    // Takes the colour of the selected item: "Other.." asks the colour dialog (no item stays
    // selected; a cancelled dialog gives Fallback), any other item (none counts as item 0) its
    // code's colour. Answers the colour, which the box keeps.
    TColor PickColour(TColor Fallback);
    TColor GetChosenColour() const { return FChosen; }
    void SetChosenColour(TColor Value) { FChosen = Value; }

protected:
    void DrawItem(Integer Index, TRect Rect, TOwnerDrawState State) override;

private:
    TColor FChosen = clWhite;
};

#pragma once
// The choose dialog of the formats dialog, "Choose Formats": a check list of extension masks.
// In the normal mode each item shows the format's description and mask, formats the system
// does not support in red italics; in the association mode (chkAssociations checked) the mask,
// the description and the handler the desktop has now, bold when it is this program.

#include <string>
#include <vector>

#include "framework/forms.h"
#include "framework/std_controls.h"

class TBitBtn;
class TCheckBox;
class TCheckListBox;
class TLabel;
class TdlgFormats;

// How one item of the list is drawn.
struct TChooseFormatItem {
    std::string Text;
    bool Bold = false;
    bool Unsupported = false;  // red and italic
};

class TdlgChooseFormat : public TForm {
    LUMORA_CLASS(TdlgChooseFormat, TForm)
public:
    // Formats gives each mask its description and support (expandextension).
    TdlgChooseFormat(TComponent* AOwner, TdlgFormats* Formats);

    TLabel* Label1 = nullptr;
    TLabel* Label2 = nullptr;
    TCheckListBox* lbxFormats = nullptr;
    TBitBtn* BitBtn3 = nullptr;  // "&All"
    TBitBtn* BitBtn1 = nullptr;  // OK
    TBitBtn* BitBtn2 = nullptr;  // Cancel
    TCheckBox* chkAssociations = nullptr;

    // The association mode's labels.
    void FormShow(TObject* Sender);
    // Checks every item.
    void BitBtn3Click(TObject* Sender);
    // The item's text and look; the association mode asks the desktop once per item.
    TChooseFormatItem gettextstring(Integer Index);
    // The checked masks, each followed by ";", in list order.
    std::string CheckedMasks() const;
    // Adds the masks, checking those in Checked.
    void SetMasks(const std::vector<std::string>& Masks, const std::vector<std::string>& Checked);

private:
    void lbxFormatsDrawItem(TWinControl* Control, Integer Index, TRect Rect, TOwnerDrawState State);
    void lbxFormatsMouseMove(TObject* Sender, TShiftState Shift, Integer X, Integer Y);
    TdlgFormats* FFormats;
    std::vector<TChooseFormatItem> FItems;  // by index, made when first drawn
    std::vector<bool> FItemMade;
};

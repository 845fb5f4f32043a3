#pragma once
// The add dialog of the formats dialog, "Add Custom Formats": the list of custom extension
// masks with "Add.." and "Remove".

#include <string>

#include "framework/forms.h"

class TBitBtn;
class TButton;
class TLabel;
class TListBox;

// The mask the user's answer adds: a final ";" or "," dropped, "*" put in front of a text
// starting with ".", "*." in front of any other not starting with "*", lower-cased; "" (nothing
// to add) when the result has at most 2 characters.
std::string CustomFormatMask(const std::string& Answer);

class TdlgAddFormat : public TForm {
    LUMORA_CLASS(TdlgAddFormat, TForm)
public:
    explicit TdlgAddFormat(TComponent* AOwner);

    TLabel* Label1 = nullptr;
    TListBox* lbxformats = nullptr;
    TButton* btnadd = nullptr;
    TButton* btnremove = nullptr;
    TBitBtn* BitBtn1 = nullptr;  // OK
    TBitBtn* BitBtn2 = nullptr;  // Cancel

    // Asks for a mask and adds it (duplicates are not checked).
    void btnaddClick(TObject* Sender);
    // Deletes the selected mask; nothing when none is selected.
    void btnremoveClick(TObject* Sender);
};

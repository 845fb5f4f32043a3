#pragma once
// The image attributes form (its caption is its opener's): the image's width and height in
// pixels and its colour depth. It only answers values; its opener changes the image.

#include "framework/forms.h"

class TBitBtn;
class TComboBox;
class TGroupBox;
class TLabel;
class TSpinEdit;

class TdlgAttributes : public TForm {
    LUMORA_CLASS(TdlgAttributes, TForm)
public:
    explicit TdlgAttributes(TComponent* AOwner);

    // Showing the form shows warning 20.
    void FormShow(TObject* Sender);

    TGroupBox* grpDimensions = nullptr;
    TSpinEdit* spnWidth = nullptr;
    TSpinEdit* spnHeight = nullptr;
    TComboBox* cmbDepth = nullptr;
    TBitBtn* btnok = nullptr;
    TBitBtn* btncancel = nullptr;
};

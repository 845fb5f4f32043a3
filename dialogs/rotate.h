#pragma once
// The rotate and flip form, "Transform Image": rotate by an angle (-360 to 360 degrees clockwise,
// in steps of 90) or flip horizontally or vertically, with a preview of the result on a small
// copy of the shown image. A rotation by an angle that is not a multiple of 90 shows the colour
// list for the corners it uncovers. OK changes the shown image through the main window's
// processing component (dialogs/image_dialogs_window.h).

#include <cstdlib>

#include "framework/forms.h"

class TBitBtn;
class TButton;
class TCheckBox;
class TColourList;
class TGroupBox;
class TImagoProc;
class TImagoView;
class TLabel;
class TRadioButton;
class TSpinEdit;

class Tdlgrotate : public TForm {
    LUMORA_CLASS(Tdlgrotate, TForm)
public:
    explicit Tdlgrotate(TComponent* AOwner);

    // The angle the processing component turns by (counter-clockwise) for Degrees clockwise.
    static Integer RotationFor(Integer Degrees) { return std::abs(360 - Degrees); }
    // The colour list shows for a rotation that is not a quarter turn.
    static bool ColourListShown(bool Rotate, Integer Degrees) { return Rotate && Degrees % 90 != 0; }

    void FormShow(TObject* Sender);
    void chkPreviewClick(TObject* Sender);
    void rdbrotateClick(TObject* Sender);
    void edtrotateChange(TObject* Sender);
    void cmbbgcolourChange(TObject* Sender);
    void btnokClick(TObject* Sender);
    void btnhelpClick(TObject* Sender);
    // The angle typed, 0 when it is not a number.
    Integer Angle();

    TLabel* lbltext = nullptr;
    TRadioButton* rdbrotate = nullptr;
    TRadioButton* rdbFlipHorz = nullptr;
    TRadioButton* rdbFlipVert = nullptr;
    TSpinEdit* edtrotate = nullptr;
    TLabel* Label2 = nullptr;
    TLabel* Label3 = nullptr;
    TColourList* cmbbgcolour = nullptr;
    TGroupBox* GroupBox1 = nullptr;
    TImagoView* ImagoView1 = nullptr;
    TImagoProc* ImagoProc1 = nullptr;
    TCheckBox* chkPreview = nullptr;
    TBitBtn* btnok = nullptr;
    TBitBtn* btncancel = nullptr;
    TBitBtn* btnhelp = nullptr;

private:
    // The preview of a rotation: the undo image turned with the colour list's colour behind.
    void PreviewRotation();
    // The preview starts again from the undo image.
    void RestorePreview();
};

#pragma once
// The JPEG quality form, "JPEG Quality Setting": the edit `QualityEdit` and the track bar
// `QualityTrack` (1 to 100) follow each other; `Chksetasdefault` ("Do not prompt me ...") is
// shown only when the opener offers it. There is no Cancel: the track bar's position is the
// answer however the form closes.

#include "framework/forms.h"

class TBitBtn;
class TCheckBox;
class TEdit;
class TLabel;
class TTrackBar;

class TdlgJPEG : public TForm {
    LUMORA_CLASS(TdlgJPEG, TForm)
public:
    explicit TdlgJPEG(TComponent* AOwner);

    // The track bar follows the typed number; text that is not a number gives 75.
    void QualityEditChange(TObject* Sender);
    // Enter: the track bar takes the number, or the edit shows the track bar's position again.
    void QualityEditKeyDown(TObject* Sender, Word& Key, TShiftState Shift);
    void QualityTrackChange(TObject* Sender);
    void BitBtn2Click(TObject* Sender);

    TLabel* Label5 = nullptr;
    TLabel* Label1 = nullptr;
    TLabel* Label2 = nullptr;
    TLabel* Label3 = nullptr;
    TEdit* QualityEdit = nullptr;
    TTrackBar* QualityTrack = nullptr;
    TCheckBox* Chksetasdefault = nullptr;
    TBitBtn* BitBtn1 = nullptr;
    TBitBtn* BitBtn2 = nullptr;

private:
    bool FSyncing = false;
};

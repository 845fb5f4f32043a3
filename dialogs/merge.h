#pragma once
// The merge form, "Merge Image Dialog": another picture chosen with the image open dialog is
// blended into the shown image at the track bar's level (the shown image's share), with a
// preview that follows the track bar 250 ms after its last move. OK blends through the main
// window's processing component.

#include "framework/forms.h"

class TBitBtn;
class TCheckBox;
class TEdit;
class TGroupBox;
class TImagoIO;
class TImagoProc;
class TImagoView;
class TLabel;
class TOpenImagoDialog;
class TTimer;
class TTrackBar;

class TdlgMerge : public TForm {
    LUMORA_CLASS(TdlgMerge, TForm)
public:
    explicit TdlgMerge(TComponent* AOwner);

    static constexpr Cardinal PreviewDelay = 250;
    // " Merge " + (100 - Level) + "%".
    static std::string LevelCaption(Integer Level);

    void TrackBar1Change(TObject* Sender);
    // Asks for the source picture and loads it.
    void BitBtn1Click(TObject* Sender);
    // Loads FileName as the source: true when it loaded (OK is enabled, the preview follows).
    bool LoadSource(const std::string& FileName);
    // The preview box's click and the timer's tick.
    void chkShowPreviewClick(TObject* Sender);
    void btnokClick(TObject* Sender);

    TGroupBox* GroupBox3 = nullptr;
    TLabel* Label1 = nullptr;
    TEdit* Edit1 = nullptr;
    TBitBtn* BitBtn1 = nullptr;
    TOpenImagoDialog* OpenImagoDialog1 = nullptr;
    TImagoView* ImagoView2 = nullptr;
    TImagoIO* ImagoIO1 = nullptr;
    TGroupBox* GroupBox1 = nullptr;
    TImagoView* ImagoView1 = nullptr;
    TImagoProc* ImagoProc1 = nullptr;
    TCheckBox* chkShowPreview = nullptr;
    TGroupBox* GroupBox2 = nullptr;
    TTrackBar* TrackBar1 = nullptr;
    TTimer* Timer1 = nullptr;
    TBitBtn* btnok = nullptr;
    TBitBtn* BitBtn2 = nullptr;
};

/*
 * Builds the JPEG quality form and keeps its edit and track bar showing the same number. Each
 * change handler sets FSyncing before it updates the other control, so the change event that
 * update raises returns at once instead of echoing back. Pressing Enter in the edit confirms the
 * typed value or puts back the track bar's value. The Help button opens help topic 35, the form's
 * own help context.
 */
#include "dialogs/jpeg_quality.h"

#include "dialogs/dialog_parts.h"

#include "framework/forms.h"
#include "framework/messages.h"
#include "framework/comctrls.h"
#include "framework/edit_controls.h"
#include "framework/std_controls.h"
#include "framework/sysutils.h"

namespace {

// Track bar position used when the edit's text does not read as a number during typing.
constexpr Integer kNotANumber = 75;

// The number the text holds, or Fallback.
Integer QualityOf(const std::string& Text, Integer Fallback) { return StrToIntDef(Trim(Text), Fallback); }

}  // namespace

TdlgJPEG::TdlgJPEG(TComponent* AOwner) : TForm(AOwner) {
    BuildComponents(this, [this] {
        SetName("dlgJPEG");
        SetCaption("JPEG Quality Setting");
        SetBorderStyle(bsDialog);
        SetBorderIcons({biSystemMenu});
        SetPosition(poScreenCenter);
        SetClientWidth(380);
        SetClientHeight(196);
        SetHelpContext(35);
        // Places a label of height 16 at X, Y with width W; the rectangle's right edge is X + W.
        auto label = [this](TLabel*& L, const char* Name, const char* Caption, Integer X, Integer Y, Integer W) {
            L = AddDialogLabel(this, this, Name, Caption, TRect(X, Y, X + W, Y + 16));
        };
        // The question label is made 32 pixels high so its wrapped text fits on two lines.
        label(Label5, "Label5", "What quality setting would you like to use for this image?", 12, 12, 356);
        Label5->SetWordWrap(true);
        Label5->SetHeight(32);
        label(Label1, "Label1", "Image Quality:", 12, 52, 100);

        QualityEdit = new TEdit(this);
        QualityEdit->SetName("QualityEdit");
        QualityEdit->SetParent(this);
        QualityEdit->SetBounds(112, 48, 44, 22);
        QualityEdit->SetMaxLength(3);
        // The edit and the track bar both start at 80, so no syncing is needed when the form is
        // built.
        QualityEdit->SetText("80");
        QualityEdit->OnChange = [this](TObject* Sender) { QualityEditChange(Sender); };
        QualityEdit->OnKeyDown = [this](TObject* Sender, Word& Key, TShiftState Shift) {
            QualityEditKeyDown(Sender, Key, Shift);
        };

        QualityTrack = new TTrackBar(this);
        QualityTrack->SetName("QualityTrack");
        QualityTrack->SetParent(this);
        QualityTrack->SetBounds(12, 76, 356, 30);
        // The track bar runs from 1 to 100 with a tick every 10 steps.
        QualityTrack->SetMin(1);
        QualityTrack->SetMax(100);
        QualityTrack->SetFrequency(10);
        QualityTrack->SetPosition(80);
        QualityTrack->OnChange = [this](TObject* Sender) { QualityTrackChange(Sender); };

        label(Label2, "Label2", "Small File/Low Quality", 12, 108, 160);
        label(Label3, "Label3", "Larger File/High Quality", 208, 108, 160);
        Label3->SetAlignment(taRightJustify);

        Chksetasdefault = new TCheckBox(this);
        Chksetasdefault->SetName("Chksetasdefault");
        Chksetasdefault->SetParent(this);
        Chksetasdefault->SetBounds(12, 130, 356, 20);
        Chksetasdefault->SetCaption("Do not prompt me.  Always use this setting when saving JPEGs");

        // Help has mrNone, so pressing it leaves the form open.
        BitBtn1 = AddDialogButton(this, this, "BitBtn1", "OK", mrOk, TRect(190, 158, 276, 186));
        BitBtn2 = AddDialogButton(this, this, "BitBtn2", "Help", mrNone, TRect(282, 158, 368, 186));
        BitBtn2->OnClick = [this](TObject* Sender) { BitBtn2Click(Sender); };
    });
}

void TdlgJPEG::QualityEditChange(TObject* Sender) {
    // Returns when the edit changed because QualityTrackChange wrote to it.
    if (FSyncing) return;
    FSyncing = true;
    // Typing "abc" moves the track bar to 75. The edit keeps "abc", because the track bar's change
    // event is blocked while FSyncing is set.
    QualityTrack->SetPosition(QualityOf(QualityEdit->GetText(), kNotANumber));
    FSyncing = false;
}

// Only Enter is handled, and the -1 fallback marks the text as invalid; a typed negative number is
// treated the same way.
void TdlgJPEG::QualityEditKeyDown(TObject* Sender, Word& Key, TShiftState Shift) {
    if (Key != VK_RETURN) return;
    // For example, with the track bar at 60 and "abc" typed, Enter sets the edit back to "60".
    const Integer value = QualityOf(QualityEdit->GetText(), -1);
    if (value < 0)
        QualityEdit->SetText(IntToStr(QualityTrack->GetPosition()));
    else
        QualityTrack->SetPosition(value);
}

// Writes the position back as text, and QualityEditChange ignores the change it raises.
void TdlgJPEG::QualityTrackChange(TObject* Sender) {
    if (FSyncing) return;
    FSyncing = true;
    QualityEdit->SetText(IntToStr(QualityTrack->GetPosition()));
    FSyncing = false;
}

// Opens the same help topic the form's help context names.
void TdlgJPEG::BitBtn2Click(TObject* Sender) { Application->HelpContext(35); }

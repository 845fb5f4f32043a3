/*
 * Builds the merge form and previews the blend of a chosen picture with the shown image. The
 * source is loaded through the main window's loader into a hidden view. Track bar moves restart a
 * one-shot timer; its tick, the preview box's click and a successful load all call
 * chkShowPreviewClick, which rebuilds the preview from a fresh copy of the main image. OK stays
 * disabled until a source has loaded, and its click blends the source into the main window's
 * processing component.
 */
#include "dialogs/merge.h"

#include "dialogs/dialog_parts.h"
#include "dialogs/image_dialogs_window.h"
#include "framework/comctrls.h"
#include "framework/edit_controls.h"
#include "framework/std_controls.h"
#include "framework/sysutils.h"
#include "framework/timer.h"
#include "imaging/dialogs/img_file_dialogs.h"
#include "imaging/formats/imago_io.h"
#include "imaging/img_proc.h"
#include "imaging/img_view.h"

TdlgMerge::TdlgMerge(TComponent* AOwner) : TForm(AOwner) {
    BuildComponents(this, [this] {
        SetName("dlgMerge");
        SetCaption("Merge Image Dialog");
        SetBorderStyle(bsDialog);
        SetBorderIcons({biSystemMenu});
        SetPosition(poScreenCenter);
        SetClientWidth(440);
        SetClientHeight(280);

        // SetBounds receives the rectangle's Right and Bottom as width and height. So TRect(8, 6,
        // 250, 96) gives left 8, top 6, width 250 and height 96.
        auto group = [this](TGroupBox*& G, const char* Name, const char* Caption, TRect R) {
            G = new TGroupBox(this);
            G->SetName(Name);
            G->SetParent(this);
            G->SetBounds(R.Left, R.Top, R.Right, R.Bottom);
            G->SetCaption(Caption);
        };
        group(GroupBox3, "GroupBox3", "Source Image", TRect(8, 6, 250, 96));
        Label1 = AddDialogLabel(this, GroupBox3, "Label1", "Please select an image to merge with the current image:",
                                TRect(10, 20, 240, 52));
        Label1->SetWordWrap(true);
        Edit1 = new TEdit(this);
        Edit1->SetName("Edit1");
        Edit1->SetParent(GroupBox3);
        Edit1->SetBounds(10, 60, 150, 22);
        Edit1->SetReadOnly(true);
        // Its click opens OpenImagoDialog1 and passes the chosen name to LoadSource.
        BitBtn1 = AddDialogButton(this, GroupBox3, "BitBtn1", "Open..", mrNone, TRect(166, 58, 240, 84));
        BitBtn1->OnClick = [this](TObject* Sender) { BitBtn1Click(Sender); };
        OpenImagoDialog1 = new TOpenImagoDialog(this);
        OpenImagoDialog1->SetName("OpenImagoDialog1");

        // This hidden view holds the loaded source picture, and ImagoIO1 loads into it.
        ImagoView2 = new TImagoView(this);
        ImagoView2->SetName("ImagoView2");
        ImagoView2->SetParent(this);
        ImagoView2->SetVisible(false);
        ImagoIO1 = new TImagoIO(this);
        ImagoIO1->SetName("ImagoIO1");
        ImagoIO1->SetAttachedImago(ImagoView2);

        // The preview group sits at left 266 with width 166 and height 216, and it holds the
        // preview view and its processing component.
        group(GroupBox1, "GroupBox1", "Preview", TRect(266, 6, 166, 216));
        ImagoView1 = new TImagoView(this);
        ImagoView1->SetName("ImagoView1");
        ImagoView1->SetParent(GroupBox1);
        ImagoView1->SetBounds(8, 18, 150, 164);
        ImagoView1->SetAutoFit(true);
        ImagoProc1 = new TImagoProc(this);
        ImagoProc1->SetName("ImagoProc1");
        // ImagoProc1 blends into the preview view only; the main image is changed only by
        // btnokClick.
        ImagoProc1->SetAttachedImago(ImagoView1);
        chkShowPreview = new TCheckBox(this);
        chkShowPreview->SetName("chkShowPreview");
        chkShowPreview->SetParent(GroupBox1);
        chkShowPreview->SetBounds(8, 188, 150, 20);
        chkShowPreview->SetCaption("Show Preview");
        chkShowPreview->SetChecked(true);
        chkShowPreview->OnClick = [this](TObject* Sender) { chkShowPreviewClick(Sender); };

        // The caption starts as LevelCaption(50), " Merge 50%", to match the track bar's starting
        // position of 50.
        group(GroupBox2, "GroupBox2", LevelCaption(50).c_str(), TRect(8, 104, 250, 70));
        TrackBar1 = new TTrackBar(this);
        TrackBar1->SetName("TrackBar1");
        TrackBar1->SetParent(GroupBox2);
        TrackBar1->SetBounds(10, 24, 230, 34);
        TrackBar1->SetMin(0);
        TrackBar1->SetMax(100);
        TrackBar1->SetFrequency(5);
        TrackBar1->SetPosition(50);
        TrackBar1->OnChange = [this](TObject* Sender) { TrackBar1Change(Sender); };

        // The timer stays off until the track bar moves. Its tick calls chkShowPreviewClick, which
        // switches the timer off first, so it fires once per pause.
        Timer1 = new TTimer(this);
        Timer1->SetName("Timer1");
        Timer1->SetEnabled(false);
        Timer1->SetInterval(PreviewDelay);
        Timer1->OnTimer = [this](TObject* Sender) { chkShowPreviewClick(Sender); };

        btnok = AddDialogButton(this, this, "btnok", "OK", mrOk, TRect(254, 242, 340, 270));
        // OK is enabled only by a successful LoadSource.
        btnok->SetEnabled(false);
        btnok->OnClick = [this](TObject* Sender) { btnokClick(Sender); };
        BitBtn2 = AddDialogButton(this, this, "BitBtn2", "Cancel", mrCancel, TRect(346, 242, 432, 270));
    });
}

// The caption shows 100 minus the position, so position 30 gives " Merge 70%".
std::string TdlgMerge::LevelCaption(Integer Level) { return " Merge " + IntToStr(100 - Level) + "%"; }

// Switching the timer off and on again restarts its 250 ms interval, so the preview follows only
// the track bar's last move.
void TdlgMerge::TrackBar1Change(TObject* Sender) {
    Timer1->SetEnabled(false);
    GroupBox2->SetCaption(LevelCaption(TrackBar1->GetPosition()));
    Timer1->SetEnabled(true);
}

void TdlgMerge::BitBtn1Click(TObject* Sender) {
    // When the open dialog is cancelled, nothing changes.
    if (OpenImagoDialog1->Execute()) LoadSource(OpenImagoDialog1->GetFileName());
}

// The name is shown first and cleared again on failure. An empty name, no loader installed and a
// failed load are all handled the same way: OK is disabled and the preview is cleared.
bool TdlgMerge::LoadSource(const std::string& FileName) {
    Edit1->SetText(FileName);
    const auto& load = ImageDialogsWindow().LoadImage;
    if (FileName.empty() || !load || !load(ImagoIO1, FileName)) {
        btnok->SetEnabled(false);
        ImagoView1->ClearImage();
        Edit1->SetText("");
        return false;
    }
    btnok->SetEnabled(true);
    // Timer1 is passed as the sender, so an unchecked preview box does not lead to a background
    // fill here.
    chkShowPreviewClick(Timer1);
    return true;
}

void TdlgMerge::chkShowPreviewClick(TObject* Sender) {
    // Switching the timer off first stops a pending tick from repeating this work.
    Timer1->SetEnabled(false);
    if (chkShowPreview->GetChecked()) {
        // An empty path box means no source has loaded, because LoadSource clears it on failure.
        if (Edit1->GetText().empty()) return;
        const auto& view = ImageDialogsWindow().MainView;
        // The preview is reloaded from the main image each time, so a new level is not blended on
        // top of the previous one.
        if (TImagoView* main = view ? view() : nullptr) ImagoView1->Assign(main->GetBitmap());
        // The track bar position is the blend level.
        ImagoProc1->MergeBitmap(ImagoView2->GetBitmap(), TrackBar1->GetPosition());
        ImagoView1->ZoomToFit();
    } else if (Sender == chkShowPreview && ImagoView1->GetWidth() > 2) {
        ImagoView1->FillWithBackground();
    }
}

void TdlgMerge::btnokClick(TObject* Sender) {
    const TImageDialogsWindow& w = ImageDialogsWindow();
    // Without a processing component, nothing is blended, marked changed or reset.
    TImagoProc* proc = w.MainProc ? w.MainProc() : nullptr;
    if (!proc) return;
    // The file is marked changed before the blend.
    if (w.SetFileChanged) w.SetFileChanged(true);
    {
        // The hourglass lasts only for the blend and is restored before the progress is hidden.
        TScreenCursor cursor(crHourGlass);
        proc->MergeBitmap(ImagoView2->GetBitmap(), TrackBar1->GetPosition());
    }
    // Hides the status bar progress once the blend is done.
    if (w.ShowStatusBarProgress) w.ShowStatusBarProgress(false, 0);
}

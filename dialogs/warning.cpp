/*
 * Reads numbered warning texts from an INI file and builds the form that shows one of them.
 * ReadWarningText returns an empty pair on any failure, so callers need no error path. Fill puts a
 * text into a form that the constructor builds once. Dialogs find their hint by class name in
 * DialogShowHints, and AskDialogShowHint hands that number to the caller's deferred display.
 */
#include "dialogs/warning.h"

#include "dialogs/form_art.h"
#include "framework/ini_file.h"
#include "framework/std_controls.h"
#include "framework/sysutils.h"

TWarningText ReadWarningText(const std::string& FileName, int Number) {
    TWarningText warning;
    // The range test comes before the file is opened, so an out-of-range number costs no file
    // access.
    if (Number < 0 || Number >= WarningNumberCount) return warning;
    try {
        TIniFile ini(FileName);
        const std::string key = "Warning_" + IntToStr(Number);
        warning.Title = ini.ReadString("Warnings", key + "_Title", "");
        // Every "^" becomes a newline, so "Line one^Line two" shows on two lines in the
        // word-wrapped label.
        warning.Text = StringReplace(ini.ReadString("Warnings", key, ""), "^", "\n", {rfReplaceAll});
    } catch (...) {
        // Any exception while opening or reading drops what was read, so a half-read warning never
        // comes back.
        return {};
    }
    return warning;
}

const std::vector<TDialogShowHint>& DialogShowHints() {
    // Matched by exact class name, so a dialog of another class gets no hint.
    static const std::vector<TDialogShowHint> hints = {
        {"TdlgOptions", 29},
        {"TdlgAttributes", 20},
        {"TdlgTwain", 28},
    };
    return hints;
}

void AskDialogShowHint(const TCustomForm* Dialog, const std::function<void(int Number)>& ShowLater) {
    if (!ShowLater) return;
    const std::string dialogClass = Dialog->ClassName();
    for (const TDialogShowHint& hint : DialogShowHints())
        if (hint.DialogClass == dialogClass) ShowLater(hint.Number);
}

TdlgWarning::TdlgWarning(TComponent* AOwner) : TForm(AOwner) {
    BuildComponents(this, [this] {
        SetName("dlgWarning");
        SetCaption("Information");
        SetBorderStyle(bsDialog);
        SetBorderIcons({biSystemMenu});
        SetFormStyle(fsStayOnTop);
        SetPosition(poScreenCenter);
        SetClientWidth(420);
        SetClientHeight(206);

        pnlFrame = new TPanel(this);
        pnlFrame->SetName("pnlFrame");
        pnlFrame->SetCaption("");
        pnlFrame->SetParent(this);
        pnlFrame->SetBevelOuter(bvLowered);
        pnlFrame->SetBounds(8, 8, 404, 150);

        imgPicture = new TImage(this);
        imgPicture->SetName("imgPicture");
        imgPicture->SetParent(pnlFrame);
        imgPicture->SetBounds(12, 12, 32, 32);
        DrawInformationPicture(imgPicture->GetPicture()->GetBitmap());

        lblTitle = new TLabel(this);
        lblTitle->SetName("lblTitle");
        lblTitle->SetParent(pnlFrame);
        lblTitle->SetBounds(56, 12, 336, 18);
        lblTitle->GetFont()->SetHeight(-13);
        lblTitle->GetFont()->SetStyle({fsBold});
        lblTitle->SetCaption("Information");

        lblwarning = new TLabel(this);
        lblwarning->SetName("lblwarning");
        lblwarning->SetParent(pnlFrame);
        lblwarning->SetAutoSize(false);
        lblwarning->SetWordWrap(true);
        lblwarning->SetBounds(56, 38, 336, 104);
        lblwarning->SetCaption("");

        chkdontremind = new TCheckBox(this);
        chkdontremind->SetName("chkdontremind");
        chkdontremind->SetParent(this);
        chkdontremind->SetCaption("Always remind me about this");
        chkdontremind->SetHint("Clear this checkbox if you do not want to be shown this reminder in future");
        chkdontremind->SetShowHint(true);
        // Starts checked; clearing it is how the user asks not to see this warning again, and the
        // caller reads it after the form closes.
        chkdontremind->SetChecked(true);
        chkdontremind->SetBounds(10, 172, 200, 17);

        btnHelp = new TBitBtn(this);
        btnHelp->SetName("btnHelp");
        btnHelp->SetParent(this);
        btnHelp->SetCaption("More Info..");
        // More Info.. closes the form with mrYes, which the caller can tell apart from Close's
        // mrOk.
        btnHelp->SetModalResult(mrYes);
        btnHelp->SetBounds(234, 166, 86, 28);

        btnok = new TBitBtn(this);
        btnok->SetName("btnok");
        btnok->SetParent(this);
        btnok->SetCaption("&Close");
        btnok->SetModalResult(mrOk);
        btnok->SetDefault(true);
        // Close is both default and cancel, so Enter and Esc both end the form with mrOk.
        btnok->SetCancel(true);
        btnok->SetBounds(326, 166, 86, 28);
    });
}

void TdlgWarning::Fill(const TWarningText& Warning, bool AllowSwitchOff, int HelpContext) {
    lblwarning->SetCaption(Warning.Text);
    chkdontremind->SetVisible(AllowSwitchOff);
    btnHelp->SetVisible(HelpContext > 0);
    // An empty title leaves the caption and the title label as they are, which is "Information" on
    // a new form.
    if (!Warning.Title.empty()) {
        SetCaption("Information: " + Warning.Title);
        lblTitle->SetCaption(Warning.Title);
    }
}

// Text editing in the main window: the text toolbar's style, bullet, alignment, font, size and
// colour controls on the text view, the conversion of a plain file to rich text, the state the
// toolbar shows for the caret, the caret position in the file label, the new text document, and
// saving text (the save offer, "Save" of a text and the text branch of "Save as").

#include <algorithm>

#include "app/main_window.h"
#include "app/file_error_rules.h"
#include "app/text_rules.h"
#include "catalogue/lm_types.h"
#include "components/dock.h"
#include "components/toolbar.h"
#include "components/toolbar_button.h"
#include "dialogs/open_directory.h"
#include "framework/actions.h"
#include "framework/clipboard.h"
#include "framework/comctrls.h"
#include "framework/dialogs.h"
#include "framework/exceptions.h"
#include "framework/file_utils.h"
#include "framework/list_controls.h"
#include "framework/menus.h"
#include "framework/rich_edit.h"
#include "framework/std_controls.h"
#include "framework/sysutils.h"

namespace {

// Sets a flag for the life of the scope and puts back what it was.
struct TFlagScope {
    bool& Flag;
    bool Old;
    explicit TFlagScope(bool& F) : Flag(F), Old(F) { Flag = true; }
    ~TFlagScope() { Flag = Old; }
};

}  // namespace

// ---- Building ----------------------------------------------------------------------------------

void TfrmMain::BuildTextTools() {
    FontName = new TComboBox(this);
    FontName->SetName("FontName");
    FontName->SetStyle(csOwnerDrawFixed);
    FontName->SetSorted(true);
    FontName->SetWidth(GetScreenSize(145));
    FontName->SetHint("Font");
    FontName->OnDrawItem = [this](TWinControl* C, Integer I, TRect R, TOwnerDrawState S) { FontNameDrawItem(C, I, R, S); };
    FontName->OnChange = [this](TObject* S) { FontNameChange(S); };
    FontName->SetParent(this);

    spnFontSize = new TSpinEdit(this);
    spnFontSize->SetName("spnFontSize");
    spnFontSize->SetMinValue(1);
    spnFontSize->SetMaxValue(576);
    spnFontSize->SetWidth(45);
    spnFontSize->SetValue(10);
    spnFontSize->SetHint("Font Size");
    spnFontSize->OnChange = [this](TObject* S) { spnFontSizeChange(S); };
    spnFontSize->SetParent(this);

    cmbbgcolour = new TComboBox(this);
    cmbbgcolour->SetName("cmbbgcolour");
    cmbbgcolour->SetStyle(csDropDownList);
    cmbbgcolour->SetWidth(40);
    cmbbgcolour->SetColor(clBlack);
    cmbbgcolour->SetHint("Font Colour");
    cmbbgcolour->OnClick = [this](TObject* S) { cmbbgcolourClick(S); };
    cmbbgcolour->OnDropDown = [this](TObject* S) { cmbbgcolourClick(S); };
    cmbbgcolour->SetParent(this);

    dlgcolour = new TColorDialog(this);
    dlgcolour->SetName("dlgcolour");
    dlgSaveText = new TSaveDialog(this);
    dlgSaveText->SetName("dlgSaveText");
    dlgSaveText->SetTitle("Please select a filename to save this file to");
    dlgSaveText->SetFilter("Plain Text File (*.txt)|*.txt|Rich Text File (*.rtf)|*.rtf");

    RTFPanel->OnChange = [this](TObject* S) { RTFPanelChange(S); };
    RTFPanel->OnSelectionChange = [this](TObject* S) { RTFPanelSelectionChange(S); };
    RTFPanel->OnKeyDown = [this](TObject* S, Word& K, TShiftState Sh) { RTFKeyDown(S, K, Sh); };
}

void TfrmMain::BindTextTools() {
    auto button = [this](const char* Name, Integer Group, bool AllUp, void (TfrmMain::*Handler)(TObject*)) {
        auto* b = dynamic_cast<TToolbarButtonX*>(FindComponent(Name));
        if (!b) return b;
        b->SetGroupIndex(Group);
        b->SetAllowAllUp(AllUp);
        b->OnClick = [this, Handler](TObject* S) { (this->*Handler)(S); };
        return b;
    };
    BoldButton = button("BoldButton", 7, true, &TfrmMain::BoldButtonClick);
    ItalicButton = button("ItalicButton", 9, true, &TfrmMain::ItalicButtonClick);
    UnderlineButton = button("UnderlineButton", 8, true, &TfrmMain::UnderlineButtonClick);
    BulletsButton = button("BulletsButton", 22, true, &TfrmMain::BulletsButtonClick);
    LeftAlign = button("LeftAlign", 11, false, &TfrmMain::AlignButtonClick);
    RightAlign = button("RightAlign", 11, false, &TfrmMain::AlignButtonClick);
    CenterAlign = button("CenterAlign", 11, false, &TfrmMain::AlignButtonClick);
    if (LeftAlign) {
        LeftAlign->SetTag(0);
        LeftAlign->SetDown(true);
    }
    if (RightAlign) RightAlign->SetTag(1);
    if (CenterAlign) CenterAlign->SetTag(2);
    if (tbrText) {
        tbrText->OnDockChanged = [this](TObject* S) { tbrTextDockChanged(S); };
        tbrTextDockChanged(tbrText);
    }
    OnShortCut = [this](TMessage& Message, bool& Handled) {
        NoteKeyDown(Message);
        if (!Handled && (TextViewShortCut(Message) || ToolWindowEscape(Message))) Handled = true;
    };
}

// ---- Formatting --------------------------------------------------------------------------------

bool TfrmMain::CheckIsRichFormat() {
    if (State.FileLoading) return true;
    if (IsRichTextFile(CurrentFile.Name)) return true;
    if (MessageDlg("The file, " + CurrentFile.Name +
                       ", is a plain text file.  If you want to change the formating of this file, you will need "
                       "to convert it to Rich Text Format.\n\nWould you like to do this now?",
                   mtConfirmation, {mbYes, mbNo}, 0) != mrYes)
        return false;
    // Only the record changes: the file on disk is untouched until it is saved.
    const TFileRecord old = CurrentFile;
    FileRecordFromPath(CurrentFile, RichTextName(old.FullName));
    CurrentFile.KeyID = old.KeyID;
    CurrentFile.FileType = old.FileType;
    CurrentFile.FileHasChanged = old.FileHasChanged;
    CurrentFile.NewlyCreatedFile = true;
    RTFPanel->SetPlainText(false);
    lblfile->SetCaption("  " + CurrentFile.FullName);
    UpdateCursorPos();
    return true;
}

void TfrmMain::StyleButtonClick(TToolbarButtonX* Button, TFontStyle Style) {
    if (SuppressChangeEvents || !Button || !CheckIsRichFormat()) return;
    TFontStyles s = RTFPanel->GetSelAttributes()->GetStyle();
    if (Button->GetDown()) s.Include(Style);
    else s.Exclude(Style);
    RTFPanel->GetSelAttributes()->SetStyle(s);
}

void TfrmMain::BoldButtonClick(TObject*) { StyleButtonClick(BoldButton, fsBold); }
void TfrmMain::ItalicButtonClick(TObject*) { StyleButtonClick(ItalicButton, fsItalic); }
void TfrmMain::UnderlineButtonClick(TObject*) { StyleButtonClick(UnderlineButton, fsUnderline); }

void TfrmMain::AlignButtonClick(TObject* Sender) {
    if (SuppressChangeEvents || !CheckIsRichFormat()) return;
    const auto* b = dynamic_cast<TComponent*>(Sender);
    const Integer tag = b ? b->GetTag() : 0;
    RTFPanel->GetParagraph()->SetAlignment(tag == 1 ? taRightJustify : tag == 2 ? taCenter : taLeftJustify);
}

void TfrmMain::BulletsButtonClick(TObject*) {
    if (SuppressChangeEvents || !BulletsButton || !CheckIsRichFormat()) return;
    RTFPanel->GetParagraph()->SetNumbering(BulletsButton->GetDown() ? nsBullet : nsNone);
}

void TfrmMain::FontNameChange(TObject*) {
    if (SuppressChangeEvents || FontName->GetItemIndex() < 0 || !CheckIsRichFormat()) return;
    RTFPanel->GetSelAttributes()->SetName(FontName->GetItems()->Get(FontName->GetItemIndex()));
}

void TfrmMain::spnFontSizeChange(TObject*) {
    if (SuppressChangeEvents || !CheckIsRichFormat()) return;
    RTFPanel->GetSelAttributes()->SetSize(spnFontSize->GetValue());
}

void TfrmMain::cmbbgcolourClick(TObject*) {
    if (SuppressChangeEvents) return;
    BeginDialogDisplay(false, false, false);
    dlgcolour->SetColor(cmbbgcolour->GetColor());
    const bool chosen = dlgcolour->Execute();
    EndDialogDisplay(false, false, false, false, false);
    if (!chosen) return;
    cmbbgcolour->SetColor(dlgcolour->GetColor());
    if (!CheckIsRichFormat()) return;
    RTFPanel->GetSelAttributes()->SetColor(dlgcolour->GetColor());
    Invalidate();
    if (!GetKeyPreview() && RTFPanel->CanFocus()) RTFPanel->SetFocus();
}

void TfrmMain::RTFKeyDown(TObject*, Word& Key, TShiftState Shift) {
    if (!Shift.Contains(ssCtrl) || Shift.Contains(ssAlt)) return;
    TToolbarButtonX* button = Key == 'I' ? ItalicButton : Key == 'U' ? UnderlineButton : Key == 'B' ? BoldButton : nullptr;
    if (!button) return;
    button->SetDown(!button->GetDown());
    if (button == BoldButton) BoldButtonClick(button);
    else if (button == ItalicButton) ItalicButtonClick(button);
    else UnderlineButtonClick(button);
    Key = 0;
}

bool TfrmMain::TextViewShortCut(TMessage& Message) {
    // Ctrl+B, I and U belong to the text view while it has the focus (not to the commands that
    // have them as shortcuts elsewhere).
    if (!RTFPanel || !RTFShowPanel->GetVisible() || !RTFPanel->Focused()) return false;
    const TShortCut sc = ShortCutFromMessage(Message);
    for (char c : {'B', 'I', 'U'})
        if (sc == TextToShortCut(std::string("Ctrl+") + c)) {
            Word key = Word(c);
            RTFKeyDown(RTFPanel, key, {ssCtrl});
            return true;
        }
    return false;
}

// ---- What the toolbar and the label show ---------------------------------------------------------

void TfrmMain::RTFPanelSelectionChange(TObject*) {
    if (!BoldButton) return;
    TFlagScope suppress(SuppressChangeEvents);
    TTextAttributes* a = RTFPanel->GetSelAttributes();
    const TFontStyles style = a->GetStyle();
    BoldButton->SetDown(style.Contains(fsBold));
    ItalicButton->SetDown(style.Contains(fsItalic));
    UnderlineButton->SetDown(style.Contains(fsUnderline));
    BulletsButton->SetDown(RTFPanel->GetParagraph()->GetNumbering() == nsBullet);
    spnFontSize->SetValue(a->GetSize());
    FontName->SetItemIndex(FontName->GetItems()->IndexOf(a->GetName()));
    cmbbgcolour->SetColor(a->GetColor() == clWindowText ? clBlack : a->GetColor());
    switch (RTFPanel->GetParagraph()->GetAlignment()) {
    case taRightJustify: RightAlign->SetDown(true); break;
    case taCenter: CenterAlign->SetDown(true); break;
    default: LeftAlign->SetDown(true); break;
    }
    UpdateCursorPos();
    Invalidate();
}

void TfrmMain::RTFPanelChange(TObject*) {
    if (State.FileLoading || SuppressChangeEvents) return;
    SetFileChanged(true);
}

void TfrmMain::UpdateCursorPos() {
    const TPoint caret = RTFPanel->GetCaretPos();
    lblfile->SetCaption(CursorPosCaption(lblfile->GetCaption(), caret.Y + 1, caret.X + 1));
}

void TfrmMain::GetFontNames() {
    TStrings* items = FontName->GetItems();
    items->BeginUpdate();
    items->Assign(Screen->GetFonts());
    items->EndUpdate();
}

void TfrmMain::FontNameDrawItem(TWinControl*, Integer Index, TRect Rect, TOwnerDrawState) {
    TCanvas* canvas = FontName->GetCanvas();
    canvas->FillRect(Rect);
    if (Index < 0 || Index >= FontName->GetItems()->GetCount()) return;
    const std::string name = FontName->GetItems()->Get(Index);
    canvas->GetFont()->SetName(name);
    Integer size = 20;
    canvas->GetFont()->SetSize(size);
    while (canvas->TextHeight(name) > Rect.Height() && size >= 7) canvas->GetFont()->SetSize(--size);
    canvas->TextOut(Rect.Left, Rect.Top, name);
}

void TfrmMain::tbrTextDockChanged(TObject*) {
    TDockX* dock = tbrText ? tbrText->GetDockedTo() : nullptr;
    const bool side = dock && (dock->GetPosition() == dpLeft || dock->GetPosition() == dpRight);
    FontName->SetWidth(FontNameBoxWidth(side, spnFontSize->GetWidth(), GetScreenSize(145)));
}

void TfrmMain::SetUpRTFPanel() {
    if (FontName->GetItems()->GetCount() == 0) GetFontNames();
    // The toolbar shows the loaded text's state at the caret (rather than putting the last
    // file's button states on the new text).
    RTFPanelSelectionChange(RTFPanel);
    RTFPanelChange(RTFPanel);
    tbrTextDockChanged(tbrText);
    RTFPanel->SetModified(false);
}

bool TfrmMain::ClipboardContainsTextFormat() {
    return RTFPanel ? RTFPanel->GetCanPaste() : Clipboard()->HasFormat(CF_TEXT);
}

// ---- New documents and saving --------------------------------------------------------------------

void TfrmMain::TextDocument1Click(TObject*) {
    if (!prompttosavecurrentfile()) return;
    TFlagScope loading(State.FileLoading);
    clearcurrentfile();
    ShowPanel(RTFShowPanel);
    FileRecordFromPath(CurrentFile, GetFolder(5) + "NewTextDocument.txt");
    CurrentFile.FileType = lmText;
    CurrentFile.KeyID = -1;
    // Named ".txt", it is written as plain text; formatting it first converts it to Rich Text
    // Format under an ".rtf" name, as for any plain text.
    RTFPanel->SetPlainText(!IsRichTextFile(CurrentFile.FullName));
    RTFPanel->SetPlainEncoding({});
    RTFPanel->Clear();
    FTextSource.clear();
    RTFPanel->ClearUndo();
    actTextUndo->SetEnabled(false);
    SetFileChanged(false);
    CurrentFile.NewlyCreatedFile = true;
    if (RTFPanel->CanFocus()) RTFPanel->SetFocus();
    RTFPanel->SetSelStart(0);
    lblfile->SetCaption(CurrentFile.FullName);
}

bool TfrmMain::SaveTextFile() { return SaveCurrentText("", true); }

bool TfrmMain::SaveCurrentText(const std::string& FileName, bool AskFirst) {
    std::string file = FileName.empty() ? CurrentFile.FullName : FileName;
    if (AskFirst) {
        switch (MessageDlg("The text file, " + file + ", has changed.  Do you want to save your changes?",
                           mtConfirmation, {mbYes, mbNo, mbCancel}, 0)) {
        case mrYes: break;
        case mrNo: return true;
        default: return false;
        }
    }
    // The file the text came from may hold what the text lacks (tables, pictures ...): it is not
    // written over without the user's word, and another name is offered first.
    const bool overSource = !FTextSource.empty() && file == FTextSource && FileExists(file);
    switch (AskBeforeSavingOver(file, TextUnkeptBySavingOver(file), "the text editor")) {
        case mrYes: return DisplayTextSaveDialog(true);
        case mrNo: break;
        default: return false;
    }
    std::string renamed;
    try {
        // A new document or a converted file saved under its own name may meet a file of that
        // name: the overwrite protocol decides.
        if (FileName.empty() && CurrentFile.NewlyCreatedFile && FileExists(file)) {
            std::string answer;
            dlgOpenDirectory->CheckConfirmOverwrite(CurrentFile.Name, file, true, answer);
            if (answer.empty() || answer == "1") return false;
            if (answer != file) renamed = file = answer;
        }
        // The new file is complete beside the old one before it takes its name.
        RTFPanel->GetLines()->SaveToFile(file);
    } catch (const Exception&) {
        ShowSaveFileError(file, {mbOK});
        return false;
    }
    // The file now holds what the text does.
    if (overSource) FTextSource.clear();
    UpdateCurrentThumbnail(file);
    SetFileChanged(false);
    RTFPanel->SetModified(false);
    if (!renamed.empty()) UpdateCurrentFilename(renamed, true);
    else if (CurrentFile.NewlyCreatedFile && (FileName.empty() || FileName == CurrentFile.FullName))
        AddCurrentFileToFolderDB(true);
    else if (file == CurrentFile.FullName)
        RefreshCurrentFileRow();
    Performbeep(false);
    return true;
}

std::vector<std::string> TfrmMain::TextUnkeptBySavingOver(const std::string& File) {
    if (FTextSource.empty() || File != FTextSource || !FileExists(File)) return {};
    return RTFPanel->GetDroppedContent();
}

bool TfrmMain::DisplayTextSaveDialog(bool AnotherName) {
    std::string offered = CurrentFile.FullName;
    if (AnotherName)
        for (Integer n = 2; FileExists(offered = NumberedFileName(CurrentFile.FullName, n)); ++n) {}
    dlgSaveText->SetFileName(offered);
    // The filter's entries: plain text first, rich text second.
    dlgSaveText->SetFilterIndex(IsRichTextFile(CurrentFile.FullName) ? 2 : 1);
    if (!dlgSaveText->Execute()) return false;
    // Over the file the text came from, where the text lacks some of its content, the save's own
    // question (naming what goes) is the one asked of it, not the overwrite question besides.
    const std::string chosen = dlgSaveText->GetFileName();
    std::string answer = chosen;
    if (TextUnkeptBySavingOver(chosen).empty())
        dlgOpenDirectory->CheckConfirmOverwrite(CurrentFile.FullName, chosen, true, answer);
    if (answer.empty() || answer == "1") return false;
    // The format follows the name the text had, not the one chosen.
    RTFPanel->SetPlainText(!IsRichTextFile(CurrentFile.FullName));
    const bool wasNew = CurrentFile.NewlyCreatedFile;
    CurrentFile.NewlyCreatedFile = false;
    if (!SaveCurrentText(answer, false)) {
        CurrentFile.NewlyCreatedFile = wasNew;
        return false;
    }
    try {
        UpdateCurrentFilename(answer, true);
    } catch (...) {
        return false;
    }
    return true;
}

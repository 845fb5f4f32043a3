/*
 * Picture cell editor: a plain window that paints the cell's picture value, together with a popup
 * toolbar of picture commands. LoadContainerSettings copies the toolbar's settings from
 * GetPopupToolBar. The bar shows when the editor gains focus and hides when focus goes anywhere
 * but the bar, or when the editor is hidden. Toolbar clicks arrive in ToolButtonClick, which works
 * through FPicture as a scratch picture and re-lays out the bar afterwards, even when a command
 * throws. FToolBarPos remembers where the bar was last put, so a move by the user can be detected
 * and stored.
 */
#include "treelist/inplace_graphic_edit.h"

#include "framework/clipboard.h"
#include "framework/dialogs.h"
#include "framework/forms.h"
#include "treelist/picture_value.h"

TgxInplaceGraphicEdit::TgxInplaceGraphicEdit(TComponent* AOwner)
    : TgxInplaceEdit(AOwner), FPicture(new TPicture()), FToolBar(new TgxPopupToolBar(this)) {
    TControlStyle style = GetControlStyle();
    style.Include(csClickEvents);
    style.Include(csSetCaption);
    style.Include(csDoubleClicks);
    // This puts back the csFixedHeight that the base constructor removed.
    style.Include(csFixedHeight);
    SetControlStyle(style);
    SetParentColor(false);
    SetPlainWindow(true);
    FToolBar->OnToolButtonClick = [this](TObject* Sender, TgxPopupToolBarButton Button) {
        ToolButtonClick(Sender, Button);
    };
}

TgxInplaceGraphicEdit::~TgxInplaceGraphicEdit() { FPicture->Free(); }

void TgxInplaceGraphicEdit::DoFocusGained() {
    TgxInplaceEdit::DoFocusGained();
    ShowPopupToolBar();
}

void TgxInplaceGraphicEdit::DoFocusLost(HWND NewFocus) {
    // A focus move into the toolbar keeps it open, and the base still runs so the container is
    // told.
    if (NewFocus != FToolBar) FToolBar->HideToolBar();
    TgxInplaceEdit::DoFocusLost(NewFocus);
}

bool TgxInplaceGraphicEdit::IsFocused() {
    // The editor counts as focused while its toolbar has focus; HandleAllocated is checked first.
    return TgxInplaceEdit::IsFocused() || (FToolBar->HandleAllocated() && FToolBar->Focused());
}

void TgxInplaceGraphicEdit::HideEditWindow() {
    FToolBar->HideToolBar();
    TgxInplaceEdit::HideEditWindow();
}

void TgxInplaceGraphicEdit::LoadContainerSettings() {
    TgxInplaceEdit::LoadContainerSettings();
    FToolBar->GetFont()->Assign(GetFont());
    // Without toolbar settings the bar keeps its previous buttons and flags, and only the
    // closed-by-user flag is reset.
    if (TgxPopupToolBarWindow* settings = GetPopupToolBar()) {
        FToolBar->SetButtons(settings->GetButtons());
        FToolBar->SetAlignment(settings->GetAlignment());
        FToolBar->SetShowCaptions(settings->GetShowCaptions());
        FToolBar->SetCustomButtonCaption(settings->GetCustomButtonCaption());
        FToolBar->SetCustomButtonGlyph(settings->GetCustomButtonGlyph());
        FToolBar->SetEnabledFlag(settings->GetVisible());
        FToolBar->SetPictureEmptyFlag(IsPictureEmpty());
        FToolBar->SetReadOnlyFlag(GetReadOnly());
    }
    FToolBar->SetClosedByUser(false);
}

void TgxInplaceGraphicEdit::ShowPopupToolBar() {
    TgxPopupToolBar* bar = FToolBar;
    // The user moved the bar since it was placed: its place is kept.
    const TPoint at{bar->GetLeft(), bar->GetTop()};
    // A bar whose place differs from the one last set here was moved by the user, and that place
    // is stored.
    if (FToolBarPos != NoToolBarPos && at != FToolBarPos) SetPopupToolBarPos(at.X, at.Y);
    bar->LayoutButtons();
    TPoint stored = NoToolBarPos;
    GetPopupToolBarPos(stored);
    TPoint p = stored;
    // The stored position is used when there is one. Otherwise the bar is placed by its alignment
    // against the editor's screen rectangle, within the work area.
    if (!GetPopupToolBarPosStored() || stored == NoToolBarPos) {
        TPoint origin{GetLeft(), GetTop()};
        // Left and Top are in the parent's client coordinates, hence the conversion to screen
        // coordinates.
        if (TWinControl* parent = GetParent()) origin = parent->ClientToScreen(origin);
        const TRect editor{origin.X, origin.Y, origin.X + GetWidth(), origin.Y + GetHeight()};
        p = PlacePopupToolBar(bar->GetAlignment(), editor, TPoint{bar->GetWidth(), bar->GetHeight()},
                              Screen->GetWorkAreaRect());
    }
    bar->SetBounds(p.X, p.Y, bar->GetWidth(), bar->GetHeight());
    FToolBarPos = p;
    // The bar shows only when enabled and not closed by the user since LoadContainerSettings.
    if (bar->GetEnabledFlag() && !bar->GetClosedByUser()) bar->ShowToolBar();
}

void TgxInplaceGraphicEdit::ToolButtonClick(TObject*, TgxPopupToolBarButton Button) {
    // This reloads the cell's current value into FPicture, so copy and save act on it and not on
    // the last painted picture.
    auto loadValue = [this] {
        Variant value;
        GetEditValue(value);
        LoadPictureFromVariant(FPicture, GetGraphicClass(), value);
    };
    auto copy = [&] {
        loadValue();
        if (FPicture->GetGraphic()) Clipboard()->Assign(FPicture);
    };
    // Only clear, paste and load check CanModify. A cut on a read-only cell therefore just copies.
    auto clear = [this] {
        if (CanModify()) ClearPicture();
    };
    try {
        switch (Button) {
        case ptbCopy: copy(); break;
        case ptbCut:
            copy();
            clear();
            break;
        case ptbDelete: clear(); break;
        case ptbPaste:
            if (ClipboardHasPicture() && CanModify()) {
                FPicture->Assign(Clipboard());
                AssignPicture(FPicture);
            }
            break;
        case ptbLoad: {
            if (!CanModify()) break;
            // The dialog is freed on both the normal and the exception path.
            auto* dialog = new TOpenPictureDialog(nullptr);
            try {
                if (dialog->Execute()) {
                    FPicture->LoadFromFile(dialog->GetFileName());
                    AssignPicture(FPicture);
                }
            } catch (...) {
                dialog->Free();
                throw;
            }
            dialog->Free();
            break;
        }
        case ptbSave: {
            loadValue();
            TGraphic* graphic = FPicture->GetGraphic();
            if (!graphic) break;
            auto* dialog = new TSavePictureDialog(nullptr);
            try {
                // The filter and default extension follow the graphic's class.
                dialog->SetFilter(GraphicFilter(graphic->ClassType()));
                dialog->SetDefaultExt(GraphicExtension(graphic->ClassType()));
                if (dialog->Execute()) FPicture->SaveToFile(dialog->GetFileName());
            } catch (...) {
                dialog->Free();
                throw;
            }
            dialog->Free();
            break;
        }
        case ptbCustom: DoCustomClick(); break;
        }
    } catch (...) {
        RelayOutToolBar();
        throw;
    }
    RelayOutToolBar();
}

void TgxInplaceGraphicEdit::RelayOutToolBar() {
    // The cell may have changed: the buttons follow it.
    if (GetPopupToolBar()) {
        FToolBar->SetPictureEmptyFlag(IsPictureEmpty());
        FToolBar->SetReadOnlyFlag(GetReadOnly());
    }
    FToolBar->LayoutButtons();
}

void TgxInplaceGraphicEdit::PaintWindow(TCanvas* DC) {
    Variant value;
    GetEditValue(value);
    // The picture is reloaded from the cell's value on every paint.
    try {
        LoadPictureFromVariant(FPicture, GetGraphicClass(), value);
    } catch (const Exception&) {
        // Bytes no graphic reads show as an empty cell.
        FPicture->Assign(nullptr);
    }
    DC->GetBrush()->SetColor(GetColor());
    DC->GetBrush()->SetStyle(bsSolid);
    DrawPictureInRect(DC, GetClientRect(), FPicture, GetStretch(), false, false, nullptr);
}

void TgxInplaceGraphicEdit::KeyDown(Word& Key, TShiftState Shift) {
    // Left and Right move to the neighbouring column before the common key handling, as the
    // picture has no text to move through.
    if (Key == VK_LEFT || Key == VK_RIGHT) FocusNeighbourColumn(Key == VK_LEFT);
    TgxInplaceEdit::KeyDown(Key, Shift);
}

void TgxInplaceGraphicEdit::WMGetDlgCode(TMessage& Message) {
    TgxInplaceEdit::WMGetDlgCode(Message);
    // Claiming the arrow keys lets Left and Right reach KeyDown instead of moving dialog focus.
    Message.Result |= DLGC_WANTARROWS | DLGC_WANTALLKEYS;
}

// A result of 1 marks the background as erased, so nothing is drawn before PaintWindow.
void TgxInplaceGraphicEdit::WMEraseBkgnd(TMessage& Message) { Message.Result = 1; }

/*
 * The in-place editor of a link cell: a text editor whose trimmed text Start hands to the
 * desktop's opener. Start is reached by the start key (Ctrl+Enter), by a left-button release
 * inside the window, and by an immediate click when single click is on.
 */
#include "framework/forms.h"
#include "framework/resources.h"
#include "framework/sysutils.h"
#include "platform/launch.h"
#include "treelist/inplace_value_edits.h"

TgxInplaceHyperLinkEdit::TgxInplaceHyperLinkEdit(TComponent* AOwner) : TgxInplaceTextEdit(AOwner) {
    // The hand cursor is loaded into the screen's cursor table only when that slot is still empty,
    // so later editors reuse it.
    if (!Screen->GetCursors(crGxHandPoint)) Screen->SetCursors(crGxHandPoint, LoadCursor(HInstance, "GX_HANDPOINT"));
}

TShortCut TgxInplaceHyperLinkEdit::GetStartKey() { return ShortCut(VK_RETURN, TShiftState{ssCtrl}); }

void TgxInplaceHyperLinkEdit::Start() {
    const std::string link = Trim(GetText());
    if (link.empty()) return;
    // The desktop's opener gets the link as one argument; it is never a command line. What it
    // answers is not waited for.
    StartDetached({"xdg-open", link}, "");
}

void TgxInplaceHyperLinkEdit::LoadContainerSettings() {
    TgxInplaceTextEdit::LoadContainerSettings();
    GetFont()->SetColor(GetEditFontColor());
    TFontStyles underline;
    underline.Include(fsUnderline);
    // The style set holds only underline, so any bold or italic from the container's font is
    // dropped.
    GetFont()->SetStyle(underline);
    SetColor(GetEditBackgroundColor());
}

void TgxInplaceHyperLinkEdit::DoImmediateClick() {
    if (!GetSingleClick()) return;
    Update();
    Start();
}

void TgxInplaceHyperLinkEdit::KeyDown(Word& Key, TShiftState Shift) {
    if (Key != 0 && ShortCut(Key, Shift) == GetStartKey()) {
        // The character that the start key's press would post is discarded, so it never reaches
        // the edit text; Key is zeroed so the base ignores the key.
        DiscardPendingMessage(this, WM_CHAR);
        Start();
        Key = 0;
        return;
    }
    TgxInplaceTextEdit::KeyDown(Key, Shift);
}

void TgxInplaceHyperLinkEdit::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
    TgxInplaceTextEdit::MouseUp(Button, Shift, X, Y);
    const TRect client = GetClientRect();
    if (Button == mbLeft && PtInRect(&client, TPoint{X, Y})) Start();
}

void TgxInplaceHyperLinkEdit::WMSetCursor(TMessage& Message) {
    SetCursorShape(crGxHandPoint);
    Message.Result = 1;
}

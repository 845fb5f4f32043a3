/*
 * The memo editor's scroll bars and word wrap are part of its window's creation style, so changing
 * either setting re-creates the window. LoadContainerSettings takes both from the column after the
 * text editor's settings.
 */
#include "treelist/inplace_memo_edit.h"

TgxInplaceMemoEdit::TgxInplaceMemoEdit(TComponent* AOwner) : TgxInplaceTextEdit(AOwner) { SetMultiLine(true); }

void TgxInplaceMemoEdit::SetScrollBars(TScrollStyle Value) {
    if (FScrollBars == Value) return;
    FScrollBars = Value;
    RecreateWnd();
}

void TgxInplaceMemoEdit::SetWordWrap(bool Value) {
    if (FWordWrap == Value) return;
    FWordWrap = Value;
    RecreateWnd();
}

void TgxInplaceMemoEdit::CreateParams(TCreateParams& Params) {
    TgxInplaceTextEdit::CreateParams(Params);
    // When wrapping, automatic horizontal scrolling is turned off so that lines break at the right
    // edge.
    if (FWordWrap) Params.Style &= ~ES_AUTOHSCROLL;
    if (FScrollBars == ssHorizontal || FScrollBars == ssBoth) Params.Style |= WS_HSCROLL;
    if (FScrollBars == ssVertical || FScrollBars == ssBoth) Params.Style |= WS_VSCROLL;
}

void TgxInplaceMemoEdit::AdjustEditArea() {
    const bool single = GetBorderStyle() == xbsSingle;
    // With a single border the text starts 1 in and 2 down, otherwise 2 in and 1 down; the right
    // edge is always 2 inside.
    const TRect area{single ? 1 : 2, single ? 2 : 1, GetClientWidth() - 2, GetClientHeight()};
    Perform(EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&area));
    Perform(EM_SCROLLCARET, 0, 0);
}

void TgxInplaceMemoEdit::LoadContainerSettings() {
    TgxInplaceTextEdit::LoadContainerSettings();
    SetScrollBars(GetScrollBars());
    SetWordWrap(GetWordWrap());
}

void TgxInplaceMemoEdit::KeyDown(Word& Key, TShiftState Shift) {
    switch (Key) {
    case VK_RETURN:
        if (Shift.Contains(ssCtrl) || GetReadOnly()) break;
        // The line break is inserted as a carriage-return character message, the same one that
        // typing Enter produces.
        if (CanModify()) Perform(WM_CHAR, 13, 0);
        Key = 0;
        return;
    case VK_PRIOR:
    case VK_NEXT:
    case VK_UP:
    case VK_DOWN:
        // If the container consumes the key (Key becomes 0), the caret does not move; the text
        // editor's KeyDown is skipped either way.
        if (TCustomgxContainer* c = GetContainer()) c->DoEditKeyDown(Key, Shift);
        if (Key != 0) EditKeyDown(Key, Shift);
        return;
    default: break;
    }
    TgxInplaceTextEdit::KeyDown(Key, Shift);
}

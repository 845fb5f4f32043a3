/*
 * TgxInplaceTextEdit is an in-place edit that loads its text, case and maximum length from the
 * container and keeps the loaded text for Esc. TgxInplaceMaskEdit adds an edit mask, FMask,
 * working on FChars. Typing, deleting, cutting, pasting and changes made in the window itself all
 * build a new shown string through FMask. Apply then writes it back with FApplying set, so that
 * AcceptUserEdit lets it pass. FEntryText holds the text to restore on Esc. ValidateEdit checks
 * the mask on cell-leaving keys, on exit and after a paste: it restores the text while the host is
 * closing, and otherwise refocuses and throws.
 */
#include "treelist/inplace_text_edit.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "framework/clipboard.h"
#include "framework/dialog_service.h"
#include "framework/exceptions.h"
#include "framework/sysutils.h"
#include "framework/window_backend.h"

// ---- TgxInplaceTextEdit ----------------------------------------------------------------------

TgxInplaceTextEdit::TgxInplaceTextEdit(TComponent* AOwner) : TgxInplaceEdit(AOwner) { SetParentColor(false); }

void TgxInplaceTextEdit::RestoreText() { SetText(FLoadedText); }

Integer TgxInplaceTextEdit::GetSelTextBuf(char* Buffer, Integer Size) {
    // At most Size-1 bytes are copied, plus a terminator, without splitting a UTF-8 sequence. For
    // "héllo" with Size 3, n starts at 2, inside "é", and drops back to 1, copying "h".
    if (!Buffer || Size <= 0) return 0;
    const std::string sel = GetSelText();
    size_t n = std::min(sel.size(), size_t(Size - 1));
    // Never half a character.
    while (n > 0 && n < sel.size() && (static_cast<unsigned char>(sel[n]) & 0xC0) == 0x80) --n;
    std::memcpy(Buffer, sel.data(), n);
    Buffer[n] = 0;
    return Integer(n);
}

void TgxInplaceTextEdit::AdjustEditArea() {
    const bool single = GetBorderStyle() == xbsSingle;
    // The text rectangle is inset 1 left and 2 top with a single border, 2 left and 1 top
    // otherwise, and always 2 from the right.
    const TRect area{single ? 1 : 2, single ? 2 : 1, GetWidth() - 2, GetHeight()};
    // The formatting rectangle is set without a redraw, then the caret is scrolled back into view.
    Perform(EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&area));
    Perform(EM_SCROLLCARET, 0, 0);
}

void TgxInplaceTextEdit::SetEditAreaBesideButton(Integer ButtonWidth) {
    // The width is set first, then the text area is narrowed by the button width.
    SetWidth(CalcWidthForButton(ButtonWidth));
    const bool single = GetBorderStyle() == xbsSingle;
    const TRect area{single ? 1 : 2, single ? 2 : 1, GetWidth() - 2 - ButtonWidth, GetHeight()};
    Perform(EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&area));
    Perform(EM_SCROLLCARET, 0, 0);
}

// A start past the end puts the caret after the last character with nothing selected.
void TgxInplaceTextEdit::MoveCaretToEnd() { Perform(EM_SETSEL, INT_MAX, -1); }

void TgxInplaceTextEdit::LoadContainerSettings() {
    TgxInplaceEdit::LoadContainerSettings();
    SetCharCase(GetContainerCharCase());
    SetText(GetContainerEditText());
    // The loaded text is read back from the window after SetText, so it is exactly what Esc
    // restores.
    FLoadedText = GetText();
    SetMaxLength(GetContainerMaxLength());
}

void TgxInplaceTextEdit::KeyDown(Word& Key, TShiftState Shift) {
    if (Key == VK_ESCAPE) RestoreText();
    TgxInplaceEdit::KeyDown(Key, Shift);
}

// ---- TgxInplaceMaskEdit ----------------------------------------------------------------------

namespace {

std::u32string ToChars(const std::string& S) { return Utf8ToCodePoints(S); }
std::string ToUtf8(const std::u32string& S) { return CodePointsToUtf8(S); }

}  // namespace

void TgxInplaceMaskEdit::GetSel(Integer& Start, Integer& End) {
    // Zeroed first in case the message does not write them.
    Start = 0;
    End = 0;
    Perform(EM_GETSEL, reinterpret_cast<WPARAM>(&Start), reinterpret_cast<LPARAM>(&End));
}

void TgxInplaceMaskEdit::SetCaret(Integer Pos) {
    const Integer length = Integer(FChars.size());
    // Without a mask, or past the mask's text, this is a plain caret; otherwise the one character
    // at Pos is selected.
    if (!FMask.HasMask() || Pos >= std::min(length, FMask.TextLength())) {
        SetSelStart(std::clamp(Pos, 0, length));
    } else {
        SetSelStart(std::max(0, Pos));
        SetSelLength(1);
    }
    // FCaretAnchor is the fixed end for Shift+Home and Shift+End.
    FCaretAnchor = Pos;
}

void TgxInplaceMaskEdit::PlaceCaretOnInput() {
    if (!FMask.HasMask()) return;
    Integer s = 0, e = 0;
    GetSel(s, e);
    SetCaret(FMask.NextInput(s));
}

void TgxInplaceMaskEdit::SetEditMask(const std::string& Value) {
    // Setting the same mask again does nothing.
    if (Value == FMask.GetMask()) return;
    Integer s = 0, e = 0;
    GetSel(s, e);
    // The value is taken out under the old mask and formatted under the new one, so the data
    // survives a mask change.
    const std::u32string value = FMask.Value(FChars);
    FMask.SetMask(Value);
    SetText(ToUtf8(FMask.Format(value)));
    SetNeedsValidation(FMask.HasMask());
    // With a mask the length is limited to the mask's text; without one, 0 is passed.
    SetMaxLength(FMask.HasMask() ? FMask.TextLength() : 0);
    if (Focused()) SetCaret(s);
}

void TgxInplaceMaskEdit::SetMaskedText(const std::string& Value) { SetText(ToUtf8(FMask.Format(ToChars(Value)))); }

std::string TgxInplaceMaskEdit::GetMaskedText() const {
    return ToUtf8(FMask.Value(FChars));
}

void TgxInplaceMaskEdit::LoadContainerSettings() {
    TgxInplaceTextEdit::LoadContainerSettings();
    // The text is cleared first, so SetEditMask formats an empty value and the container text is
    // formatted once, by the new mask.
    SetText("");
    std::string mask;
    GetMaskFromContainer(mask);
    SetEditMask(mask);
    SetMaskedText(GetContainerEditText());
    // Both the loaded text and the entry text are the formatted text.
    SetLoadedText(GetText());
    FEntryText = GetText();
    SetMaxLength(FMask.HasMask() ? FMask.TextLength() : GetContainerMaxLength());
    SetNeedsValidation(FMask.HasMask());
}

std::string TgxInplaceMaskEdit::GetEditValueText() {
    // Raw mode and no mask give the shown text as it is. A blank mask gives an empty string;
    // otherwise the value without literals is returned.
    if (FRawValue || !FMask.HasMask()) return GetText();
    if (FMask.IsBlank(FChars)) return {};
    return ToUtf8(FMask.Value(FChars));
}

void TgxInplaceMaskEdit::RestoreText() {
    if (!GetModified()) return;
    SetText(FEntryText);
    SetModified(false);
}

void TgxInplaceMaskEdit::ValidateEdit() {
    if (!FMask.HasMask() || !GetModified()) return;
    // FirstInvalid gives the first bad position, or a negative number when all positions are
    // valid.
    const Integer bad = FMask.FirstInvalid(FChars, FRawValue);
    if (bad < 0) return;
    if (GetClosing()) {
        // The host is closing the editor: the cell keeps its value.
        RestoreText();
        return;
    }
    // The exception stops the key or focus change that called this, after the caret is put on the
    // bad position.
    RefuseLeaving();
    SetCaret(bad);
    MessageBeep(0);
    throw EDBEditError("Invalid input value.  Use escape key to abandon changes");
}

void TgxInplaceMaskEdit::RefuseLeaving() {
    if (GetComponentState().Contains(csDesigning)) return;
    // FRefocused tells CMEnter to keep FEntryText when the focus comes back.
    FRefocused = true;
    // Taken back once the focus change that is running has ended.
    if (GetVisible() && !Focused()) PostMessage(this, WM_GX_REFOCUS, 0, 0);
}

void TgxInplaceMaskEdit::Apply(const std::u32string& Shown, Integer Caret) {
    {
        // The previous flag is restored, not just cleared, so nested calls leave it as they found
        // it.
        const bool old = FApplying;
        FApplying = true;
        try {
            // The whole text is replaced; FApplying makes AcceptUserEdit let this write through.
            EditText(0, Integer(FChars.size()), Shown, true);
        } catch (...) {
            FApplying = old;
            throw;
        }
        FApplying = old;
    }
    SetCaret(Caret);
}

bool TgxInplaceMaskEdit::AcceptUserEdit(Integer Start, Integer Length, const std::u32string& Insert) {
    // The editor's own writes pass.
    if (FApplying) return true;
    if (!CanModify()) return false;
    if (!FMask.HasMask()) return true;
    // A change from the window (input method, dropped text, undo) is written over the positions
    // like a paste.
    std::u32string shown = FChars;
    // The changed range is cleared and the inserted text pasted from Start, with the caret on the
    // next input after it. The call returns false, so the window's own change is not applied on
    // top.
    FMask.Clear(shown, Start, Length);
    const Integer end = FMask.Paste(shown, Start, Insert);
    Apply(shown, FMask.NextInput(end));
    return false;
}

void TgxInplaceMaskEdit::ClearChars(bool Backspace) {
    if (GetReadOnly()) return;
    Integer s = 0, e = 0;
    GetSel(s, e);
    // Backspace with at most one character selected clears the previous input position; if there
    // is none, nothing happens.
    if (Backspace && e - s <= 1) {
        const Integer p = FMask.PrevInput(s);
        if (p < 0) return;
        s = p;
        e = p + 1;
    }
    // An empty selection clears the character at the caret, or nothing when the caret is past the
    // mask's text.
    if (e == s) {
        if (s >= FMask.TextLength()) return;
        e = s + 1;
    }
    std::u32string shown = FChars;
    FMask.Clear(shown, s, e - s);
    // After one cleared character the caret stays; after a wider range it goes to the next input
    // from the start.
    Apply(shown, e - s == 1 ? s : FMask.NextInput(s));
}

void TgxInplaceMaskEdit::KeyDown(Word& Key, TShiftState Shift) {
    if (Key == VK_ESCAPE) RestoreText();
    // Leaving keys and Insert are validated first; a throw stops the base class's handling.
    if (FMask.HasMask() && (IsCellLeavingKey(Key) || Key == VK_INSERT)) ValidateEdit();
    TgxInplaceTextEdit::KeyDown(Key, Shift);
}

void TgxInplaceMaskEdit::EditKeyDown(Word& Key, TShiftState Shift) {
    TgxInplaceTextEdit::EditKeyDown(Key, Shift);
    // The key is left alone when the base class consumed it, there is no mask or Alt is held.
    if (Key == 0 || !FMask.HasMask() || Shift.Contains(ssAlt)) return;
    const bool ctrl = Shift.Contains(ssCtrl), shift = Shift.Contains(ssShift);
    Integer s = 0, e = 0;
    GetSel(s, e);
    switch (Key) {
    case VK_LEFT:
    case VK_RIGHT:
        if (ctrl || shift) return;  // the window moves or selects
        if (Key == VK_LEFT) {
            const Integer p = FMask.PrevInput(s);
            // Left with no earlier input position stays where it is.
            SetCaret(p < 0 ? s : p);
        } else {
            SetCaret(FMask.NextInput(s + 1));
        }
        Key = 0;
        return;
    case VK_UP:
    case VK_DOWN: Key = 0; return;
    case VK_HOME:
    case VK_END: {
        // Home goes to the first input and End to the mask's text length. With Shift, anchor 5 and
        // Home at 1 select 1..5; the anchor does not move.
        const Integer to = Key == VK_HOME ? FMask.NextInput(0) : FMask.TextLength();
        if (shift) {
            SetSelStart(std::min(FCaretAnchor, to));
            SetSelLength(std::abs(FCaretAnchor - to));
        } else {
            SetCaret(to);
        }
        Key = 0;
        return;
    }
    case VK_DELETE:
        if (ctrl || shift) return;
        [[fallthrough]];
    case VK_BACK:
        // The key is consumed even when the editor cannot be modified.
        if (CanModify()) ClearChars(Key == VK_BACK);
        Key = 0;
        return;
    default: return;
    }
}

void TgxInplaceMaskEdit::KeyPress(Char& Key) {
    TgxInplaceTextEdit::KeyPress(Key);
    if (Key == 0 || !FMask.HasMask()) return;
    if (Key == 3 || Key == 22 || Key == 24) return;  // copy, paste and cut go to the window
    // Other control characters, and every key when the editor cannot be modified, are swallowed.
    if (Key < 32 || !CanModify() || GetReadOnly()) {
        Key = 0;
        return;
    }
    Integer s = 0, e = 0;
    GetSel(s, e);
    std::u32string shown = FChars;
    // A selection wider than one character is cleared first, and typing starts at the next input
    // from its start.
    if (e - s > 1) {
        FMask.Clear(shown, s, e - s);
        s = FMask.NextInput(s);
    }
    // Type returns the new caret, or a negative number when it refuses the character; a refusal
    // still keeps any clearing and beeps.
    const Integer caret = FMask.Type(shown, s, char32_t(Key));
    if (caret < 0) {
        if (shown != FChars) Apply(shown, s);
        MessageBeep(0);
    } else {
        Apply(shown, caret);
    }
    Key = 0;
}

void TgxInplaceMaskEdit::WndProc(TMessage& Message) {
    switch (Message.Msg) {
    case WM_GX_REFOCUS:
        // The posted refocus from RefuseLeaving takes the focus back once the focus change has
        // ended.
        if (GetVisible() && CanFocus() && !Focused()) SetFocus();
        return;
    case WM_CUT:
    case WM_PASTE:
    case WM_CLEAR: {
        if (!FMask.HasMask()) break;
        if (!CanModify()) return;
        // Cut is copy plus ClearChars, which does nothing on a read-only editor.
        if (Message.Msg == WM_CUT) {
            Perform(WM_COPY, 0, 0);
            ClearChars(false);
            return;
        }
        if (GetReadOnly()) return;
        const std::string before = GetText();
        std::u32string shown = FChars;
        if (Message.Msg == WM_CLEAR) {
            // Clearing keeps the text from before it as the entry text and marks the text
            // modified, so Esc can bring the text back.
            FEntryText = before;
            FMask.Clear(shown, 0, Integer(shown.size()));
            Apply(shown, FMask.NextInput(0));
            SetModified(true);
            return;
        }
        Integer s = 0, e = 0;
        GetSel(s, e);
        FMask.Clear(shown, s, e - s);
        // The clipboard text is pasted over the selection and validated at once, which may throw.
        const Integer end = FMask.Paste(shown, s, ToChars(Clipboard()->GetAsText()));
        Apply(shown, FMask.NextInput(end));
        FEntryText = before;
        SetModified(true);
        ValidateEdit();
        return;
    }
    default: break;
    }
    TgxInplaceTextEdit::WndProc(Message);
    // After a click the caret snaps to an input position; a dragged selection only sets the
    // anchor.
    if (Message.Msg == WM_LBUTTONUP && FMask.HasMask() && lumora_detail::IsLiveControl(this)) {
        Integer s = 0, e = 0;
        GetSel(s, e);
        if (e - s <= 1) SetCaret(FMask.NextInput(s));
        else FCaretAnchor = s;
    }
}

void TgxInplaceMaskEdit::CMEnter(TMessage& Message) {
    // After a refused leave the entry text is kept, so Esc still restores the text from before the
    // editing.
    if (FMask.HasMask() && !FRefocused) FEntryText = GetText();
    TgxInplaceTextEdit::CMEnter(Message);
    FRefocused = false;
    PlaceCaretOnInput();
}

void TgxInplaceMaskEdit::CMExit(TMessage& Message) {
    if (FMask.HasMask()) {
        // Leaving with invalid input throws out of the exit handling.
        ValidateEdit();
        PlaceCaretOnInput();
    }
    TgxInplaceTextEdit::CMExit(Message);
}

void TgxInplaceMaskEdit::CMTextChanged(TMessage& Message) {
    TgxInplaceTextEdit::CMTextChanged(Message);
    // Each text change that reaches this handler replaces the entry text.
    FEntryText = GetText();
    if (FMask.HasMask() && Focused()) PlaceCaretOnInput();
}

void TgxInplaceMaskEdit::CMWantSpecialKey(TMessage& Message) {
    // Esc is claimed by the editor only while a masked text is modified, so KeyDown can restore
    // the text.
    if (Message.WParam == VK_ESCAPE && FMask.HasMask() && GetModified()) {
        Message.Result = 1;
        return;
    }
    TgxInplaceTextEdit::CMWantSpecialKey(Message);
}

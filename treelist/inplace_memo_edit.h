#pragma once
// TgxInplaceMemoEdit: the in-place editor of many-line cell text. Its window is the framework's
// many-line edit window, with scroll bars and word wrap as its settings say; Enter inserts a line
// break, the caret keys move inside the text, and line breaks are kept as CR LF. Setting its text
// never fails, however long the text.

#include "treelist/inplace_text_edit.h"

class TgxInplaceMemoEdit : public TgxInplaceTextEdit {
    LUMORA_CLASS(TgxInplaceMemoEdit, TgxInplaceTextEdit)
public:
    explicit TgxInplaceMemoEdit(TComponent* AOwner);

    // The window's scroll bars and wrapping; a different value re-creates the window.
    TScrollStyle GetShownScrollBars() const { return FScrollBars; }
    void SetScrollBars(TScrollStyle Value);
    bool GetWordWrapping() const { return FWordWrap; }
    void SetWordWrap(bool Value);

    // -- new virtual operations: the settings, answered by a column.
    virtual TScrollStyle GetScrollBars() { return ssNone; }
    virtual bool GetWordWrap() { return true; }

    // The formatting rectangle within the client area, and the caret kept in view.
    void AdjustEditArea() override;
    // The text editor's settings, then the scroll bars and wrapping.
    void LoadContainerSettings() override;

protected:
    void CreateParams(TCreateParams& Params) override;
    bool GetLinesWrap() const override { return FWordWrap; }
    TScrollStyle GetLineScrollBars() const override { return FScrollBars; }
    // Enter (without Ctrl, not read-only) inserts a line break when CanModify allows and never
    // reaches the host; Page Up, Page Down, Up and Down go to the container's key event and then
    // move the caret in the text; every other key, and Ctrl+Enter, as the text editor's.
    void KeyDown(Word& Key, TShiftState Shift) override;

private:
    TScrollStyle FScrollBars = ssNone;
    bool FWordWrap = true;
};

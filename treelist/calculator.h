#pragma once
// The calculator pad: 27 buttons drawn by the control, one pending operator applied strictly from
// left to right, one memory and an error state. The pad has no display of its own: the number it
// works on is a text it reads and writes (an editor's text in the drop-down pad).
//
// TgxCalcEngine: the pad's arithmetic without a window, over a text given by two functions.
// TgxCalcLayout: the pad's metrics and button rectangles for a client size.
// TCustomgxCalculator: the pad control (mouse, keys, painting).
// TgxPopupCalculator: the pad as the drop-down window of the calculator cell editor.

#include <array>
#include <functional>
#include <string>

#include "framework/graphics.h"
#include "treelist/inplace_edit.h"

// The buttons, numbered as the pad keeps them; 27 stands for no button.
enum : Integer {
    cbBack = 0,
    cbCE = 1,
    cbC = 2,
    cbMC = 3,
    cbMR = 4,
    cbMS = 5,
    cbMPlus = 6,
    cbDigit0 = 7,  // to 16 for "9"
    cbSign = 17,
    cbDecimal = 18,
    cbDivide = 19,
    cbMultiply = 20,
    cbSubtract = 21,
    cbAdd = 22,
    cbSqrt = 23,
    cbPercent = 24,
    cbReciprocal = 25,
    cbEquals = 26,
    cbNone = 27,
};
constexpr Integer CalcButtonCount = 27;

enum TgxButtonStyle { bsStandard, bsFlat, bsExtraFlat };

class TgxCalcEngine {
public:
    // 0 a result is shown (the next digit starts a new number), 1 a number is being entered, 2 error.
    enum { csResult = 0, csEntering = 1, csError = 2 };

    // The text the pad works on, and showing a new one.
    std::function<std::string()> ReadText;
    std::function<void(const std::string&)> WriteText;
    // The shown value changed; the error state was entered; "%" or "=" gave a result; the memory
    // changed; a refused digit or an error wants a beep.
    std::function<void()> OnDisplayChange, OnError, OnResult, OnMemoryChange, OnBeep;

    Extended Memory = 0;
    Integer PendingOperator = cbEquals;
    Extended Operand = 0;
    Byte Precision = 13;
    Integer Status = csResult;
    bool BeepOnError = true;
    // Shown in the error state.
    std::string ErrorText;

    TgxCalcEngine();
    // What button B does (the pad's OnButtonClick has had its turn).
    void Press(Integer B);
    // No pending operator, a result shown, an empty memory.
    void Reset();
    // 0 in the error state; otherwise the text as a number (an empty text is 0). A text that is
    // not a number raises EConvertError.
    Extended GetValue();
    // Shows X in the general format with max(2, Precision) significant digits; a value beyond
    // the range of numbers enters the error state.
    void SetValue(Extended X);
    // A pasted text: the currency string is dropped and the rest read as a number (0 when it is
    // none or beyond the range of numbers; a number is being entered then).
    void Paste(const std::string& Text);

private:
    std::string Text() const;
    void Show(const std::string& Text);
    void StartEntry();
    void EnterError();
    void MemoryChanged();
    Integer Digits() const { return Precision < 2 ? 2 : Precision; }
};

struct TgxCalcLayout {
    Integer ButtonWidth = 28;
    Integer ButtonHeight = 22;
    Integer LargeButtonWidth = 47;
    Integer HorzOffset = 4;
    Integer VertOffset = 4;
    Integer CalcWidth = 207;
    Integer CalcHeight = 137;
    Integer FontSize = 8;

    // The metrics for a client area of W x H: the button height that best fills it (never below
    // 22), and the rest scaled from it.
    static TgxCalcLayout ForClientSize(Integer W, Integer H);
    // The buttons' rectangles.
    std::array<TRect, CalcButtonCount> ButtonRects() const;
};

class TCustomgxCalculator : public TgxInplacePopupControl {
    LUMORA_CLASS(TCustomgxCalculator, TgxInplacePopupControl)
public:
    explicit TCustomgxCalculator(TComponent* AOwner);
    ~TCustomgxCalculator() override;

    // -- new virtual operations: the text the pad works on
    virtual void GetCalculatorText(std::string& Text) { Text.clear(); }
    virtual void SetCalculatorText(const std::string& /*Text*/) {}

    bool GetAutoFontSize() const { return FAutoFontSize; }
    void SetAutoFontSize(bool Value);
    bool GetBeepOnError() const { return FEngine.BeepOnError; }
    void SetBeepOnError(bool Value) { FEngine.BeepOnError = Value; }
    TgxButtonStyle GetButtonStyle() const { return FButtonStyle; }
    void SetButtonStyle(TgxButtonStyle Value);
    bool GetShowButtonFrame() const { return FShowButtonFrame; }
    void SetShowButtonFrame(bool Value);
    bool GetShowFocus() const { return FShowFocus; }
    void SetShowFocus(bool Value);
    Byte GetPrecision() const { return FEngine.Precision; }
    void SetPrecision(Byte Value) { FEngine.Precision = Value; }
    bool GetDropDownMode() const { return FDropDownMode; }
    void SetDropDownMode(bool Value) { FDropDownMode = Value; }
    const TgxCalcLayout& GetLayout() const { return FLayout; }
    const TgxCalcEngine& GetEngine() const { return FEngine; }
    Extended GetMemory() const { return FEngine.Memory; }
    Integer GetCalcStatus() const { return FEngine.Status; }
    TRect GetButtonRect(Integer Button) const { return FRects[size_t(Button)]; }
    bool IsButtonDown(Integer Button) const { return FDown[size_t(Button)]; }
    bool IsButtonGrayed(Integer Button) const { return FGrayed[size_t(Button)]; }
    // The caption shown on a button (button 18 shows the decimal separator).
    std::string GetButtonCaption(Integer Button) const;

    // Runs a button as a click would (OnButtonClick first).
    void ButtonClick(Integer Button);
    // Builds the buttons for the current metrics and resets the calculator.
    void BuildLayout();
    void CopyToClipboard();
    void PasteFromClipboard();
    Extended GetValue() { return FEngine.GetValue(); }
    void SetValue(Extended X) { FEngine.SetValue(X); }

    TNotifyEvent OnDisplayChange;
    std::function<void(TObject* Sender, Integer& Button)> OnButtonClick;
    TNotifyEvent OnError;
    TNotifyEvent OnResult;

protected:
    // Draws one button (the pad's paint calls it for the buttons in the paint region).
    virtual void DrawButton(TCanvas* Canvas, Integer Button);
    void Paint() override;
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void KeyDown(Word& Key, TShiftState Shift) override;
    void KeyPress(Char& Key) override;
    void KeyUp(Word& Key, TShiftState Shift) override;
    void WMEraseBkgnd(TMessage& Message) override;
    void WMGetDlgCode(TMessage& Message) override;
    void WMSize(TMessage& Message) override;
    void WMSetFocus(TMessage& Message) override;
    void WMKillFocus(TMessage& Message) override;
    void CMFontChanged(TMessage& Message) override;
    void CMEnabledChanged(TMessage& Message) override;
    void CMMouseLeave(TMessage& Message) override;

private:
    // The metrics that best fill the client area; the client area then takes the pad's size.
    void FitToClient();
    Integer ButtonAt(Integer X, Integer Y) const;
    void InvalidateButton(Integer Button);
    void SetDown(Integer Button, bool Value);
    // A key held on Button: it goes down and acts once (Back acts on every repeat).
    void KeyPressButton(Integer Button);
    void UpdateMemoryButtons();

    TgxCalcEngine FEngine;
    TgxCalcLayout FLayout;
    std::array<TRect, CalcButtonCount> FRects{};
    std::array<bool, CalcButtonCount> FDown{};
    std::array<bool, CalcButtonCount> FGrayed{};
    bool FAutoFontSize = true;
    TgxButtonStyle FButtonStyle = bsStandard;
    bool FShowButtonFrame = false;
    bool FShowFocus = true;
    bool FDropDownMode = false;
    Integer FHotButton = cbNone;
    Integer FMousePressed = cbNone;
    Integer FKeyPressed = cbNone;
    bool FTracking = false;
    bool FSizing = false;
    TBitmap* FButtonImage = nullptr;
};

class TgxInplaceCalcEdit;

class TgxPopupCalculator : public TCustomgxCalculator {
    LUMORA_CLASS(TgxPopupCalculator, TCustomgxCalculator)
public:
    explicit TgxPopupCalculator(TComponent* AOwner);

    TgxInplaceCalcEdit* GetEditor() const { return FEditor; }
    void SetEditor(TgxInplaceCalcEdit* Value) { FEditor = Value; }
    bool GetFlat() const { return FFlat; }
    void SetFlat(bool Value);
    bool GetQuickClose() const { return FQuickClose; }
    void SetQuickClose(bool Value) { FQuickClose = Value; }

    // The editor's text without mask literals ("0" without an editor), and setting it through
    // the mask when the editor may be changed.
    void GetCalculatorText(std::string& Text) override;
    void SetCalculatorText(const std::string& Text) override;

protected:
    void CreateParams(TCreateParams& Params) override;
    bool HasDialogFrame() override { return !FFlat; }
    bool HasSingleFrame() override { return FFlat; }
    void KeyDown(Word& Key, TShiftState Shift) override;
    void KeyPress(Char& Key) override;

private:
    // Esc, F4 and the Alt arrows give the editor back the text it was opened with.
    void ResetEntryText();

    TgxInplaceCalcEdit* FEditor = nullptr;
    bool FFlat = false;
    bool FQuickClose = false;
};

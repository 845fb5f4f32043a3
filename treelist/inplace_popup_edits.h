#pragma once
// The drop-down editors whose windows take the keyboard themselves:
//
// TgxInplaceDateEdit: a date text with the month calendar below it, an edit mask built from the
// short date format when asked, and the check of a typed date when the host takes the value.
// TgxInplaceCalcEdit: a number text with the calculator pad below it.
//
// Both leave the keyboard to their open windows (no forwarding) and close nothing themselves:
// the windows hide on Enter, Esc, F4 and when they lose the focus.

#include <string>

#include "framework/date_time.h"
#include "treelist/calculator.h"
#include "treelist/calendar.h"
#include "treelist/inplace_button_edit.h"

enum TDateOnError { deToday, deNull };

// The check of a typed date: the text, the date read from it (a handler may correct it), the
// message to raise and whether to raise it.
using TgxDateValidateInput =
    std::function<void(TObject* Sender, const std::string& Text, TDateTime& Date, std::string& Message, bool& Error)>;

// The edit mask of dates in a short date format: "!", then "99" for each run of d, M or y of at
// most two letters, "9999" for a longer run of y and "lll" for another longer run, every other
// character as it is, then ";1; " (d.M.yy gives !99.99.99;1; ).
std::string DateEditMask(const std::string& ShortDateFormat);
// The format dates are shown in: the short date format with every lone d and M doubled.
std::string DateDisplayFormat(const std::string& ShortDateFormat);

class TgxInplaceDateEdit : public TgxInplaceDropDownEdit {
    LUMORA_CLASS(TgxInplaceDateEdit, TgxInplaceDropDownEdit)
public:
    explicit TgxInplaceDateEdit(TComponent* AOwner);
    ~TgxInplaceDateEdit() override;

    TgxGridDatePopup* GetCalendar() const { return FCalendar; }

    // -- new virtual operations
    // The calendar picked a date (its OnDateSelected); descendants write it into the editor.
    virtual void PopupDateSelected(TObject* /*Sender*/) {}
    virtual void DoDateValidateInput(const std::string& /*Text*/, TDateTime& /*Date*/, std::string& /*Message*/,
                                     bool& /*Error*/) {}
    virtual TDateOnError GetDateOnError() { return deToday; }
    virtual bool GetDateValidation() { return false; }
    virtual bool GetShowTodayButton() { return true; }
    virtual bool GetShowClearButton() { return true; }
    virtual bool GetUseEditMask() { return false; }

    // The editor's text for a date: the blank mask (with a mask) or nothing for the null date;
    // otherwise the date in the display format, without a mask followed by " hh:nn:ss" when it
    // has a time of day.
    std::string DateText(TDateTime Value);

    // With UseEditMask the date mask replaces the container's.
    void GetMaskFromContainer(std::string& Mask) override;
    // A modified text is read as a date; an unreadable one becomes the DateOnError date, or with
    // DateValidation raises "Invalid Date" (or the handler's message) after a beep, keeping the
    // text and the focus. While the host closes the editor the text is restored instead.
    void ValidateEdit() override;
    void DropDown() override;

protected:
    void KeyDown(Word& Key, TShiftState Shift) override;

private:
    TgxGridDatePopup* FCalendar = nullptr;
};

class TgxInplaceCalcEdit : public TgxInplaceDropDownEdit {
    LUMORA_CLASS(TgxInplaceCalcEdit, TgxInplaceDropDownEdit)
public:
    explicit TgxInplaceCalcEdit(TComponent* AOwner);
    ~TgxInplaceCalcEdit() override;

    TgxPopupCalculator* GetCalculator() const { return FCalculator; }
    // The text (without mask literals) the editor was loaded with.
    const std::string& GetLoadedValue() const { return FLoadedValue; }
    // The text Esc brings back becomes the loaded one, and the text counts as modified.
    void ResetEntryText();

    // -- new virtual operations
    virtual TgxButtonStyle GetButtonStyle() { return bsStandard; }
    virtual bool GetShowButtonFrame() { return false; }
    virtual Byte GetPrecision() { return 13; }
    // Typing "=" on the pad closes it.
    virtual bool GetQuickClose() { return false; }

    void LoadContainerSettings() override;
    void DropDown() override;

protected:
    void KeyDown(Word& Key, TShiftState Shift) override;

private:
    TgxPopupCalculator* FCalculator = nullptr;
    std::string FLoadedValue;
};

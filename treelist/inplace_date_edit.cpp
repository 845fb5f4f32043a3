
/*
 * Converts between dates and text for a date editor with a calendar drop-down. DateEditMask and
 * DateDisplayFormat derive an edit mask and a display format from the locale's short date format.
 * DateText formats a value for either mode, turning a null date into the mask's blank text or
 * empty text. ValidateEdit parses modified text, checks its range and falls back as DateOnError
 * says. DoDateValidateInput may turn a failure into an error, which keeps the editor open and
 * throws. DropDown creates the calendar once and selects the edited date or today.
 */
#include "framework/dialog_service.h"
#include "framework/exceptions.h"
#include "framework/format_settings.h"
#include "framework/formatting.h"
#include "framework/resources.h"
#include "framework/sysutils.h"
#include "framework/variant.h"
#include "treelist/inplace_popup_edits.h"

namespace {

// January 1 of the year 1 and the day after December 31, 9999.
constexpr TDateTime MinEditDate = -693593, MaxEditDate = 2958466;

bool IsDatePart(char C) {
    // Day, month and year letters, in either case.
    const char low = AsciiLower(C);
    return low == 'd' || low == 'm' || low == 'y';
}

// The length of the run of the same date letter (either case) that starts at I.
size_t RunLength(const std::string& Format, size_t I) {
    const char low = AsciiLower(Format[I]);
    size_t j = I;
    while (j < Format.size() && AsciiLower(Format[j]) == low) ++j;
    return j - I;
}

}  // namespace

std::string DateEditMask(const std::string& ShortDateFormat) {
    std::string mask = "!";
    for (size_t i = 0; i < ShortDateFormat.size();) {
        if (!IsDatePart(ShortDateFormat[i])) {
            mask += ShortDateFormat[i++];
            continue;
        }
        // A run of one or two letters becomes two digit places, a longer year run four, and a
        // longer day or month run "lll". Example: "d/M/yyyy" gives "!99/99/9999;1; ".
        const size_t n = RunLength(ShortDateFormat, i);
        const bool year = AsciiLower(ShortDateFormat[i]) == 'y';
        mask += n <= 2 ? "99" : year ? "9999" : "lll";
        i += n;
    }
    return mask + ";1; ";
}

std::string DateDisplayFormat(const std::string& ShortDateFormat) {
    std::string format;
    for (size_t i = 0; i < ShortDateFormat.size();) {
        const char c = ShortDateFormat[i];
        const char low = AsciiLower(c);
        if (low != 'd' && low != 'm') {
            format += c;
            ++i;
            continue;
        }
        const size_t n = RunLength(ShortDateFormat, i);
        // A single d or m is doubled for a fixed width; other runs and characters are kept.
        // Example: "d/M/yyyy" gives "dd/MM/yyyy".
        format += n == 1 ? std::string(2, c) : ShortDateFormat.substr(i, n);
        i += n;
    }
    return format;
}

// ---- TgxInplaceDateEdit ----------------------------------------------------------------------

TgxInplaceDateEdit::TgxInplaceDateEdit(TComponent* AOwner) : TgxInplaceDropDownEdit(AOwner) {
    // The calendar takes the keyboard itself.
    SetKeyboardForwarding(false);
}

TgxInplaceDateEdit::~TgxInplaceDateEdit() {
    if (FCalendar) FCalendar->Free();
}

void TgxInplaceDateEdit::GetMaskFromContainer(std::string& Mask) {
    if (GetUseEditMask())
        Mask = DateEditMask(FormatSettings.ShortDateFormat);
    else
        TgxInplaceDropDownEdit::GetMaskFromContainer(Mask);
}

std::string TgxInplaceDateEdit::DateText(TDateTime Value) {
    const bool mask = GetUseEditMask();
    // In mask mode a null date shows the mask's blank text.
    if (Value == NullDate)
        return mask ? CodePointsToUtf8(TgxEditMask(DateEditMask(FormatSettings.ShortDateFormat)).Empty())
                    : std::string();
    std::string format = DateDisplayFormat(FormatSettings.ShortDateFormat);
    // The time is added only without a mask and only when the value has a time part.
    if (!mask && GetTimePart(Value) > 0) format += " hh:nn:ss";
    return FormatDateTime(format, Value);
}

void TgxInplaceDateEdit::ValidateEdit() {
    TgxInplaceDropDownEdit::ValidateEdit();
    // The fallback is null for deNull and today otherwise.
    const TDateTime fallback = GetDateOnError() == deNull ? NullDate : TruncDate(Date());
    TDateTime date = fallback;
    // Unmodified text is left as it is.
    if (!GetModified()) return;
    const std::string text = GetText();
    const bool mask = GetMask().HasMask();
    bool failed = false;
    // A blank mask, or empty text without a mask, means a null date; anything else is parsed.
    if (mask && GetMask().IsBlank(Utf8ToCodePoints(text))) {
        date = NullDate;
    } else if (mask || !text.empty()) {
        try {
            date = VarToDateTime(Variant(text));
            // A number read as a date must be a day of the years 1 to 9999.
            failed = !(date >= MinEditDate && date < MaxEditDate);
        } catch (const EVariantError&) {
            failed = true;
        }
        if (failed) date = fallback;
    } else {
        date = NullDate;
    }
    // The handler is asked on a parse failure, or always when date validation is on.
    if (failed || GetDateValidation()) {
        if (GetClosing()) {
            // The host is closing the editor: the cell keeps its value.
            RestoreText();
            return;
        }
        // Initially an error only when parsing failed with validation on; the handler may change
        // the date, the message and the error flag.
        bool error = failed && GetDateValidation();
        std::string message = LoadStr(38927);
        DoDateValidateInput(text, date, message, error);
        if (error) {
            // Leaving is refused before throwing, so the editor stays open.
            RefuseLeaving();
            MessageBeep(0);
            throw Exception(message);
        }
    }
    // The accepted date is written back in the editor's own format.
    SetText(DateText(date));
}

void TgxInplaceDateEdit::KeyDown(Word& Key, TShiftState Shift) {
    if (IsDropDownKey(Key, Shift)) {
        DropDown();
        Key = 0;
        return;
    }
    TgxInplaceDropDownEdit::KeyDown(Key, Shift);
}

void TgxInplaceDateEdit::DropDown() {
    if (GetDroppedDown() || GetReadOnly()) return;
    DoButtonClick();
    if (!FCalendar) FCalendar = new TgxGridDatePopup(nullptr);
    FCalendar->SetOwnerEdit(this);
    SetDropDownWindow(FCalendar);
    FCalendar->SetFlat(IsFlat());
    FCalendar->GetFont()->Assign(GetFont());
    FCalendar->SetShowTodayButton(GetShowTodayButton());
    FCalendar->SetShowClearButton(GetShowClearButton());
    // The handler is cleared while the initial date is set, so that selection is not reported, and
    // is attached again afterwards.
    FCalendar->OnDateSelected = nullptr;
    try {
        // Text that does not convert opens the calendar at today.
        const TDateTime d = TruncDate(DateTextToDateTime(GetMaskedText()));
        FCalendar->SetFirstDate(d);
        FCalendar->SelectDate(d);
    } catch (const Exception&) {
        const TDateTime today = TruncDate(Date());
        FCalendar->SetFirstDate(today);
        FCalendar->SelectDate(today);
    }
    FCalendar->OnDateSelected = [this](TObject* Sender) { PopupDateSelected(Sender); };
    // The size is updated before placing, which depends on it.
    FCalendar->UpdateSize();
    PlaceDropDownWindow(FCalendar);
    SetDroppedDown(true);
    FCalendar->ShowPopup();
}

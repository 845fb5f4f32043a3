// The date and number editors on arbitrary input: three lines, a short date format, a date
// editor's text and a text pasted into the calculator pad. The format gives the date mask and the
// display format; the text is checked as the host checks it on leaving (with and without the
// mask, validation on and off) and read as the calendar reads it when it opens; the pad reads
// the pasted text. Nothing may raise but the refusal of an unreadable date under validation and
// the mask's refusal of an unfilled required position.

#include <cstdint>
#include <string>

#include "framework/exceptions.h"
#include "framework/format_settings.h"
#include "framework/formatting.h"
#include "framework/sysutils.h"
#include "framework/testing/ui_test.h"
#include "fuzz/fuzz_check.h"
#include "treelist/inplace_popup_edits.h"

namespace {

class TFuzzDateEdit : public TgxInplaceDateEdit {
    LUMORA_CLASS(TFuzzDateEdit, TgxInplaceDateEdit)
public:
    explicit TFuzzDateEdit(TComponent* AOwner) : TgxInplaceDateEdit(AOwner) {}
    bool UseMask = false;
    bool Validation = false;
    TDateOnError OnError = deToday;
    bool GetUseEditMask() override { return UseMask; }
    bool GetDateValidation() override { return Validation; }
    TDateOnError GetDateOnError() override { return OnError; }
    void Load() { LoadContainerSettings(); }
};

std::string Line(const std::string& Text, size_t& At) {
    const size_t end = Text.find('\n', At);
    const std::string line = Text.substr(At, end == std::string::npos ? std::string::npos : end - At);
    At = end == std::string::npos ? Text.size() : end + 1;
    return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 512) return 0;
    static bool started = [] {
        uitest::Start();
        return true;
    }();
    (void)started;
    const std::string input(reinterpret_cast<const char*>(data), size);
    size_t at = 0;
    const std::string format = Line(input, at), text = Line(input, at), pasted = Line(input, at);
    const TFormatSettings saved = FormatSettings;
    FormatSettings = TFormatSettings::English();
    // A format beyond the short date format's bounds is refused and the English one stays.
    bool formatRefused = false;
    try {
        FormatSettings.ShortDateFormat = format;
    } catch (const EConvertError&) {
        formatRefused = true;
    }
    FUZZ_CHECK(FormatSettings.ShortDateFormat.Get() ==
               (formatRefused ? TFormatSettings::English().ShortDateFormat.Get() : format));
    // Whatever a short date format writes is bounded by its bounds: no token writes more than
    // its own text or a name.
    const std::string written = FormatDateTime(DateDisplayFormat(FormatSettings.ShortDateFormat),
                                               EncodeDate(2024, 9, 25) + EncodeTime(13, 14, 15, 0));
    FUZZ_CHECK(written.size() <= TShortDateFormat::MaxLength + 10 * TShortDateFormat::MaxTokens);

    const std::string mask = DateEditMask(format);
    FUZZ_CHECK(mask.size() >= 5 && mask[0] == '!' && mask.compare(mask.size() - 4, 4, ";1; ") == 0);
    const TgxEditMask parsed(mask);
    const std::u32string blank = parsed.Empty();
    FUZZ_CHECK(parsed.IsBlank(blank));
    FUZZ_CHECK(parsed.Format(parsed.Value(blank)) == blank);
    const std::string display = DateDisplayFormat(format);
    FUZZ_CHECK(display.size() >= format.size());
    FormatDateTime(display, EncodeDate(2024, 2, 29) + 0.5);

    auto* editor = new TFuzzDateEdit(nullptr);
    for (int kind = 0; kind < 4; ++kind) {
        editor->UseMask = kind & 1;
        editor->Validation = kind & 2;
        editor->OnError = kind == 2 ? deNull : deToday;
        editor->Load();
        editor->SetText(text);
        editor->SetModified(true);
        bool refused = false;
        try {
            editor->ValidateEdit();
        } catch (const EDBEditError&) {
            // The mask refuses a required position left unfilled (a format with mask letters).
            FUZZ_CHECK(editor->UseMask);
        } catch (const Exception&) {
            refused = true;
        }
        FUZZ_CHECK(!refused || editor->Validation);
        // Read as the calendar reads it when it opens.
        const TDateTime day = TruncDate(DateTextToDateTime(editor->GetMaskedText()));
        FUZZ_CHECK(day == TruncDate(day));
    }
    editor->Free();

    TgxCalcEngine pad;
    std::string shown = "0";
    pad.ReadText = [&] { return shown; };
    pad.WriteText = [&](const std::string& S) { shown = S; };
    pad.Paste(pasted);
    Extended value = 0;
    FUZZ_CHECK(TryStrToFloat(shown, value) && pad.Status != TgxCalcEngine::csError);
    for (Integer b : std::initializer_list<Integer>{cbAdd, cbDigit0 + 7, cbPercent, cbSqrt, cbReciprocal, cbSign,
                                                    cbBack, cbEquals, cbMS}) {
        pad.Press(b);
        FUZZ_CHECK(pad.Status == TgxCalcEngine::csError || TryStrToFloat(shown, value));
    }
    FormatSettings = saved;
    return 0;
}

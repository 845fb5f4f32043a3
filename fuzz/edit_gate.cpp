// The edit gate of the edit box, the memo and the rich edit under a fuzzer, without windows: the
// input is a run of steps (a range replaced by a text of letters, CR, LF, CR LF, astral and
// other characters; typed keys; a selection; the rich edit's character and paragraph formats;
// a whole text set), each checked against plain models: every text position and display
// position converts as a walk over the text converts it, the paragraphs are its line breaks, the
// control's text is its characters, and undo gives back the text (the rich edit's document) from
// before the last change, and undoing again the change.

#include <cstdint>
#include <string>
#include <type_traits>

#include "framework/edit_controls.h"
#include "framework/rich_edit.h"
#include "framework/sysutils.h"
#include "framework/testing/ui_test.h"
#include "fuzz/fuzz_check.h"

namespace {

// What the gate's positions are checked through.
template <class TBase>
class TOpen : public TBase {
    LUMORA_CLASS(TOpen, TBase)
public:
    explicit TOpen(TComponent* AOwner) : TBase(AOwner) {}
    using TBase::FromDisplay;
    using TBase::ToDisplay;
    const std::u32string& Chars() const { return this->FChars; }
    bool MultiLine() const { return this->GetMultiLine(); }
};

// A position as a walk over the text gives it: a CR LF is one display character.
Integer WalkToDisplay(const std::u32string& S, bool Multi, Integer Pos) {
    if (!Multi) return Pos;
    Integer d = 0;
    for (Integer i = 0; i < Pos && i < Integer(S.size()); ++i, ++d)
        if (S[size_t(i)] == U'\r' && size_t(i) + 1 < S.size() && S[size_t(i) + 1] == U'\n') ++i;
    return d;
}

Integer WalkFromDisplay(const std::u32string& S, bool Multi, Integer Pos) {
    if (!Multi) return Pos;
    Integer i = 0;
    for (Integer d = 0; d < Pos && i < Integer(S.size()); ++d, ++i)
        if (S[size_t(i)] == U'\r' && size_t(i) + 1 < S.size() && S[size_t(i) + 1] == U'\n') ++i;
    return i;
}

struct TInput {
    const uint8_t* Data;
    size_t Size;
    size_t At = 0;
    bool More() const { return At < Size; }
    unsigned Next() { return At < Size ? Data[At++] : 0; }
};

std::u32string TextOf(TInput& In) {
    static const char32_t kChars[] = {U'a', U'b', U' ', U'\r', U'\n', U'\x1F600', U'\xE9', U'\x2028', U'\t', U'Z'};
    std::u32string s;
    for (unsigned n = In.Next() % 9; n > 0; --n) {
        const unsigned c = In.Next();
        if (c % 16 == 15)
            s += U"\r\n";
        else
            s += kChars[c % 10];
    }
    return s;
}

template <class TControl>
std::string Snapshot(TControl* Edit) {
    if constexpr (std::is_same_v<TControl, TOpen<TRichEdit>>)
        return WriteRtf(Edit->GetDocument());
    else
        return Edit->GetText();
}

template <class TControl>
void Check(TControl* Edit) {
    const std::u32string& s = Edit->Chars();
    const bool multi = Edit->MultiLine();
    // The text the control hands out is its characters.
    FUZZ_CHECK(Edit->GetText() == CodePointsToUtf8(s));
    const Integer n = Integer(s.size());
    for (Integer p = -1; p <= n + 1; ++p) {
        FUZZ_CHECK(Edit->ToDisplay(p) == WalkToDisplay(s, multi, p));
        FUZZ_CHECK(Edit->FromDisplay(p) == WalkFromDisplay(s, multi, p));
    }
    if constexpr (std::is_same_v<TControl, TOpen<TRichEdit>>) {
        // Each line break starts a paragraph, and each paragraph starts after one.
        Integer line = 0;
        for (Integer p = 0; p <= n; ++p) {
            FUZZ_CHECK(Edit->LineFromChar(p) == line);
            if (p == 0 || (p >= 2 && s[size_t(p - 2)] == U'\r' && s[size_t(p - 1)] == U'\n'))
                FUZZ_CHECK(Edit->LineIndex(line) == p);
            if (p + 1 < n && s[size_t(p)] == U'\r' && s[size_t(p + 1)] == U'\n') ++line;
        }
    }
}

template <class TControl>
void Run(TInput& In) {
    auto* edit = new TControl(nullptr);
    while (In.More()) {
        const std::string before = Snapshot(edit);
        const Integer n = Integer(edit->Chars().size());
        switch (In.Next() % 8) {
            case 0:
            case 1: {
                const Integer start = Integer(In.Next() % unsigned(n + 1));
                edit->SetSelStart(start);
                edit->SetSelLength(Integer(In.Next() % 8));
                edit->SetSelText(CodePointsToUtf8(TextOf(In)));
                break;
            }
            case 2: {
                const unsigned keys[] = {'x', 13, 8, 9, ' '};
                edit->Perform(WM_CHAR, keys[In.Next() % 5]);
                break;
            }
            case 3:
                edit->SetSelStart(Integer(In.Next() % unsigned(n + 1)));
                edit->SetSelLength(Integer(In.Next() % unsigned(n + 1)));
                continue;
            case 4:
                if constexpr (std::is_same_v<TControl, TOpen<TRichEdit>>) {
                    if (In.Next() % 2)
                        edit->GetSelAttributes()->SetStyle(In.Next() % 2 ? TFontStyles{fsBold} : TFontStyles{});
                    else
                        edit->GetParagraph()->SetAlignment(In.Next() % 2 ? taCenter : taLeftJustify);
                }
                break;
            case 5:
                if (In.Next() % 8 == 0) edit->SetText(CodePointsToUtf8(TextOf(In)));
                break;
            default: edit->Perform(WM_UNDO); break;
        }
        Check(edit);
        const std::string after = Snapshot(edit);
        if (after == before || !edit->GetCanUndo()) continue;
        // Undo gives back the text from before the change; undoing again makes the change again.
        edit->Perform(WM_UNDO);
        Check(edit);
        FUZZ_CHECK(Snapshot(edit) == before);
        edit->Perform(WM_UNDO);
        Check(edit);
        FUZZ_CHECK(Snapshot(edit) == after);
    }
    edit->Free();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 2048) return 0;
    static bool started = [] {
        uitest::Start();
        return true;
    }();
    (void)started;
    TInput in{data, size};
    switch (in.Next() % 3) {
        case 0: Run<TOpen<TEdit>>(in); break;
        case 1: Run<TOpen<TMemo>>(in); break;
        default: Run<TOpen<TRichEdit>>(in); break;
    }
    return 0;
}

// The rich edit on a program of user steps, checked after each against a plain model of its text:
// texts set whole or loaded (paragraphs under and over the widget's piece bound, with and without
// spaces and characters of two UTF-16 units), selections, the Delete and Backspace keys, typed
// keys, an input method's text (or the selection it takes away around the caret, a change the
// widget makes itself), undo, turns of the loop (a large text is put together in steps), bold and
// paragraph formats, pastes (a large one included), drops, and changes by the program that turn no
// loop (several between two steps). After each step the control's text,
// the text the widget holds (as it hands it out; while a large text is put together, the model's
// beginning) and the bytes a save writes are the model's, and the selection is the model's where
// the model knows it; at the input's end the loop turns until the text is whole, which the widget
// then holds.
//
// The widget's bounds are lowered to pieces of kPiece characters (a text of more than four is put
// together in steps), so that texts of about a hundred characters meet them all, and an input costs
// little. The input is a list of steps, each a code byte and its arguments (see Step below).

#include <algorithm>
#include <cstdint>
#include <string>

#include "framework/clipboard.h"
#include "framework/forms.h"
#include "framework/rich_edit.h"
#include "framework/rich_edit_backend.h"
#include "framework/stream.h"
#include "framework/sysutils.h"
#include "framework/testing/ui_test.h"
#include "fuzz/fuzz_check.h"

namespace {

constexpr Integer kPiece = 16;

// The text as the user sees it: a line break is one character '\n'.
struct TModel {
    std::u32string Text;
    // The selection, unless the last step leaves it to the control (an input method's text and undo
    // put the caret where the control finds the change).
    bool Known = true;
    Integer Start = 0;
    Integer Length = 0;
    // The text undo goes back to (undo again goes forth).
    bool CanUndo = false;
    std::u32string Undo;
};

struct TInput {
    const uint8_t* Data;
    size_t Size;
    size_t At = 0;
    uint8_t Byte() { return At < Size ? Data[At++] : 0; }
    uint32_t Bytes(int N) {
        uint32_t v = 0;
        for (int i = 0; i < N; ++i) v = v << 8 | Byte();
        return v;
    }
};

std::string Utf8(const std::u32string& Text, bool Crlf) {
    std::string s;
    s.reserve(Text.size() * 2);
    for (char32_t c : Text) {
        if (c == U'\n' && Crlf) s += '\r';
        Utf8Append(s, c);
    }
    return s;
}

// A display position as the control counts it (a line break is two characters there).
Integer ControlPos(const std::u32string& Text, Integer At) {
    return At + Integer(std::count(Text.begin(), Text.begin() + At, U'\n'));
}

Integer DisplayPos(const std::u32string& Text, Integer At) {
    Integer d = 0;
    for (Integer c = 0; c < At && size_t(d) < Text.size(); ++d) c += Text[size_t(d)] == U'\n' ? 2 : 1;
    return d;
}

// A paragraph of Length characters: letters, with a space every few when Spaces, and every few a
// character of two UTF-16 units when Astral.
std::u32string Paragraph(size_t Length, bool Spaces, bool Astral, uint8_t Seed) {
    std::u32string p;
    p.reserve(Length);
    const size_t space = 2 + Seed % 9, astral = 3 + Seed % 5;
    for (size_t i = 0; i < Length; ++i) {
        if (Spaces && i % space == space - 1) p += U' ';
        else if (Astral && i % astral == 1) p += char32_t(0x1F600 + (i + Seed) % 64);
        else p += char32_t(U'a' + (i + Seed) % 26);
    }
    return p;
}

// A paragraph's length from its class: short, about a piece, over it, far over it.
size_t LengthOf(uint8_t Kind, uint8_t Jitter) {
    switch (Kind & 3) {
        case 0: return Jitter % 16;
        case 1: return size_t(kPiece) - 8 + Jitter % 16;
        case 2: return size_t(kPiece) + 1 + Jitter % (2 * kPiece);
        default: return size_t(kPiece) * 5 / 2 + Jitter % kPiece;
    }
}

// One control for every input, empty at the start of each (emptied as the one before ended).
class TCheckedEdit {
public:
    // The control lies below the form's client area: shown, focused, sized and laid out as on
    // screen, while nothing of it is ever painted (what is checked is its text, not its pixels).
    // It has no scroll bars: one coming or going has the toolkit lay the whole text out again,
    // which checks nothing of ours and took a tenth of the time.
    explicit TCheckedEdit(TForm* Form) : Rich(new TRichEdit(Form)) {
        Rich->SetParent(Form);
        Rich->SetBounds(0, Form->GetClientHeight() + 100, 300, 200);
        Rich->SetScrollBars(ssNone);
        Rich->SetFocus();
    }
    // Emptied as each input ends. Then the loop turns once, so that the documents the widget showed
    // are deleted and the events still queued are done within the input that made them: the next
    // starts from the same state whatever this one did, and an input frees about as many blocks as
    // it allocates. (One that allocates more is run again by the fuzzer, which then scans the whole
    // heap for leaks when it does so again: 76 ms for an input that never turned the loop, against
    // 0.6 ms.)
    void Empty() {
        Rich->SetPlainText(false);
        Rich->SetText("");
        Rich->ClearUndo();
        Rich->SetSelStart(0);
        uitest::ProcessEvents();
        M = TModel{};
    }

    // The loop turns until the text is put together whole (the steps go on after every edit made
    // meanwhile), and the text is checked again: the widget then holds all of it.
    void Settle() {
        for (int i = 0; i < 100000 && TRichEditBackend::Filling(Rich); ++i) Application->ProcessMessage();
        FUZZ_CHECK(!TRichEditBackend::Filling(Rich));
        Check();
    }

    // Runs one step; false at the input's end.
    bool Step(TInput& In) {
        if (In.At >= In.Size) return false;
        switch (In.Byte() % 14) {
            case 0: SetText(In); break;
            case 1: {
                const Integer size = Integer(M.Text.size());
                const Integer start = Integer(uint64_t(In.Bytes(2)) * uint64_t(size + 1) / 65536);
                const uint8_t l = In.Byte();
                const Integer length = l < 64    ? l
                                       : l < 128 ? kPiece + (l - 96) * kPiece / 64
                                       : l < 192 ? Integer(uint64_t(l - 128) * uint64_t(size) / 64)
                                                 : size;
                Select(start, length);
                break;
            }
            case 2: {
                const Integer start = Integer(In.Bytes(3));
                Select(start, Integer(In.Bytes(3)));
                break;
            }
            case 3:
                Adopt();
                uitest::PressKey(Rich, VK_DELETE);
                Edit(M.Start, M.Length > 0 ? M.Length : 1, U"");
                break;
            case 4:
                Adopt();
                uitest::PressKey(Rich, VK_BACK);
                if (M.Length > 0)
                    Edit(M.Start, M.Length, U"");
                else if (M.Start > 0)
                    Edit(M.Start - 1, 1, U"");
                break;
            case 5: {
                Adopt();
                const uint8_t k = In.Byte() % 30;
                const char c = k < 26 ? char('a' + k) : k < 28 ? ' ' : '\r';
                uitest::TypeText(Rich, std::string(1, c));
                Edit(M.Start, M.Length, std::u32string(1, c == '\r' ? U'\n' : char32_t(c)));
                break;
            }
            case 6: {
                Adopt();
                static const char32_t* const commits[] = {U"\u00E9", U"\U0001F600", U"ab", U"x y", U"\u5B57", U""};
                const std::u32string text = commits[In.Byte() % 6];
                // (What is committed to the empty page shown before a large text's first step is gone
                // with the page.)
                const bool page = TRichEditBackend::Filling(Rich) && !TRichEditBackend::ShowingPart(Rich);
                if (!text.empty()) {
                    uitest::InputMethodCommit(Rich, Utf8(text, false));
                    if (!page) Edit(M.Start, M.Length, text);
                } else if (!TRichEditBackend::Filling(Rich) && M.Length > 0) {
                    // The selection taken away around the caret put at its end, in the widget's UTF-16
                    // units (a piece's break one; at the end, the caret is after it).
                    const Integer start = M.Start, length = M.Length;
                    const std::vector<Integer> starts = TRichEditBackend::PieceStarts(Rich);
                    Integer units = length;
                    for (Integer p : starts) units += p > start && p <= start + length;
                    for (Integer i = start; i < start + length; ++i) units += M.Text[size_t(i)] > 0xFFFF;
                    Select(start + length, 0);
                    uitest::InputMethodCommit(Rich, "", -units, units);
                    Edit(start, length, U"");
                }
                M.Known = false;
                break;
            }
            case 7:
                uitest::PressKey(Rich, 'Z', {ssCtrl});
                if (M.CanUndo) std::swap(M.Text, M.Undo);
                M.Known = false;
                break;
            case 8:
                for (int n = 1 + In.Byte() % 8; n > 0; --n) Application->ProcessMessage();
                break;
            case 9:
                Adopt();
                Rich->GetSelAttributes()->SetStyle(
                    Rich->GetSelAttributes()->GetStyle().Contains(fsBold) ? TFontStyles{} : TFontStyles{fsBold});
                if (M.Length > 0) Formatted();
                break;
            case 10: {
                Adopt();
                const uint8_t k = In.Byte() % 3;
                if (k == 0) Rich->GetParagraph()->SetAlignment(taCenter);
                if (k == 1) Rich->GetParagraph()->SetNumbering(nsBullet);
                if (k == 2) Rich->GetParagraph()->SetAlignment(taLeftJustify);
                Formatted();
                break;
            }
            case 11: {
                Adopt();
                const uint8_t k = In.Byte(), seed = In.Byte();
                std::u32string text = k % 4 == 0   ? U"pasted"
                                      : k % 4 == 1 ? U"one\ntwo\n"
                                      : k % 4 == 2 ? Paragraph(size_t(kPiece) * 5 / 4, false, k & 4, seed)
                                                   : Paragraph(size_t(kPiece) * 9 / 2, k & 4, k & 8, seed);
                Clipboard()->SetAsText(Utf8(text, false));
                uitest::PressKey(Rich, 'V', {ssCtrl});
                Edit(M.Start, M.Length, text);
                break;
            }
            case 12: {
                // Dropped where the widget finds the point: the caret then ends the dropped text.
                const Integer x = In.Byte() % 300, y = In.Byte() % 200;
                uitest::DropText(Rich, x, y, "dropped");
                M.Known = false;
                if (Rich->GetText() != Utf8(M.Text, true)) {
                    const Integer at = Rich->GetSelStart() - 7;
                    FUZZ_CHECK(at >= 0);
                    Edit(DisplayPos(M.Text, at), 0, U"dropped");
                    M.Known = true;
                }
                break;
            }
            case 13: {
                // A change by the program at the selection, which turns no loop (where a key does): so
                // that several come between two steps of putting a large text together.
                Adopt();
                static const char32_t* const texts[] = {U"", U"z", U"p\nq", U"zz"};
                const std::u32string text = texts[In.Byte() % 4];
                Rich->SetSelText(Utf8(text, true));
                Edit(M.Start, M.Length, text);
                break;
            }
        }
        Check();
        return true;
    }

private:
    void SetText(TInput& In) {
        const uint8_t head = In.Byte();
        std::u32string text;
        for (int n = 1 + head % 4; n > 0; --n) {
            const uint8_t kind = In.Byte(), jitter = In.Byte(), seed = In.Byte();
            if (!text.empty()) text += U'\n';
            text += Paragraph(LengthOf(kind, jitter), kind & 4, kind & 8, seed);
        }
        if (head & 0x80) {
            // Loaded as plain text (its line breaks LF, which a save keeps).
            const std::string bytes = Utf8(text, false);
            TMemoryStream s;
            s.WriteBuffer(bytes.data(), Int64(bytes.size()));
            s.SetPosition(0);
            Rich->SetPlainText(true);
            Rich->GetLines()->LoadFromStream(&s);
            Rich->SetPlainText(false);
        } else {
            // (The same text set again changes nothing, the selection and undo included.)
            if (text == M.Text) return;
            Rich->SetText(Utf8(text, true));
        }
        M = TModel{};
        M.Text = std::move(text);
    }

    void Select(Integer Start, Integer Length) {
        const Integer size = Integer(M.Text.size());
        M.Known = true;
        M.Start = std::clamp(Start, 0, size);
        M.Length = std::clamp(Length, 0, size - M.Start);
        const Integer s = ControlPos(M.Text, M.Start);
        Rich->SetSelStart(s);
        Rich->SetSelLength(ControlPos(M.Text, M.Start + M.Length) - s);
    }

    // The selection the control has where the model does not know it.
    void Adopt() {
        if (M.Known) return;
        const Integer s = Rich->GetSelStart(), l = Rich->GetSelLength();
        M.Known = true;
        M.Start = DisplayPos(M.Text, s);
        M.Length = DisplayPos(M.Text, s + l) - M.Start;
    }

    // The user's edit of [Start, Start + Length) into Insert, where the range is in the text.
    void Edit(Integer Start, Integer Length, const std::u32string& Insert) {
        Start = std::clamp(Start, 0, Integer(M.Text.size()));
        Length = std::clamp(Length, 0, Integer(M.Text.size()) - Start);
        std::u32string next = M.Text;
        next.replace(size_t(Start), size_t(Length), Insert);
        M.Start = Start + Integer(Insert.size());
        M.Length = 0;
        if (next == M.Text) return;
        M.Undo = std::move(M.Text);
        M.Text = std::move(next);
        M.CanUndo = true;
    }

    void Formatted() {
        M.Undo = M.Text;
        M.CanUndo = true;
    }

    void Check() {
        // The model's text, its line breaks LF, and as the control has it, CR LF (made again when
        // it changed).
        if (M.Text != Checked) {
            Checked = M.Text;
            Lf = Utf8(M.Text, false);
            Crlf.clear();
            Crlf.reserve(Lf.size() + M.Text.size() / 8);
            for (char c : Lf) {
                if (c == '\n') Crlf += '\r';
                Crlf += c;
            }
        }
        const std::string& text = Lf;
        const std::string& crlf = Crlf;
        FUZZ_CHECK(Rich->GetText() == crlf);
        const std::string shown = TRichEditBackend::WidgetText(Rich);
        if (!TRichEditBackend::Filling(Rich)) {
            FUZZ_CHECK(shown == text);
        } else if (TRichEditBackend::ShowingPart(Rich)) {
            FUZZ_CHECK(text.compare(0, shown.size(), shown) == 0);
        }
        TMemoryStream saved;
        Rich->SetPlainText(true);
        Rich->GetLines()->SaveToStream(&saved);
        Rich->SetPlainText(false);
        FUZZ_CHECK(std::string(static_cast<const char*>(saved.GetMemory()), size_t(saved.GetSize())) == text);
        if (M.Known) {
            const Integer s = ControlPos(M.Text, M.Start);
            FUZZ_CHECK(Rich->GetSelStart() == s);
            FUZZ_CHECK(Rich->GetSelLength() == ControlPos(M.Text, M.Start + M.Length) - s);
        }
    }

    TRichEdit* Rich;
    TModel M;
    // The text last checked, in the forms Check compares.
    std::u32string Checked;
    std::string Lf, Crlf;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 512) return 0;
    static TCheckedEdit* edit = [] {
        uitest::Start();
        TRichEditBackend::SetPieceChars(kPiece);
        auto* f = new TForm(nullptr);
        f->SetBounds(0, 0, 320, 240);
        uitest::ShowForm(f);
        auto* e = new TCheckedEdit(f);
        e->Empty();
        return e;
    }();
    TInput in{data, size};
    for (int steps = 0; steps < 64 && edit->Step(in); ++steps) {}
    edit->Settle();
    edit->Empty();
    return 0;
}

// The address sanitizer's settings (the environment's ASAN_OPTIONS go over them). An input puts about
// a third of a megabyte through the toolkit's allocations: a quarantine of 16 MB rather than 256
// keeps the blocks freed in the last fifty inputs or so from being handed out again, rather than
// those of the last eight hundred, whose memory has long left the processor's caches, so a block
// used after it was freed, in its input or in the ones after it, is still found. A report shows ten
// callers of the allocation rather than thirty.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16:malloc_context_size=10"; }

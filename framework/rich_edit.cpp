/*
 * Keeps rich text as three parallel stores: the characters FChars, with "\r\n" between paragraphs;
 * one index per character into FFormats, the table of distinct character formats, whose entry 0 is
 * the default taken from the font; and one paragraph format per paragraph in FParas. TextReplacing
 * and TextReset keep these stores in step whenever the text changes, save a one-step undo record,
 * and note the changed range in FPending. PushDocument later sends that range, or the whole
 * document, to the backend widget. Loads are first made into a TReadyText, on a worker thread for
 * large files, and TakeText then installs them.
 */
#include "framework/rich_edit.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <exception>
#include <thread>
#include <utility>

#include "framework/atomic_file.h"
#include "framework/clipboard.h"
#include "framework/dialog_service.h"
#include "framework/exceptions.h"
#include "framework/large_blocks.h"
#include "framework/rich_edit_backend.h"
#include "framework/stream.h"
#include "framework/sysutils.h"
#include "framework/thread.h"

namespace {

// Any alignment other than right or centre maps to left, and FromRich below does the same in the
// other direction.
TRichAlignment ToRich(TAlignment A) {
    return A == taRightJustify ? raRight : A == taCenter ? raCenter : raLeft;
}

TAlignment FromRich(TRichAlignment A) {
    return A == raRight ? taRightJustify : A == raCenter ? taCenter : taLeftJustify;
}

// A file larger than this loads on a worker (LoadFromFileWhile).
constexpr Int64 kBackgroundLoadBytes = 256 * 1024;

// Counts only '\r' in [From, To). Each paragraph break is the pair "\r\n", so this is the number
// of breaks in a range that holds whole pairs.
Integer CountBreaks(const std::u32string& S, size_t From, size_t To) {
    return Integer(std::count(S.begin() + std::ptrdiff_t(From), S.begin() + std::ptrdiff_t(To), U'\r'));
}

// Makes V N copies of Value, with room for the edits after them (WithEditRoom).
template <class T>
void AssignWithRoom(std::vector<T>& V, size_t N, const T& Value) {
    // Clearing first means the reserve below never has to move old contents.
    V.clear();
    ReserveOnLargePages(V, WithEditRoom(N));
    V.assign(N, Value);
}

// Replaces Length items of V at Start by With, moving the items after them once.
template <class T>
void Splice(std::vector<T>& V, Integer Start, Integer Length, const std::vector<T>& With) {
    // The first min(Length, With.size()) items are overwritten in place, and only the excess is
    // inserted or erased. Example: Start 2, Length 3, With of 5 copies three items at 2..4 and
    // inserts two at 5; With of 1 copies one at 2 and erases 3..4.
    const size_t at = size_t(Start), n = size_t(Length), common = std::min(n, With.size());
    std::copy(With.begin(), With.begin() + std::ptrdiff_t(common), V.begin() + std::ptrdiff_t(at));
    if (With.size() > n)
        V.insert(V.begin() + std::ptrdiff_t(at + n), With.begin() + std::ptrdiff_t(common), With.end());
    else
        V.erase(V.begin() + std::ptrdiff_t(at + common), V.begin() + std::ptrdiff_t(at + n));
}

// Makes Doc what the control's DisplayDocument gives back once it is flattened: a line break
// inside a run is U+2028, runs of one format are one, empty runs are gone, and there is a
// paragraph at least.
void ShownAsFlattened(TRichDocument& Doc) {
    // A document with no paragraphs gains one empty paragraph, just as ReadyDocument gives FParas
    // one default entry.
    if (Doc.Paragraphs.empty()) Doc.NewParagraph();
    for (TRichParagraph& p : Doc.Paragraphs) {
        std::vector<TRichRun>& runs = p.Runs;
        // kept counts the runs compacted to the front so far. The loop works in place, and the
        // vector is cut to kept afterwards.
        size_t kept = 0;
        for (size_t i = 0; i < runs.size(); ++i) {
            TRichRun& r = runs[i];
            if (r.Text.empty()) continue;
            // Every '\r' and every '\n' becomes its own U+2028, because Flatten turns each of them
            // into a separate kRichLineBreak. A "\r\n" inside a run therefore shows as two
            // separators.
            if (std::any_of(r.Text.begin(), r.Text.end(), [](char c) { return c == '\r' || c == '\n'; })) {
                std::string text;
                for (char c : r.Text)
                    if (c == '\r' || c == '\n') text += "\xE2\x80\xA8";
                    else text += c;
                r.Text = std::move(text);
            }
            // A run merges into the previous kept run when their formats are equal. Example: runs
            // "a"(F1), ""(F2), "b"(F1) become the single run "ab"(F1), since the empty run is
            // skipped first.
            if (kept > 0 && runs[kept - 1].Format == r.Format) runs[kept - 1].Text += r.Text;
            else if (kept++ != i) runs[kept - 1] = std::move(r);
        }
        runs.resize(kept);
    }
}

}  // namespace

// A load made ready on a worker: what the worker takes, and what it gives back once Done.
struct TRichEdit::TLoadJob {
    // Moved in from the caller, and reset by the worker as soon as the file has been read, so the
    // file closes before the text is parsed.
    std::unique_ptr<TFileStream> File;
    bool PlainText = false;
    // The control's formats are copied here, so the worker never reads the control's own members.
    std::vector<TRichCharFormat> Formats;
    TEditCharCase Case = ecNormal;
    TReadyText Ready;
    std::exception_ptr Error;
    // Set last by the worker, after Ready or Error has been written. The polling thread reads
    // those fields only once it sees Done true.
    std::atomic<bool> Done{false};
    // Joined before the job is freed, either by LoadFromFileWhile, by a later load pruning
    // finished jobs, or by the destructor.
    std::thread Worker;
};

// ---- Attributes --------------------------------------------------------------------------------

std::string TTextAttributes::GetName() const {
    // Pulls the widget's selection first, so that the insert format reflects where the caret is
    // now.
    FOwner->PullSelection();
    const TRichCharFormat f = FType == atSelected ? FOwner->InsertFormat() : FOwner->FFormats[0];
    // An empty name falls back to the control's font name.
    return f.Name.empty() ? FOwner->GetFont()->GetName() : f.Name;
}

void TTextAttributes::SetName(const std::string& Value) {
    if (FType == atSelected) FOwner->ChangeCharFormat([&](TRichCharFormat& f) { f.Name = Value; });
    else FOwner->FormatGate(0, 0, [&] { FOwner->FFormats[0].Name = Value; });
}

Integer TTextAttributes::GetSize() const {
    FOwner->PullSelection();
    const TRichCharFormat f = FType == atSelected ? FOwner->InsertFormat() : FOwner->FFormats[0];
    // Rounds half points up to whole points. For example, 21 half points gives 11.
    return (f.HalfPoints + 1) / 2;
}

void TTextAttributes::SetSize(Integer Value) {
    // The size is clamped to 1..1638 points and stored as half points 2..3276.
    const int half = std::clamp(Value, 1, 1638) * 2;
    // With no selection this sets only the typing format (see ChangeCharFormat). With a selection
    // it rewrites the selected characters.
    if (FType == atSelected) FOwner->ChangeCharFormat([&](TRichCharFormat& f) { f.HalfPoints = half; });
    else FOwner->FormatGate(0, 0, [&] { FOwner->FFormats[0].HalfPoints = half; });
}

TFontStyles TTextAttributes::GetStyle() const {
    FOwner->PullSelection();
    return FType == atSelected ? FOwner->InsertFormat().Style : FOwner->FFormats[0].Style;
}

void TTextAttributes::SetStyle(TFontStyles Value) {
    if (FType == atSelected) FOwner->ChangeCharFormat([&](TRichCharFormat& f) { f.Style = Value; });
    else FOwner->FormatGate(0, 0, [&] { FOwner->FFormats[0].Style = Value; });
}

TColor TTextAttributes::GetColor() const {
    FOwner->PullSelection();
    const TColor c = FType == atSelected ? FOwner->InsertFormat().Color : FOwner->FFormats[0].Color;
    // The stored clRichAuto reads back as clWindowText. SetColor makes the reverse mapping, also
    // from clDefault.
    return c == clRichAuto ? clWindowText : c;
}

void TTextAttributes::SetColor(TColor Value) {
    const TColor c = Value == clWindowText || Value == clDefault ? clRichAuto : Value;
    if (FType == atSelected) FOwner->ChangeCharFormat([&](TRichCharFormat& f) { f.Color = c; });
    else FOwner->FormatGate(0, 0, [&] { FOwner->FFormats[0].Color = c; });
}

TAlignment TParaAttributes::GetAlignment() const {
    // Reads the paragraph that holds the selection start. When the selection spans several
    // paragraphs, only the first one is reported.
    return FromRich(FOwner->FParas[size_t(FOwner->ParagraphOf(FOwner->GetSelStart()))].Alignment);
}

void TParaAttributes::SetAlignment(TAlignment Value) {
    FOwner->ChangeParaFormat([&](TRichParaFormat& p) { p.Alignment = ToRich(Value); });
}

TNumberingStyle TParaAttributes::GetNumbering() const {
    return FOwner->FParas[size_t(FOwner->ParagraphOf(FOwner->GetSelStart()))].Bullet ? nsBullet : nsNone;
}

void TParaAttributes::SetNumbering(TNumberingStyle Value) {
    FOwner->ChangeParaFormat([&](TRichParaFormat& p) { p.Bullet = Value == nsBullet; });
}

// ---- Lines -------------------------------------------------------------------------------------

TRichEditStrings::TRichEditStrings(TRichEdit* Rich) : TMemoStrings(Rich), FRich(Rich) {}

void TRichEditStrings::LoadFromStream(TStream* Stream) {
    // Reads from the current position to the end. A negative remainder counts as zero.
    const Int64 size = std::max<Int64>(0, Stream->GetSize() - Stream->GetPosition());
    std::string data;
    ReserveOnLargePages(data, size_t(size));
    data.resize(size_t(size));
    size_t got = 0;
    while (got < data.size()) {
        const Int64 n = Stream->Read(data.data() + got, Int64(data.size() - got));
        // A short or failed read ends the loop, and the data is then cut to the bytes actually
        // read.
        if (n <= 0) break;
        got += size_t(n);
    }
    data.resize(got);
    FRich->LoadData(data);
}

void TRichEditStrings::SaveToStream(TStream* Stream) const {
    const std::string data = FRich->SaveData();
    Stream->WriteBuffer(data.data(), Int64(data.size()));
}

void TRichEditStrings::SaveToFile(const std::string& FileName) const {
    // The whole document is written through WriteFileAtomically. On failure, the message carries
    // errno's text.
    if (!WriteFileAtomically(FileName, FRich->SaveData()))
        throw EFCreateError(Format("Cannot create file \"%s\". %s", {FileName, std::strerror(errno)}));
}

// ---- The control -------------------------------------------------------------------------------

TRichEdit::TRichEdit(TComponent* AOwner) : TCustomMemo(AOwner) {
    FRichLines = new TRichEditStrings(this);
    FSelAttributes = new TTextAttributes(this, atSelected);
    FDefAttributes = new TTextAttributes(this, atDefaultText);
    FParagraph = new TParaAttributes(this);
    // The control starts with one format (the default, at index 0) and one paragraph, which
    // matches empty text.
    FFormats.push_back(DefaultFormat());
    FParas.assign(1, {});
    SetScrollBars(ssBoth);
}

TRichEdit::~TRichEdit() {
    // (A worker still making a load ready ends first: it holds what the control gave it.)
    if (FLoading) FAbandoned.push_back(FLoading);
    // Each job's worker holds only a raw pointer to its job. Joining here, before the shared_ptrs
    // go, keeps those jobs alive until their workers end.
    for (const std::shared_ptr<TLoadJob>& j : FAbandoned) j->Worker.join();
    delete FRichLines;
    delete FSelAttributes;
    delete FDefAttributes;
    delete FParagraph;
}

TRichCharFormat TRichEdit::DefaultFormat() const {
    TRichCharFormat f;
    // Sizes below 1 point are raised to 1. The name stays empty so that it follows the font (see
    // GetName).
    f.HalfPoints = std::max(1, GetFont()->GetSize()) * 2;
    f.Style = GetFont()->GetStyle();
    return f;
}

UINT TRichEdit::RtfClipboardFormat() {
    // The format is registered once, on first use. The function-local static makes later calls
    // return the same id.
    static const UINT format = RegisterClipboardFormat("Rich Text Format");
    return format;
}

Integer TRichEdit::GetTextLength() { return Integer(FChars.size()); }

Integer TRichEdit::GetLineCount() const {
    // As the lines count them: a last line without text is not one.
    const bool lastEmpty = FChars.empty() || BreakAt(Integer(FChars.size()) - 2);
    return Integer(FParas.size()) - (lastEmpty ? 1 : 0);
}

// A linear search returns the index of an equal format, so each distinct format is stored once.
// When the table is full (0xFFFF entries), the default format 0 is returned instead; Flatten
// notices that fallback and clears Exact.
uint16_t TRichEdit::Intern(std::vector<TRichCharFormat>& Formats, const TRichCharFormat& F) {
    for (size_t i = 0; i < Formats.size(); ++i)
        if (Formats[i] == F) return uint16_t(i);
    if (Formats.size() >= 0xFFFF) return 0;
    Formats.push_back(F);
    return uint16_t(Formats.size() - 1);
}

const TRichCharFormat& TRichEdit::FormatAt(Integer Pos) const {
    // A position outside the text gets the default format.
    if (Pos < 0 || Pos >= Integer(FCharFormats.size())) return FFormats[0];
    return FFormats[FCharFormats[size_t(Pos)]];
}

TRichCharFormat TRichEdit::InsertFormat() const { return InsertFormatAt(FSelStart, FSelLength); }

TRichCharFormat TRichEdit::InsertFormatAt(Integer Start, Integer Length) const {
    // A typing format set by ChangeCharFormat with no selection wins until the text changes or the
    // selection moves.
    if (FHasTyping) return FTyping;
    const Integer caret = Start;
    if (Length > 0) return FormatAt(caret);
    // Typed text continues the text before the caret; at a paragraph's start, the one after it.
    if (caret > 0 && FChars[size_t(caret - 1)] != U'\n') return FormatAt(caret - 1);
    if (caret < Integer(FChars.size()) && FChars[size_t(caret)] != U'\r') return FormatAt(caret);
    // The caret sits on an empty paragraph, so it takes the format of the '\r' that ended the
    // previous paragraph. Flatten gives break characters the format of the character before them.
    // Example: in "ab\r\n\r\n" with the caret at 4, the character at 3 is '\n' and the one at 4 is
    // '\r', so the format at 2 (the 'b's) is used.
    if (caret > 1) return FormatAt(caret - 2);
    return FFormats[0];
}

Integer TRichEdit::ParagraphOf(Integer Pos) const {
    Pos = std::clamp(Pos, 0, Integer(FChars.size()));
    // Capped at the last paragraph, so a position past a trailing break still maps to an existing
    // FParas entry.
    return std::min(BreaksBefore(Pos), Integer(FParas.size()) - 1);
}

void TRichEdit::ParagraphRange(Integer First, Integer Last, Integer& Start, Integer& End) const {
    const Integer n = Integer(FChars.size());
    Integer para = 0, i = 0;
    // Breaks are two characters long. The inner ++i, together with the loop's own ++i, steps over
    // both, so Start lands on the first character of paragraph First.
    for (; i < n && para < First; ++i)
        if (BreakAt(i)) {
            ++para;
            ++i;
        }
    Start = i;
    End = Start;
    // End stops on the '\r' that ends paragraph Last, or at the end of the text, so the range
    // holds no trailing break. Example: in "ab\r\ncd\r\nef" with First = Last = 1, Start is 4 and
    // End is 6.
    while (End < n) {
        if (BreakAt(End)) {
            if (para == Last) break;
            ++para;
            End += 2;
            continue;
        }
        ++End;
    }
}

Integer TRichEdit::LineFromChar(Integer Pos) {
    // A negative position means the caret.
    if (Pos < 0) Pos = GetSelStart();
    return ParagraphOf(Pos);
}

Integer TRichEdit::LineIndex(Integer Line) {
    if (Line < 0) Line = LineFromChar(-1);
    // A line past the last paragraph gives -1.
    if (Line >= Integer(FParas.size())) return -1;
    Integer start, end;
    ParagraphRange(Line, Line, start, end);
    return start;
}

// ---- Documents ---------------------------------------------------------------------------------

TRichDocument TRichEdit::DisplayDocument(Integer Start, Integer End) const {
    // Start and End are widget positions, in which a paragraph break counts as one. FromDisplay
    // maps them back to indices into FChars.
    const Integer from = FromDisplay(Start), to = FromDisplay(End);
    TRichDocument doc;
    Integer para = ParagraphOf(from);
    doc.NewParagraph(FParas[size_t(para)]);
    // The run being written, and its format.
    std::string* text = nullptr;
    uint16_t format = 0;
    for (Integer i = from; i < to; ++i) {
        const char32_t c = FChars[size_t(i)];
        // A break starts the next paragraph, and the extra ++i skips its '\n'. The paragraph index
        // is clamped so that FParas is never read past its end.
        if (c == U'\r' && BreakAt(i)) {
            ++para;
            doc.NewParagraph(FParas[size_t(std::min(para, Integer(FParas.size()) - 1))]);
            text = nullptr;
            ++i;
            continue;
        }
        const uint16_t f = FCharFormats[size_t(i)];
        // A new run starts only when the format index changes and the format itself differs. Two
        // indices holding equal formats continue the same run.
        if (!text || (f != format && FFormats[f] != FFormats[format])) {
            doc.Paragraphs.back().Runs.push_back({std::string(), FFormats[f]});
            text = &doc.Paragraphs.back().Runs.back().Text;
            format = f;
        }
        if (c < 0x80) text->push_back(static_cast<char>(c));
        else Utf8Append(*text, c);
    }
    return doc;
}

TRichDocument TRichEdit::GetDocument() const { return DisplayDocument(0, ToDisplay(Integer(FChars.size()))); }

TRichDocument TRichEdit::GetSelectionDocument() {
    PullSelection();
    // The selection is pulled first, so the document matches what the widget has selected now.
    TRichDocument doc = DisplayDocument(ToDisplay(FSelStart), ToDisplay(FSelStart + FSelLength));
    return doc;
}

TRichEdit::TFlatDocument TRichEdit::Flatten(const TRichDocument& Doc, std::vector<TRichCharFormat>& Formats) {
    TFlatDocument flat;
    // (Bytes are at least characters.)
    size_t size = 2 * Doc.Paragraphs.size();
    for (const TRichParagraph& p : Doc.Paragraphs)
        for (const TRichRun& r : p.Runs) size += r.Text.size();
    ReserveOnLargePages(flat.Chars, WithEditRoom(size));
    ReserveOnLargePages(flat.Formats, WithEditRoom(size));
    flat.Paras.reserve(WithEditRoom(Doc.Paragraphs.size()));
    for (size_t p = 0; p < Doc.Paragraphs.size(); ++p) {
        if (p > 0) {
            flat.Chars += U"\r\n";
            // The two break characters take the format of the character before them, or the
            // default when they come first. InsertFormatAt relies on this on empty paragraphs.
            flat.Formats.insert(flat.Formats.end(), 2, flat.Formats.empty() ? 0 : flat.Formats.back());
        }
        flat.Paras.push_back(Doc.Paragraphs[p].Format);
        for (const TRichRun& r : Doc.Paragraphs[p].Runs) {
            const uint16_t f = Intern(Formats, r.Format);
            if (Formats[f] != r.Format) flat.Exact = false;
            const std::string& text = r.Text;
            for (size_t i = 0; i < text.size();) {
                const auto b = static_cast<unsigned char>(text[i]);
                char32_t c = b;
                if (b < 0x80) ++i;
                else c = Utf8Next(text, i);
                // Line breaks inside a run become kRichLineBreak, so that "\r\n" appears only
                // between paragraphs and FParas keeps one entry per break plus one.
                flat.Chars.push_back(c == U'\r' || c == U'\n' ? kRichLineBreak : c);
            }
            // Every character just appended gets this run's format index.
            flat.Formats.resize(flat.Chars.size(), f);
        }
    }
    return flat;
}

void TRichEdit::SetDocument(const TRichDocument& Doc) { SetDocument(TRichDocument(Doc)); }

void TRichEdit::SetDocument(TRichDocument&& Doc) {
    TakeText(ReadyDocument(std::move(Doc), FFormats, GetCharCase()));
}

TRichEdit::TReadyText TRichEdit::ReadyDocument(TRichDocument Doc, std::vector<TRichCharFormat> Formats,
                                               TEditCharCase Case) {
    TReadyText ready;
    // Doc and Formats are taken by value and never touch the control, so ReadyData can run this on
    // the load worker.
    TFlatDocument flat = Flatten(Doc, Formats);
    ready.Chars = ConvertCharCase(std::move(flat.Chars), Case);
    ready.Utf8 = CodePointsToUtf8(ready.Chars);
    ready.CharFormats = std::move(flat.Formats);
    ready.Formats = std::move(Formats);
    ready.Paras = std::move(flat.Paras);
    if (ready.Paras.empty()) ready.Paras.assign(1, {});
    // The widget is shown the document itself, as GetDocument would give it back, unless the text
    // was changed on the way in (its case) or a format could not be kept.
    ready.HasShown = flat.Exact && Case == ecNormal;
    // ShownAsFlattened brings Doc into the form GetDocument would produce, so PushDocument can
    // hand it to the widget without flattening the text back.
    if (ready.HasShown) {
        ShownAsFlattened(Doc);
        ready.Shown = std::move(Doc);
    }
    return ready;
}

TRichEdit::TReadyText TRichEdit::ReadyData(const std::string& Data, bool PlainText,
                                           std::vector<TRichCharFormat> Formats, TEditCharCase Case) {
    if (!PlainText && LooksLikeRtf(Data)) {
        TRichDocument doc = ReadRtf(Data, Formats[0]);
        // Dropped is moved out before doc itself is moved into ReadyDocument.
        std::vector<std::string> dropped = std::move(doc.Dropped);
        TReadyText ready = ReadyDocument(std::move(doc), std::move(Formats), Case);
        ready.HasEncoding = true;
        ready.Dropped = std::move(dropped);
        return ready;
    }
    TReadyText ready;
    ready.HasEncoding = true;
    ready.PlainLines = true;
    // DecodePlainText fills ready.Encoding, so SaveData can write the text back in that encoding.
    // The text is then case-converted and made to use "\r\n" line breaks.
    ready.Chars = CrLfBreaks(ConvertCharCase(DecodePlainText(Data, ready.Encoding), Case));
    ready.Utf8 = CodePointsToUtf8(ready.Chars);
    AssignWithRoom(ready.CharFormats, ready.Chars.size(), uint16_t(0));
    // The document shown: a paragraph of one run (none when empty) in the default format a line.
    ready.HasShown = true;
    const std::string_view text = ready.Utf8;
    ReserveOnLargePages(ready.Shown.Paragraphs, size_t(std::count(text.begin(), text.end(), '\n')) + 1);
    // Splits the text at each "\r\n", with an empty line giving a paragraph with no run. Example:
    // "a\r\n\r\nb" gives the paragraphs [a], [], [b] and three default paragraph formats.
    for (size_t at = 0;;) {
        const size_t end = std::min(text.find("\r\n", at), text.size());
        TRichParagraph& p = ready.Shown.Paragraphs.emplace_back();
        if (end > at) p.Runs.push_back({std::string(text.substr(at, end - at)), Formats[0]});
        if (end == text.size()) break;
        at = end + 2;
    }
    AssignWithRoom(ready.Paras, ready.Shown.Paragraphs.size(), TRichParaFormat{});
    ready.Formats = std::move(Formats);
    // A rich text name on a file of another format (a word processor's own): what shows is its
    // text alone.
    if (!PlainText && Data.find('\0') != std::string::npos) ready.Dropped = {"content in another format"};
    return ready;
}

void TRichEdit::TakeText(TReadyText&& Text) {
    // Set as text from code, its formats taken on the way (TextReset), before the widget is shown
    // it.
    ++FPushHeld;
    FReady = &Text;
    try {
        SetPreparedText(std::move(Text.Chars), std::move(Text.Utf8));
    } catch (...) {
        FReady = nullptr;
        --FPushHeld;
        throw;
    }
    FReady = nullptr;
    Perform(CM_TEXTCHANGED);
    --FPushHeld;
    // Any push held back during the set is replaced here by one push of the whole document.
    FPushPending = false;
    FPending = {true, true};
    // Chars and Utf8 were moved out above, but Shown is untouched and can still be used.
    if (Text.HasShown)
        PushDocument(&Text.Shown);
    else
        PushText();
}

bool TRichEdit::InsertDocument(const TRichDocument& Doc, bool User) {
    PullSelection();
    TFlatDocument flat = Flatten(Doc);
    // The formats of the paragraphs the inserted breaks end.
    if (!flat.Paras.empty()) flat.Paras.pop_back();
    // These point at locals, so they are valid only during EditText and are cleared on both the
    // normal and the exception path.
    FInsertFormats = &flat.Formats;
    FInsertParas = &flat.Paras;
    bool changed = false;
    try {
        changed = EditText(FSelStart, FSelLength, flat.Chars, User);
    } catch (...) {
        FInsertFormats = nullptr;
        FInsertParas = nullptr;
        throw;
    }
    FInsertFormats = nullptr;
    FInsertParas = nullptr;
    return changed;
}

// ---- The gate's side -----------------------------------------------------------------------------

void TRichEdit::SaveUndo(Integer Start, Integer Length, Integer Para, Integer ParaCount) {
    FUndo.Valid = true;
    FUndo.Start = Start;
    FUndo.Length = Length;
    // Saves the characters, formats and paragraph formats about to be replaced, together with the
    // selection, as the single undo step.
    FUndo.Chars.assign(FChars, size_t(Start), size_t(Length));
    FUndo.Formats.assign(FCharFormats.begin() + Start, FCharFormats.begin() + Start + Length);
    FUndo.Para = Para;
    FUndo.ParaCount = ParaCount;
    FUndo.Paras.assign(FParas.begin() + Para, FParas.begin() + Para + ParaCount);
    FUndo.SelStart = FSelStart;
    FUndo.SelLength = FSelLength;
}

void TRichEdit::NoteChange(Integer DisplayStart, Integer OldLength, Integer NewLength) {
    // Only one range can be pending, so a second change before a push turns into a push of the
    // whole document.
    if (FPending.Any) {
        FPending.Whole = true;
        return;
    }
    FPending = {true, false, DisplayStart, OldLength, NewLength};
}

void TRichEdit::TextReplacing(Integer Start, Integer Length, const std::u32string& Insert) {
    ++FTextChanges;
    const Integer p = ParagraphOf(Start);
    const Integer k = CountBreaks(FChars, size_t(Start), size_t(Start + Length));
    const Integer m = CountBreaks(Insert, 0, Insert.size());
    // The paragraphs joined to the first are gone after it, and M new ones follow it.
    const Integer joined = std::min<Integer>(p + 1 + k, Integer(FParas.size())) - (p + 1);
    SaveUndo(Start, Length, p, 1 + joined);
    // After this, the undo record covers the inserted text and its 1 + m paragraphs, which is the
    // range DoUndo swaps back.
    FUndo.Length = Integer(Insert.size());
    FUndo.ParaCount = 1 + m;
    const Integer dStart = ToDisplay(Start);
    const Integer dOld = ToDisplay(Start + Length) - dStart;
    // The new display length counts each inserted "\r\n" as one.
    NoteChange(dStart, dOld, Integer(Insert.size()) - m);

    // Character formats.
    std::vector<uint16_t> formats;
    // Formats supplied by InsertDocument are used only when they match the inserted text one for
    // one. Otherwise all inserted characters get the insert format.
    if (FInsertFormats && FInsertFormats->size() == Insert.size()) {
        formats = *FInsertFormats;
    } else {
        formats.assign(Insert.size(), Intern(InsertFormatAt(Start, Length)));
    }
    Splice(FCharFormats, Start, Length, formats);

    // Paragraphs: the first of the joined ones keeps its format; a paragraph split by inserted
    // breaks keeps its own for the part after them.
    const TRichParaFormat own = FParas[size_t(p)];
    FParas.erase(FParas.begin() + p + 1, FParas.begin() + p + 1 + joined);
    if (m > 0) {
        std::vector<TRichParaFormat> added;
        if (FInsertParas && Integer(FInsertParas->size()) == m) {
            added = *FInsertParas;
            FParas[size_t(p)] = added.front();
            added.erase(added.begin());
        } else {
            // Without supplied paragraph formats, each of the m new paragraphs copies p's format.
            // Example: for m = 2, p keeps its own format and two copies follow it.
            added.assign(size_t(m - 1), own);
        }
        added.push_back(own);
        FParas.insert(FParas.begin() + p + 1, added.begin(), added.end());
    }
    FHasTyping = false;
}

void TRichEdit::TextReset() {
    ++FTextChanges;
    FDropped.clear();
    FPlainLines = FReady && FReady->PlainLines;
    // The ready formats are adopted only when they still match the current text length. Any other
    // text gets all-default formats and one default paragraph format per break plus one.
    if (FReady && FReady->CharFormats.size() == FChars.size()) {
        // The formats the text was made ready with: the control's own when they are still its, else
        // taken in again (the default text's stays the default text's).
        std::vector<TRichCharFormat>& formats = FReady->Formats;
        FCharFormats = std::move(FReady->CharFormats);
        // If the ready table starts with the control's whole table, it replaces it directly.
        // Otherwise each ready format is interned again, and the character indices are remapped.
        if (formats.size() >= FFormats.size() && std::equal(FFormats.begin(), FFormats.end(), formats.begin())) {
            FFormats = std::move(formats);
        } else {
            std::vector<uint16_t> map(formats.size(), 0);
            // Index 0 stays 0, so text in the ready default format keeps following the control's
            // default format.
            for (size_t i = 1; i < formats.size(); ++i) map[i] = Intern(formats[i]);
            for (uint16_t& f : FCharFormats) f = map[f];
        }
        FParas = std::move(FReady->Paras);
        FDropped = std::move(FReady->Dropped);
        if (FReady->HasEncoding) FEncoding = FReady->Encoding;
    } else {
        AssignWithRoom(FCharFormats, FChars.size(), uint16_t(0));
        AssignWithRoom(FParas, size_t(CountBreaks(FChars, 0, FChars.size()) + 1), TRichParaFormat{});
    }
    KeepEditRoom(FCharFormats);
    KeepEditRoom(FParas);
    // A reset text has no undo step.
    FUndo = {};
    FHasTyping = false;
    FPending = {true, true};
}

bool TRichEdit::FormatGate(Integer Start, Integer End, const std::function<void()>& Apply) {
    const Integer first = ParagraphOf(Start);
    // The undo step covers the paragraphs from Start's to End's. FormatGate(0, 0) is used by the
    // default attributes, which saves an empty range and pushes the whole document.
    SaveUndo(Start, End - Start, first, ParagraphOf(End) - first + 1);
    Apply();
    FHasUndo = true;
    const Integer dStart = ToDisplay(Start);
    const Integer dLength = ToDisplay(End) - dStart;
    if (Start == 0 && End == 0) FPending = {true, true};
    else NoteChange(dStart, dLength, dLength);
    PushText();
    SetModified(true);
    Change();
    return true;
}

void TRichEdit::ChangeCharFormat(const std::function<void(TRichCharFormat&)>& Alter) {
    PullSelection();
    // With no selection, nothing in the text changes: the altered format becomes the typing format
    // for the next insert.
    if (FSelLength == 0) {
        TRichCharFormat f = InsertFormat();
        Alter(f);
        FTyping = f;
        FHasTyping = true;
        return;
    }
    const Integer start = FSelStart, end = FSelStart + FSelLength;
    FormatGate(start, end, [&] {
        // map records old index to new index, so Alter runs once per distinct format in the
        // selection. 0xFFFF marks entries not yet seen. Indices added by Intern during the loop
        // are beyond map's size and are not cached.
        std::vector<uint16_t> map(FFormats.size(), 0xFFFF);
        for (Integer i = start; i < end; ++i) {
            uint16_t& id = FCharFormats[size_t(i)];
            if (id < map.size() && map[id] != 0xFFFF) {
                id = map[id];
                continue;
            }
            TRichCharFormat f = FFormats[id];
            Alter(f);
            const uint16_t to = Intern(f);
            if (id < map.size()) map[id] = to;
            id = to;
        }
    });
    // Restores the selection that was in place before the gate ran, and sends it to the widget.
    FSelStart = start;
    FSelLength = end - start;
    PushSelection();
}

void TRichEdit::ChangeParaFormat(const std::function<void(TRichParaFormat&)>& Alter) {
    PullSelection();
    const Integer first = ParagraphOf(FSelStart), last = ParagraphOf(FSelStart + FSelLength);
    Integer start, end;
    // The range is widened to whole paragraphs, so the undo record and the pushed range cover
    // every paragraph whose format changes.
    ParagraphRange(first, last, start, end);
    const Integer selStart = FSelStart, selLength = FSelLength;
    FormatGate(start, end, [&] {
        for (Integer p = first; p <= last; ++p) Alter(FParas[size_t(p)]);
    });
    FSelStart = selStart;
    FSelLength = selLength;
    PushSelection();
}

bool TRichEdit::DoUndo() {
    TUndoState& u = FUndo;
    // Gives up when there is no record, the control is read-only, or the record no longer fits the
    // current text.
    if (!u.Valid || GetReadOnly() || u.Start + u.Length > Integer(FChars.size()) ||
        u.Para + u.ParaCount > Integer(FParas.size()))
        return false;
    // The last change's parts and what they replaced change places, so that undoing twice redoes.
    std::u32string chars = FChars.substr(size_t(u.Start), size_t(u.Length));
    std::vector<uint16_t> formats(FCharFormats.begin() + u.Start, FCharFormats.begin() + u.Start + u.Length);
    std::vector<TRichParaFormat> paras(FParas.begin() + u.Para, FParas.begin() + u.Para + u.ParaCount);
    // The widget is shown the range that changed, as for any edit (not the whole text again).
    const Integer dStart = ToDisplay(u.Start), dOld = ToDisplay(u.Start + u.Length) - dStart;
    NoteChange(dStart, dOld, Integer(u.Chars.size()) - CountBreaks(u.Chars, 0, u.Chars.size()));
    // Swaps the saved parts for the current ones, and the replaced parts become the new record.
    // Example: undoing the insert of "xy" at 5 puts back what was there and saves "xy", so the
    // next undo inserts it again.
    ReplaceChars(u.Start, u.Length, u.Chars);
    Splice(FCharFormats, u.Start, u.Length, u.Formats);
    Splice(FParas, u.Para, u.ParaCount, u.Paras);
    u.Length = Integer(u.Chars.size());
    u.ParaCount = Integer(u.Paras.size());
    u.Chars = std::move(chars);
    u.Formats = std::move(formats);
    u.Paras = std::move(paras);
    const Integer s = u.SelStart, l = u.SelLength;
    u.SelStart = FSelStart;
    u.SelLength = FSelLength;
    // The saved selection is clamped to the current text before use.
    FSelStart = std::clamp(s, 0, Integer(FChars.size()));
    FSelLength = std::clamp(l, 0, Integer(FChars.size()) - FSelStart);
    PushText();
    SetModified(true);
    Change();
    return true;
}

void TRichEdit::ClearUndo() {
    TCustomMemo::ClearUndo();
    FUndo = {};
}

// ---- The widget --------------------------------------------------------------------------------

void TRichEdit::CreateWindowHandle(const TCreateParams& Params) {
    TRichEditBackend::CreateWidget(this, Params);
    // A new widget has none of the text yet, so the whole document is made pending.
    FPending = {true, true};
}

void TRichEdit::PushText() { PushDocument(nullptr); }

void TRichEdit::PushDocument(TRichDocument* Whole) {
    if (!HandleAllocated()) {
        // With no widget, nothing is pending; CreateWindowHandle will send the whole document
        // later. The selection is still noted, so OnSelectionChange fires.
        FPending = {};
        NoteSelection();
        return;
    }
    if (FPushHeld > 0) {
        FPushPending = true;
        return;
    }
    if (FPending.Whole || !FPending.Any) {
        // A document made ready by TakeText is moved in as it is. Otherwise the document is built
        // from the current text.
        TRichEditBackend::ShowDocument(this, Whole ? std::move(*Whole) : GetDocument());
    } else {
        TRichEditBackend::Replace(this, FPending.Start, FPending.OldLength,
                                  DisplayDocument(FPending.Start, FPending.Start + FPending.NewLength));
    }
    FPending = {};
    PushSelection();
}

// The argument is not used; the whole document is always shown again.
void TRichEdit::ResetWidget(const std::u32string& /*Shown*/) {
    if (!HandleAllocated()) return;
    TRichEditBackend::ShowDocument(this, GetDocument());
}

void TRichEdit::PushSelection() {
    if (HandleAllocated() && FPushHeld == 0) {
        const Integer s = ToDisplay(FSelStart);
        TRichEditBackend::SetSelection(this, s, ToDisplay(FSelStart + FSelLength) - s);
    }
    NoteSelection();
}

void TRichEdit::PullSelection() {
    // Nothing is read while pushes are held, so the widget's stale selection cannot overwrite
    // FSelStart during TakeText.
    if (!HandleAllocated() || FPushHeld > 0) return;
    Integer s = 0, l = 0;
    if (!TRichEditBackend::GetSelection(this, s, l)) return;
    FSelStart = FromDisplay(s);
    FSelLength = FromDisplay(s + l) - FSelStart;
}

void TRichEdit::NoteSelection() {
    // OnSelectionChange fires only when the start or length actually changes. Any change also
    // drops the typing format.
    if (FSelStart == FLastSelStart && FSelLength == FLastSelLength) return;
    FLastSelStart = FSelStart;
    FLastSelLength = FSelLength;
    FHasTyping = false;
    if (OnSelectionChange) OnSelectionChange(this);
}

void TRichEdit::WidgetSelectionMoved() {
    PullSelection();
    NoteSelection();
}

void TRichEdit::WidgetDropped(const std::string& Rtf, const std::string& Text) {
    // Dropped rich text is used unless the control is plain text. Otherwise the plain text is
    // inserted as a user edit.
    if (!FPlainText && !Rtf.empty()) InsertDocument(ReadRtf(Rtf, FFormats[0]));
    else if (!Text.empty()) EditText(FSelStart, FSelLength, Utf8ToCodePoints(Text), true);
}

void TRichEdit::CMFontChanged(TMessage& Message) {
    TCustomMemo::CMFontChanged(Message);
    const TRichCharFormat f = DefaultFormat();
    // The default format follows the font. The whole document is pushed only if that format
    // actually changed.
    if (FFormats[0] != f) {
        FFormats[0] = f;
        FPending = {true, true};
        PushText();
    }
}

// ---- Clipboard ---------------------------------------------------------------------------------

bool TRichEdit::GetCanPaste() {
    return Clipboard()->HasFormat(CF_TEXT) || Clipboard()->HasFormat(RtfClipboardFormat());
}

void TRichEdit::DefaultHandler(TMessage& Message) {
    switch (Message.Msg) {
    case WM_COPY:
    case WM_CUT: {
        PullSelection();
        if (FSelLength == 0) return;
        if (Message.Msg == WM_CUT && GetReadOnly()) {
            MessageBeep(0);
            return;
        }
        // The selection goes onto the clipboard as both plain text and RTF. The cut removes it
        // only after the clipboard is closed.
        const std::string rtf = WriteRtf(GetSelectionDocument(), FFormats[0]);
        Clipboard()->Open();
        Clipboard()->SetAsText(GetSelText());
        Clipboard()->SetAsBytes(RtfClipboardFormat(), std::vector<uint8_t>(rtf.begin(), rtf.end()));
        Clipboard()->Close();
        if (Message.Msg == WM_CUT) EditText(FSelStart, FSelLength, {}, true);
        return;
    }
    case WM_PASTE: {
        PullSelection();
        if (GetReadOnly()) {
            MessageBeep(0);
            return;
        }
        // RTF is preferred when present and the control is not plain text. Otherwise the base memo
        // pastes the plain text.
        if (!FPlainText && Clipboard()->HasFormat(RtfClipboardFormat())) {
            const std::vector<uint8_t> bytes = Clipboard()->GetAsBytes(RtfClipboardFormat());
            InsertDocument(ReadRtf(std::string(bytes.begin(), bytes.end()), FFormats[0]));
            return;
        }
        TCustomMemo::DefaultHandler(Message);
        return;
    }
    default: TCustomMemo::DefaultHandler(Message);
    }
}

// ---- Loading and saving ------------------------------------------------------------------------

void TRichEdit::LoadData(const std::string& Data) {
    TakeText(ReadyData(Data, FPlainText, FFormats, GetCharCase()));
}

bool TRichEdit::LoadFromFileWhile(const std::string& FileName, const std::function<bool()>& Waiting) {
    auto file = std::make_unique<TFileStream>(FileName, fmOpenRead | fmShareDenyWrite);
    // Files of up to 256 KiB are loaded at once, on this thread.
    if (file->GetSize() <= kBackgroundLoadBytes) {
        FRichLines->LoadFromStream(file.get());
        return true;
    }
    // Those abandoned before that have ended go.
    std::erase_if(FAbandoned, [](const std::shared_ptr<TLoadJob>& J) {
        if (!J->Done) return false;
        J->Worker.join();
        return true;
    });
    auto job = std::make_shared<TLoadJob>();
    job->File = std::move(file);
    job->PlainText = FPlainText;
    job->Formats = FFormats;
    job->Case = GetCharCase();
    // The worker touches nothing but the job; the queued call wakes this thread's loop.
    job->Worker = std::thread([j = job.get()] {
        try {
            std::string data(size_t(std::max<Int64>(0, j->File->GetSize())), '\0');
            size_t got = 0;
            while (got < data.size()) {
                const Int64 n = j->File->Read(data.data() + got, Int64(data.size() - got));
                if (n <= 0) break;
                got += size_t(n);
            }
            data.resize(got);
            j->File.reset();
            j->Ready = ReadyData(data, j->PlainText, std::move(j->Formats), j->Case);
        } catch (...) {
            j->Error = std::current_exception();
        }
        j->Done = true;
        // An empty queued call, so that a loop waiting in Waiting wakes up once the job is done.
        TThread::Queue(nullptr, [] {});
    });
    FLoading = job;
    const uint64_t changes = FTextChanges;
    // (A turn of the caller's loop at least: the load is one on a worker.)
    bool waited = true;
    do {
        // Waiting runs at least once. The wait ends early if Waiting returns false, if the text
        // changed meanwhile, or if another load replaced FLoading.
        waited = Waiting() && FTextChanges == changes && FLoading == job;
    } while (waited && !job->Done);
    if (FLoading == job) FLoading.reset();
    // An unfinished, abandoned or overtaken job is kept in FAbandoned, and false is returned with
    // the text unchanged.
    if (!job->Done || !waited || FTextChanges != changes) {
        FAbandoned.push_back(job);
        return false;
    }
    job->Worker.join();
    // An exception from the worker is raised again here, on the caller's thread.
    if (job->Error) std::rethrow_exception(job->Error);
    TakeText(std::move(job->Ready));
    return true;
}

bool TRichEdit::AcceptUserEdit(Integer, Integer, const std::u32string&) {
    // User edits are refused while a load is waiting on its worker.
    return !FLoading;
}

std::string TRichEdit::SaveData() const {
    // Plain-text controls write the characters back in the encoding that was detected on load.
    if (FPlainText) return EncodePlainText(FChars, FEncoding);
    TRichCharFormat def = FFormats[0];
    // The RTF default format gets the font name when its own name is empty, as GetName reports it.
    if (def.Name.empty()) def.Name = GetFont()->GetName();
    TRichDocument doc = GetDocument();
    if (FPlainLines) EndAtLastLine(doc);
    return WriteRtf(doc, def);
}

// Printing a rich edit's document: paragraphs wrapped at the page's width with each run in its
// own font, size, style and colour, each in its own direction and aligned as it says, bullets
// before bulleted paragraphs, pages filled from the top.

#include <algorithm>
#include <vector>

#include "framework/printers.h"
#include "framework/rich_edit.h"
#include "framework/rich_edit_backend.h"

namespace {

// A word (with the blanks after it) in one format; a line break inside a paragraph ends a line.
struct TPrintWord {
    std::string Text;
    TRichCharFormat Format;
    bool Break = false;
};

struct TPrintLine {
    std::vector<std::pair<TPrintWord, Integer>> Words;  // with their widths
    Integer Width = 0;
    Integer Height = 0;
};

// The words of a paragraph: runs split after each blank, tabs as four blanks.
std::vector<TPrintWord> Words(const TRichParagraph& Para) {
    std::vector<TPrintWord> words;
    for (const TRichRun& run : Para.Runs) {
        std::string word;
        auto flush = [&] {
            if (!word.empty()) words.push_back({word, run.Format});
            word.clear();
        };
        for (size_t i = 0; i < run.Text.size(); ++i) {
            if (run.Text.compare(i, 3, "\u2028") == 0) {
                flush();
                words.push_back({"", run.Format, true});
                i += 2;
                continue;
            }
            const char c = run.Text[i];
            word += c == '\t' ? std::string("    ") : std::string(1, c);
            if (c == ' ' || c == '\t') flush();
        }
        flush();
    }
    return words;
}

}  // namespace

void TRichEdit::Print(const std::string& Caption) {
    TPrinter* printer = Printer();
    printer->SetTitle(Caption);
    const TRichDocument doc = GetDocument();
    printer->BeginDoc();
    try {
        TCanvas* canvas = printer->GetCanvas();
        // The canvas takes a run's format over the control's font.
        auto use = [&](const TRichCharFormat& F) {
            TFont* font = canvas->GetFont();
            font->Assign(GetFont());
            if (!F.Name.empty()) font->SetName(F.Name);
            font->SetSize(std::max(1, (F.HalfPoints + 1) / 2));
            font->SetStyle(F.Style);
            font->SetColor(F.Color == clRichAuto ? clBlack : F.Color);
        };
        const Integer width = printer->GetPageWidth();
        const Integer height = printer->GetPageHeight();
        Integer y = 0;
        auto emit = [&](const TPrintLine& Line, TRichAlignment Align, bool RightToLeft) {
            if (y > 0 && y + Line.Height > height) {
                printer->NewPage();
                canvas = printer->GetCanvas();
                y = 0;
            }
            // A right-to-left paragraph starts at the right edge: its alignment is mirrored, as
            // the viewer shows it.
            const bool atRight = RightToLeft ? Align == raLeft || Align == raJustify : Align == raRight;
            Integer x = atRight ? width - Line.Width : Align == raCenter ? (width - Line.Width) / 2 : 0;
            // Words of one line stand on a common base line.
            auto baseline = [&] { return y + Line.Height - canvas->TextHeight("Wg"); };
            if (!RightToLeft) {
                for (const auto& [word, w] : Line.Words) {
                    use(word.Format);
                    canvas->TextOut(x, baseline(), word.Text);
                    x += w;
                }
            } else {
                // The words of one format are drawn as one text, which the canvas lays out in the
                // order it reads (its punctuation and any numbers or Latin words among it where
                // they belong); such pieces follow one another leftwards.
                Integer right = x + Line.Width;
                for (size_t i = 0; i < Line.Words.size();) {
                    const TRichCharFormat& format = Line.Words[i].first.Format;
                    std::string text;
                    Integer w = 0;
                    for (; i < Line.Words.size() && Line.Words[i].first.Format == format; ++i) {
                        text += Line.Words[i].first.Text;
                        w += Line.Words[i].second;
                    }
                    use(format);
                    right -= w;
                    canvas->TextOut(right, baseline(), text);
                }
            }
            y += Line.Height;
        };
        for (const TRichParagraph& para : doc.Paragraphs) {
            // Each paragraph reads in its own direction, found as the viewer finds it.
            const bool rightToLeft = TRichEditBackend::RightToLeft(para.Text());
            std::vector<TPrintWord> words = Words(para);
            const TRichCharFormat first = para.Runs.empty() ? DefaultFormat() : para.Runs.front().Format;
            if (para.Format.Bullet) words.insert(words.begin(), {"\u2022 ", first});
            TPrintLine line;
            use(first);
            line.Height = canvas->TextHeight("Wg");
            for (const TPrintWord& word : words) {
                if (word.Break) {
                    emit(line, para.Format.Alignment, rightToLeft);
                    line = TPrintLine{};
                    use(word.Format);
                    line.Height = canvas->TextHeight("Wg");
                    continue;
                }
                use(word.Format);
                const Integer w = canvas->TextWidth(word.Text);
                if (!line.Words.empty() && line.Width + w > width) {
                    emit(line, para.Format.Alignment, rightToLeft);
                    line = TPrintLine{};
                }
                line.Words.emplace_back(word, w);
                line.Width += w;
                line.Height = std::max(line.Height, canvas->TextHeight("Wg"));
            }
            emit(line, para.Format.Alignment, rightToLeft);
        }
        printer->EndDoc();
    } catch (...) {
        if (printer->GetPrinting()) printer->Abort();
        throw;
    }
}

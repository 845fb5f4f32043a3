#include "framework/rich_edit.h"

#include <algorithm>
#include <vector>

#include "framework/printers.h"

namespace {

// The length of the first UTF-8 character of Text from Pos.
size_t CharLength(const std::string& Text, size_t Pos) {
    size_t n = 1;
    while (Pos + n < Text.size() && (static_cast<unsigned char>(Text[Pos + n]) & 0xC0) == 0x80) ++n;
    return n;
}

// Line broken into pieces no wider than Width: after the last blank that fits, else after the
// last character that fits (at least one a piece).
std::vector<std::string> WrapLine(TCanvas* Canvas, const std::string& Line, Integer Width) {
    std::vector<std::string> pieces;
    std::string rest = Line;
    while (Canvas->TextWidth(rest) > Width) {
        size_t fit = 0, blank = std::string::npos;
        for (size_t pos = 0; pos < rest.size();) {
            const size_t next = pos + CharLength(rest, pos);
            if (Canvas->TextWidth(rest.substr(0, next)) > Width) break;
            if (rest[pos] == ' ') blank = pos;
            fit = next;
            pos = next;
        }
        if (fit == 0) fit = CharLength(rest, 0);
        const size_t cut = blank != std::string::npos && blank > 0 ? blank : fit;
        pieces.push_back(rest.substr(0, cut));
        rest = rest.substr(cut < rest.size() && rest[cut] == ' ' ? cut + 1 : cut);
    }
    pieces.push_back(rest);
    return pieces;
}

}  // namespace

TRichEdit::TRichEdit(TComponent* AOwner) : TCustomMemo(AOwner) {
    SetReadOnly(true);
    SetScrollBars(ssBoth);
}

Integer TRichEdit::GetTextLength() {
    Integer count = 0;
    for (unsigned char c : GetText())
        if ((c & 0xC0) != 0x80) ++count;
    return count;
}

void TRichEdit::Print(const std::string& Caption) {
    TPrinter* printer = Printer();
    printer->SetTitle(Caption);
    printer->BeginDoc();
    try {
        TCanvas* canvas = printer->GetCanvas();
        canvas->GetFont()->Assign(GetFont());
        const Integer width = printer->GetPageWidth();
        const Integer height = printer->GetPageHeight();
        const Integer lineHeight = std::max<Integer>(1, canvas->TextHeight("Wg"));
        Integer y = 0;
        TStrings* lines = GetLines();
        for (Integer i = 0; i < lines->GetCount(); ++i) {
            for (const std::string& piece : WrapLine(canvas, lines->Get(i), width)) {
                if (y > 0 && y + lineHeight > height) {
                    printer->NewPage();
                    canvas = printer->GetCanvas();
                    canvas->GetFont()->Assign(GetFont());
                    y = 0;
                }
                canvas->TextOut(0, y, piece);
                y += lineHeight;
            }
        }
        printer->EndDoc();
    } catch (...) {
        if (printer->GetPrinting()) printer->Abort();
        throw;
    }
}

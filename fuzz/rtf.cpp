// The RTF reader and writer under a fuzzer: whatever is read writes as RTF that reads back as the
// same paragraphs, texts and formats (font faces aside: the writer leaves out what a face name
// cannot hold in RTF), and the plain text codec gives back the bytes it decoded.

#include <cstdint>
#include <string>

#include "framework/rich_text.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::string_view input(reinterpret_cast<const char*>(Data), Size);
    const TRichDocument doc = ReadRtf(input);
    FUZZ_CHECK(!doc.Paragraphs.empty());
    const TRichDocument back = ReadRtf(WriteRtf(doc));
    FUZZ_CHECK(back.Paragraphs.size() == doc.Paragraphs.size());
    for (size_t i = 0; i < doc.Paragraphs.size(); ++i) {
        const TRichParagraph& a = doc.Paragraphs[i];
        const TRichParagraph& b = back.Paragraphs[i];
        FUZZ_CHECK(a.Format == b.Format);
        FUZZ_CHECK(a.Runs.size() == b.Runs.size());
        for (size_t r = 0; r < a.Runs.size(); ++r) {
            FUZZ_CHECK(a.Runs[r].Text == b.Runs[r].Text);
            FUZZ_CHECK(a.Runs[r].Format.HalfPoints == b.Runs[r].Format.HalfPoints);
            FUZZ_CHECK(a.Runs[r].Format.Style == b.Runs[r].Format.Style);
            FUZZ_CHECK(a.Runs[r].Format.Color == b.Runs[r].Format.Color);
        }
    }
    TPlainTextEncoding encoding;
    const std::u32string text = DecodePlainText(input, encoding);
    if (input.find('\r') == std::string_view::npos)
        FUZZ_CHECK(EncodePlainText(text, encoding) == input);
    return 0;
}

// The RTF reader and writer under a fuzzer: whatever is read writes as RTF that reads back as the
// same paragraphs, texts and formats (font faces aside: the writer leaves out what a face name
// cannot hold in RTF and writes a run without a face in the default one, so runs that differed
// only in their face may join) and names nothing the document lacks (all it writes, it reads), and
// the plain text codec gives back the bytes it decoded.

#include <cstdint>
#include <string>
#include <vector>

#include "framework/rich_text.h"
#include "fuzz/fuzz_check.h"

namespace {

// A paragraph's runs with their faces left out, neighbours of one format joined.
std::vector<TRichRun> Faceless(const TRichParagraph& Paragraph) {
    std::vector<TRichRun> runs;
    for (TRichRun r : Paragraph.Runs) {
        r.Format.Name.clear();
        if (!runs.empty() && runs.back().Format == r.Format) runs.back().Text += r.Text;
        else runs.push_back(std::move(r));
    }
    return runs;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::string_view input(reinterpret_cast<const char*>(Data), Size);
    const TRichDocument doc = ReadRtf(input);
    FUZZ_CHECK(!doc.Paragraphs.empty());
    const TRichDocument back = ReadRtf(WriteRtf(doc));
    FUZZ_CHECK(back.Dropped.empty());
    FUZZ_CHECK(back.Paragraphs.size() == doc.Paragraphs.size());
    for (size_t i = 0; i < doc.Paragraphs.size(); ++i) {
        FUZZ_CHECK(doc.Paragraphs[i].Format == back.Paragraphs[i].Format);
        const std::vector<TRichRun> a = Faceless(doc.Paragraphs[i]);
        const std::vector<TRichRun> b = Faceless(back.Paragraphs[i]);
        FUZZ_CHECK(a.size() == b.size());
        for (size_t r = 0; r < a.size(); ++r) {
            FUZZ_CHECK(a[r].Text == b[r].Text);
            FUZZ_CHECK(a[r].Format == b[r].Format);
        }
    }
    TPlainTextEncoding encoding;
    const std::u32string text = DecodePlainText(input, encoding);
    if (input.find('\r') == std::string_view::npos)
        FUZZ_CHECK(EncodePlainText(text, encoding) == input);
    return 0;
}

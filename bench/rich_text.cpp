// Rich text: reading 5 MB of RTF into the document against unrtf's text conversion of the same
// file (at most 1.0), and editing in the rich edit control, 10 MB of plain text against 1 MB and
// 2 MB of RTF against 200 KB (each at most 12): the text shown, the caret to the end, one typed
// character and one selection change.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "bench/peer_timing.h"
#include "framework/file_utils.h"
#include "framework/forms.h"
#include "framework/rich_edit.h"
#include "framework/testing/ui_test.h"

namespace {

// A document of about Bytes bytes of RTF: paragraphs of runs in a few faces, sizes, styles and
// colours, some aligned or bulleted, with accented and other characters.
TRichDocument MakeDocument(size_t Bytes) {
    TRichDocument doc;
    const char* faces[] = {"DejaVu Sans", "DejaVu Serif", "Liberation Mono"};
    const TColor colours[] = {clRichAuto, TColor(0x0000C0), TColor(0x008000)};
    size_t size = 0;
    for (int p = 0; size < Bytes; ++p) {
        doc.NewParagraph({TRichAlignment(p % 4), p % 7 == 0});
        for (int r = 0; r < 6; ++r) {
            TRichCharFormat f;
            f.Name = faces[(p + r) % 3];
            f.HalfPoints = 20 + 2 * (r % 3);
            if (r % 2) f.Style.Include(fsBold);
            if (r % 3 == 1) f.Style.Include(fsItalic);
            f.Color = colours[(p + r) % 3];
            const std::string text = "Paragraph " + std::to_string(p) + " run " + std::to_string(r) +
                                     " caf\xC3\xA9 na\xC3\xAFve \xE2\x82\xAC \xE4\xBD\xA0 text {with} braces\\ ";
            doc.Append(text, f);
            size += text.size() + 40;
        }
    }
    return doc;
}

std::string PlainText(size_t Bytes) {
    std::string s;
    const std::string line = "The quick brown fox jumps over the lazy dog, caf\xC3\xA9 and na\xC3\xAFve.\n";
    while (s.size() < Bytes) s += line;
    return s;
}

// The control shows the file, the caret goes to the end, a character is typed, the selection
// changes.
double EditRun(TForm* Form, const std::string& File, bool Plain) {
    auto* edit = new TRichEdit(Form);
    edit->SetParent(Form);
    edit->SetBounds(0, 0, 800, 600);
    uitest::ProcessEvents();
    edit->SetFocus();
    // With RICH_TEXT_PHASES set, each step's time is printed too.
    const bool phases = std::getenv("RICH_TEXT_PHASES") != nullptr;
    const auto t0 = bench::Clock::now();
    auto step = t0;
    auto phase = [&](const char* Name) {
        const auto now = bench::Clock::now();
        if (phases) std::printf("    %s %s: %.1f ms\n", File.c_str(), Name, bench::Ms(step, now));
        step = now;
    };
    edit->SetPlainText(Plain);
    edit->GetLines()->LoadFromFile(File);
    uitest::ProcessEvents();
    phase("show");
    edit->SetSelStart(edit->GetTextLength());
    uitest::ProcessEvents();
    phase("caret to the end");
    uitest::TypeText(edit, "x");
    uitest::ProcessEvents();
    phase("typed character");
    edit->SetSelStart(edit->GetTextLength() / 2);
    edit->SetSelLength(10);
    uitest::ProcessEvents();
    phase("selection change");
    const double t = bench::Ms(t0, bench::Clock::now());
    Form->SetFocus();
    edit->Free();
    uitest::ProcessEvents();
    return t;
}

double EditBest(TForm* Form, const std::string& File, bool Plain) {
    double best = 1e300;
    for (int r = 0; r < 3; ++r) best = std::min(best, EditRun(Form, File, Plain));
    return best;
}

void WriteFile(const std::string& Name, const std::string& Data) { std::ofstream(Name, std::ios::binary) << Data; }

}  // namespace

int main(int argc, char** argv) {
    uitest::Start();
    const std::string work = IncludeTrailingPathDelimiter(argc > 1 ? argv[1] : GetTempPath()) + "rich_text_bench_" +
                             std::to_string(getpid()) + "/";
    ForceDirectories(work);
    bool met = true;

    const std::string rtf5 = work + "read.rtf";
    WriteFile(rtf5, WriteRtf(MakeDocument(5u << 20)));
    std::ifstream in(rtf5, std::ios::binary);
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t paragraphs = 0;
    const double ours = bench::Best(3, [&] { paragraphs = ReadRtf(data).Paragraphs.size(); });
    const double peer = bench::RunBest("unrtf --nopict --text '" + rtf5 + "' > /dev/null 2>&1");
    bench::Report("read 5 MB", ours, "unrtf --text", peer);
    if (peer > 0 && ours > peer) met = false;
    std::printf("  (%zu paragraphs, %ld bytes)\n", paragraphs, bench::FileSize(rtf5));
    std::fflush(stdout);

    auto* form = new TForm(nullptr);
    form->SetBounds(0, 0, 820, 620);
    form->Show();
    const std::string plain10 = work + "plain10.txt", plain1 = work + "plain1.txt";
    WriteFile(plain10, PlainText(10u << 20));
    WriteFile(plain1, PlainText(1u << 20));
    met &= bench::ScalingLine("edit plain 10 MB vs 1 MB", EditBest(form, plain10, true), "1 MB",
                              EditBest(form, plain1, true), 12);
    const std::string rtf2 = work + "rich2.rtf", rtf200 = work + "rich200.rtf";
    WriteFile(rtf2, WriteRtf(MakeDocument(2u << 20)));
    WriteFile(rtf200, WriteRtf(MakeDocument(200u << 10)));
    met &= bench::ScalingLine("edit rtf 2 MB vs 200 KB", EditBest(form, rtf2, false), "200 KB",
                              EditBest(form, rtf200, false), 12);
    delete form;

    for (const std::string& f : {rtf5, plain10, plain1, rtf2, rtf200}) std::remove(f.c_str());
    RemoveDir(work);
    std::printf("%s\n", met ? "rich text targets met" : "rich text targets NOT met");
    return 0;
}

// The main window's text view opening a text file until it has painted the file's beginning,
// against Qt's own plain text view (QPlainTextEdit, the peer, compiled into this program only from
// the Qt backend's folder) reading the same file and painting its first screen at the same size.
// Either goes on with the rest after its first paint: the peer lays out the lines below the screen
// as they are needed, the view appends the rest of a large text to what it shows in steps on the
// loop. The time is from choosing the file to the view's first paint of it (the view shows the
// file's beginning, or all of it when that is small); each run then still waits until the view
// has the whole text and checks that it does. The lines:
//   "text view 2 MB one line": a file of one line of 2 MB (a minified page, a log without breaks);
//   "text view 50,000 lines": a file of 2.6 MB in 50,000 lines of varied length;
// each at most 1.5 times the peer; and "text view growth 200 KB to 2 MB" of one line (at most
// 12). Then "text view longest step" of each of them and of two rich texts, the same texts as RTF
// ("rich text one line", in runs of two formats, and "rich text 50,000 paragraphs"): the longest
// the window is held from choosing the file until the view has all of it (a stretch of the load
// in which its loop, which turns while a worker reads the file, took up no work; each step of
// the loop after it; the paint), the worst of three runs, at most 100 ms, against the peer's
// whole load (Qt's rich text view, QTextEdit, shows the same texts as HTML). A timer ticks every
// 10 ms meanwhile, as a window's own timers do. The view is 1000 x 700 and wraps its lines, as
// the window shows text by default.
//   text_view [WORK_FOLDER]   (default: text-view-bench beside the program)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/app_paths.h"
#include "app/main_window.h"
#include "app/program.h"
#include "bench/peer_timing.h"
#include "bench/window_bench.h"
#include "components/shell_tree.h"
#include "framework/file_utils.h"
#include "framework/loop_timing.h"
#include "framework/qt/bench/text_view_peer.h"
#include "framework/rich_edit.h"
#include "framework/rich_edit_backend.h"
#include "framework/sysutils.h"
#include "framework/testing/ui_test.h"

namespace {

constexpr Integer ViewW = 1000, ViewH = 700;

// Text of about Bytes bytes: words, punctuation and a few accented letters; a line break after
// every LineWords words when LineWords is positive (the lines' lengths vary with the words).
std::string MakeText(size_t Bytes, int LineWords) {
    static const char* const words[] = {"lorem",      "ipsum", "dolor",        "sit",     "amet,",       "caf\xC3\xA9",
                                        "{\"id\":",   "42,",   "na\xC3\xAFve", "elit.",   "consectetur", "x",
                                        "adipiscing", "sed",   "do",           "eiusmod", "tempor;",     "<div>"};
    std::string s;
    s.reserve(Bytes + 64);
    unsigned n = 0, seed = 7;
    while (s.size() < Bytes) {
        seed = seed * 1103515245u + 12345u;
        s += words[(seed >> 16) % (sizeof words / sizeof *words)];
        ++n;
        if (LineWords > 0 && n % unsigned(LineWords + int(seed >> 28) % 5 - 2) == 0)
            s += '\n';
        else
            s += ' ';
    }
    return s;
}

// Text as RTF: a paragraph for each line, every eighth word switching bold on or off.
std::string ToRtf(const std::string& Text) {
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 ";
    bool bold = false;
    unsigned words = 0;
    for (char c : Text) {
        if (c == '\n') {
            rtf += "\\par\n";
        } else if (c == ' ' && ++words % 8 == 0) {
            bold = !bold;
            rtf += bold ? " \\b " : " \\b0 ";
        } else {
            if (c == '{' || c == '}' || c == '\\') rtf += '\\';
            rtf += c;
        }
    }
    return rtf + "}";
}

// The same as HTML, for Qt's rich text view.
std::string ToHtml(const std::string& Text) {
    std::string html = "<html><body style=\"font-family: Arial; font-size: 10pt\"><p>";
    bool bold = false;
    unsigned words = 0;
    for (char c : Text) {
        if (c == '\n') {
            html += bold ? "</b></p>\n<p><b>" : "</p>\n<p>";
        } else if (c == ' ' && ++words % 8 == 0) {
            bold = !bold;
            html += bold ? " <b>" : "</b> ";
        } else if (c == '<') {
            html += "&lt;";
        } else if (c == '>') {
            html += "&gt;";
        } else if (c == '&') {
            html += "&amp;";
        } else {
            html += c;
        }
    }
    return html + (bold ? "</b></p></body></html>" : "</p></body></html>");
}

void WriteFile(const std::string& Name, const std::string& Data) {
    std::ofstream(Name, std::ios::binary) << Data;
}

// The window on Folder, its text view ViewW x ViewH.
void StartWindow(const std::string& Folder, const std::string& Sizer) {
    bench::StartWindowOn(Folder, {{"TextFormat", "*.txt;*.rtf;*.doc;#3#3#0#"}});
    // A small file puts the text view on the screen, where the window is sized around it.
    frmMain->LoadFile(Sizer, lhDirect);
    uitest::IdleTurns(2);
    TRichEdit* view = frmMain->RTFPanel;
    frmMain->SetClientWidth(frmMain->GetClientWidth() + ViewW - view->GetWidth());
    frmMain->SetClientHeight(frmMain->GetClientHeight() + ViewH - view->GetHeight());
    uitest::IdleTurns(2);
    if (view->GetWidth() != ViewW || view->GetHeight() != ViewH)
        std::fprintf(stderr, "the text view is %d x %d\n", int(view->GetWidth()), int(view->GetHeight()));
}

// Runs the loop as bench::RunLoopUntil does; answers the longest turn in milliseconds.
double LongestTurnMs(const std::function<bool()>& Done, double TimeoutMs) {
    TTimer tick(nullptr);
    tick.SetInterval(10);
    tick.OnTimer = [](TObject*) {};
    double longest = 0;
    const auto end = bench::Clock::now() + std::chrono::duration<double, std::milli>(TimeoutMs);
    while (!Done() && bench::Clock::now() < end) {
        const auto t = bench::Clock::now();
        Application->HandleMessage();
        longest = std::max(longest, bench::Ms(t, bench::Clock::now()));
    }
    return longest;
}

// The longest stretch of the pieces of work in Work, each of the loop itself (depth 0) with those
// nested in it, in which no piece started or ended: the window held.
double LongestHold(const std::vector<TLoopWork>& Work) {
    double longest = 0;
    for (const TLoopWork& top : Work) {
        if (top.Depth != 0) continue;
        std::vector<double> points{top.Start, top.End};
        for (const TLoopWork& w : Work)
            if (w.Depth > 0 && w.Start >= top.Start && w.End <= top.End) points.insert(points.end(), {w.Start, w.End});
        std::sort(points.begin(), points.end());
        for (size_t i = 1; i < points.size(); ++i) longest = std::max(longest, points[i] - points[i - 1]);
    }
    return longest;
}

struct TOpening {
    // Milliseconds from choosing the file to the text view's first paint of it (its steps on the
    // loop until it shows the file's beginning included), the best of three runs; negative when
    // the view did not then come to show the whole file.
    double FirstPaint = 1e300;
    // The longest the window was held meanwhile, until the view had the whole file: the load, a
    // turn of the loop or the paint; the worst of the three runs.
    double LongestStep = 0;
};

// Opens File three times, each after the window showed Other; Chars: the characters the view is
// to show (a negative number: not checked).
TOpening Open(const std::string& File, Integer Chars, const std::string& Other) {
    TOpening o;
    for (int r = 0; r < 3; ++r) {
        // Another file first: the window does not load again the file it shows.
        frmMain->LoadFile(Other, lhDirect);
        bench::RunLoopUntil([&] { return !TRichEditBackend::Filling(frmMain->RTFPanel); }, 600000);
        uitest::IdleTurns(2);
        TTimer tick(nullptr);
        tick.SetInterval(10);
        tick.OnTimer = [](TObject*) {};
        std::vector<TLoopWork> work;
        SetLoopObserver([&](const TLoopWork& W) { work.push_back(W); });
        const auto t0 = bench::Clock::now();
        {
            // (As the click that chose the file, the load is work of the loop.)
            TLoopWorkScope choosing(lwInput);
            frmMain->LoadFile(File, lhDirect);
        }
        const auto loaded = bench::Clock::now();
        SetLoopObserver(nullptr);
        TRichEdit* view = frmMain->RTFPanel;
        double longest =
            LongestTurnMs([&] { return TRichEditBackend::ShowingPart(view) || !TRichEditBackend::Filling(view); }, 600000);
        const auto shown = bench::Clock::now();
        view->Repaint();
        const auto painted = bench::Clock::now();
        longest = std::max({longest, LongestHold(work), bench::Ms(shown, painted),
                            LongestTurnMs([&] { return !TRichEditBackend::Filling(view); }, 600000)});
        // With TEXT_VIEW_PHASES set, the time of each phase is printed too (until the view shows the
        // file's beginning, its paint, and until the view has the whole text), and the longest turn
        // of the loop until then and in the 3 s after (where the widget lays the text out).
        if (std::getenv("TEXT_VIEW_PHASES")) {
            const auto whole = bench::Clock::now();
            const double after = LongestTurnMs([] { return false; }, 3000);
            std::printf("    %s: loaded %.1f ms (held at most %.1f ms), shown %.1f ms, painted %.1f ms, whole text %.1f "
                        "ms; longest step %.1f ms, after %.1f ms\n",
                        File.c_str(), bench::Ms(t0, loaded), LongestHold(work), bench::Ms(loaded, shown),
                        bench::Ms(shown, painted), bench::Ms(t0, whole), longest, after);
        }
        if (TRichEditBackend::Filling(view) || (Chars >= 0 && view->GetTextLength() != Chars)) {
            std::fprintf(stderr, "%s: the view shows %d of %d characters\n", File.c_str(), int(view->GetTextLength()),
                         int(Chars));
            o.FirstPaint = -1;
            return o;
        }
        o.FirstPaint = std::min(o.FirstPaint, bench::Ms(t0, painted));
        o.LongestStep = std::max(o.LongestStep, longest);
    }
    return o;
}

// "text view longest step, WHAT: ours X ms, PEER Y ms, ratio R (ours at most 100 ms) met"; true
// when met.
bool LongestStepLine(const std::string& What, const TOpening& Ours, const char* Peer, double PeerMs) {
    const bool met = Ours.FirstPaint > 0 && Ours.LongestStep <= 100;
    std::printf("text view longest step, %s: ours %.1f ms, %s %.1f ms, ratio %.2f (ours at most 100 ms) %s\n",
                What.c_str(), Ours.LongestStep, Peer, PeerMs, Ours.LongestStep / PeerMs, met ? "met" : "NOT met");
    return met;
}

// Characters of UTF-8 text, a line break (LF) counting two as the view keeps it (CR LF).
Integer CharCount(const std::string& Text) {
    Integer n = 0;
    for (unsigned char c : Text) n += (c & 0xC0) != 0x80 ? (c == '\n' ? 2 : 1) : 0;
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    signalcleanup::UsePrivateRuntimeFolder();
    uitest::Start();
    const std::string work = IncludeTrailingPathDelimiter(
        argc > 1 ? argv[1] : (std::filesystem::canonical("/proc/self/exe").parent_path() / "text-view-bench").string());
    bench::GiveProgramNoArguments(argv[0]);
    bench::UseWorkFolder(work);

    const std::string texts = work + "texts/";
    std::filesystem::create_directories(texts);
    struct TFile {
        const char* Name;
        std::string Text;
    } files[] = {{"a-sizer.txt", MakeText(1000, 10)},
                 {"line-2m.txt", MakeText(2u << 20, 0)},
                 {"line-200k.txt", MakeText(200u << 10, 0)},
                 // 50,000 lines of about 52 bytes.
                 {"lines-50000.txt", MakeText(2600u << 10, 9)}};
    for (const TFile& f : files) WriteFile(texts + f.Name, f.Text);
    // The rich texts: the 2 MB line as one paragraph in runs of two formats, and the 50,000 lines
    // as paragraphs; and the same as HTML for the peer.
    const TFile rich[] = {{"rtf-line-2m.rtf", ToRtf(files[1].Text)}, {"rtf-lines.rtf", ToRtf(files[3].Text)},
                          {"html-line-2m.html", ToHtml(files[1].Text)}, {"html-lines.html", ToHtml(files[3].Text)}};
    for (const TFile& f : rich) WriteFile(texts + f.Name, f.Text);
    std::printf("(%s lines in the 50,000-line file)\n",
                std::to_string(std::count(files[3].Text.begin(), files[3].Text.end(), '\n')).c_str());

    StartWindow(texts, texts + files[0].Name);
    TRichEdit* view = frmMain->RTFPanel;
    const std::string face = view->GetFont()->GetName();
    const int points = view->GetFont()->GetSize();
    bool met = true;
    const TOpening one = Open(texts + files[1].Name, CharCount(files[1].Text), texts + files[0].Name);
    const double onePeer = lumora_bench::QtPlainTextViewMs(texts + files[1].Name, ViewW, ViewH, face, points, 3);
    met &= bench::ScalingLine("text view 2 MB one line", one.FirstPaint, "QPlainTextEdit", onePeer, 1.5) &&
           one.FirstPaint > 0;
    const TOpening lines = Open(texts + files[3].Name, CharCount(files[3].Text), texts + files[0].Name);
    const double linesPeer = lumora_bench::QtPlainTextViewMs(texts + files[3].Name, ViewW, ViewH, face, points, 3);
    met &= bench::ScalingLine("text view 50,000 lines", lines.FirstPaint, "QPlainTextEdit", linesPeer, 1.5) &&
           lines.FirstPaint > 0;
    const TOpening small = Open(texts + files[2].Name, CharCount(files[2].Text), texts + files[0].Name);
    met &= bench::ScalingLine("text view growth 200 KB to 2 MB", one.FirstPaint, "200 KB", small.FirstPaint, 12) &&
           small.FirstPaint > 0;
    const TOpening richOne = Open(texts + rich[0].Name, -1, texts + files[0].Name);
    const double richOnePeer = lumora_bench::QtRichTextViewMs(texts + rich[2].Name, ViewW, ViewH, face, points, 3);
    const TOpening richLines = Open(texts + rich[1].Name, -1, texts + files[0].Name);
    const double richLinesPeer = lumora_bench::QtRichTextViewMs(texts + rich[3].Name, ViewW, ViewH, face, points, 3);
    met &= LongestStepLine("2 MB one line", one, "QPlainTextEdit", onePeer);
    met &= LongestStepLine("50,000 lines", lines, "QPlainTextEdit", linesPeer);
    met &= LongestStepLine("rich text one line", richOne, "QTextEdit", richOnePeer);
    met &= LongestStepLine("rich text 50,000 paragraphs", richLines, "QTextEdit", richLinesPeer);
    FreeProgramForms();
    std::printf("%s\n", met ? "text view targets met" : "text view targets NOT met");
    return 0;
}

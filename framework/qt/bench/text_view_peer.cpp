/*
 * Times Qt's plain and rich text views as benchmark peers. A single template builds a fresh view
 * for each run, shows it and lets pending events settle. It then times reading the file, handing
 * the text to the view through a caller-given function, and forcing a synchronous repaint, keeping
 * the best run. The two exported functions differ only in the view type and in whether the text is
 * set as plain text or as HTML.
 */
#include "framework/qt/bench/text_view_peer.h"

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <algorithm>
#include <chrono>

namespace {

// Milliseconds from reading File to the first paint of a View that Show gives its text, the best
// of Runs; negative when the file cannot be read.
template <class View, class Show>
double ViewMs(const std::string& File, int Width, int Height, const std::string& Face, int Points, int Runs,
              Show ShowText) {
    // Starts above any real time so the first run always replaces it; with Runs of 0 or less,
    // 1e300 is returned.
    double best = 1e300;
    for (int r = 0; r < Runs; ++r) {
        View view;
        view.setFrameStyle(QFrame::NoFrame);
        view.setFont(QFont(QString::fromStdString(Face), Points));
        view.setLineWrapMode(View::WidgetWidth);
        view.resize(Width, Height);
        view.show();
        // Lets the show and resize events finish before the clock starts, so window setup is not
        // timed.
        QApplication::processEvents();
        const auto start = std::chrono::steady_clock::now();
        QFile f(QString::fromStdString(File));
        // A read failure returns -1 at once on any run, even after earlier runs succeeded, since
        // the file is opened inside each timed run.
        if (!f.open(QIODevice::ReadOnly)) return -1;
        ShowText(view, QString::fromUtf8(f.readAll()));
        // Layout and other queued work caused by setting the text is handled before the forced
        // repaint, so both fall inside the timing.
        QApplication::processEvents();
        view.viewport()->repaint();
        const auto end = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::milli>(end - start).count());
    }
    return best;
}

}  // namespace

double lumora_bench::QtPlainTextViewMs(const std::string& File, int Width, int Height, const std::string& Face,
                                       int Points, int Runs) {
    return ViewMs<QPlainTextEdit>(File, Width, Height, Face, Points, Runs,
                                  [](QPlainTextEdit& View, const QString& Text) { View.setPlainText(Text); });
}

double lumora_bench::QtRichTextViewMs(const std::string& File, int Width, int Height, const std::string& Face,
                                      int Points, int Runs) {
    return ViewMs<QTextEdit>(File, Width, Height, Face, Points, Runs,
                             [](QTextEdit& View, const QString& Text) { View.setHtml(Text); });
}

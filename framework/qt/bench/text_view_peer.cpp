#include "framework/qt/bench/text_view_peer.h"

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>

#include <algorithm>
#include <chrono>

double lumora_bench::QtPlainTextViewMs(const std::string& File, int Width, int Height, const std::string& Face,
                                       int Points, int Runs) {
    double best = 1e300;
    for (int r = 0; r < Runs; ++r) {
        QPlainTextEdit view;
        view.setFrameStyle(QFrame::NoFrame);
        view.setFont(QFont(QString::fromStdString(Face), Points));
        view.setLineWrapMode(QPlainTextEdit::WidgetWidth);
        view.resize(Width, Height);
        view.show();
        QApplication::processEvents();
        const auto start = std::chrono::steady_clock::now();
        QFile f(QString::fromStdString(File));
        if (!f.open(QIODevice::ReadOnly)) return -1;
        view.setPlainText(QString::fromUtf8(f.readAll()));
        QApplication::processEvents();
        view.viewport()->repaint();
        const auto end = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::milli>(end - start).count());
    }
    return best;
}

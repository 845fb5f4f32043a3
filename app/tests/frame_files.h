#pragma once
// Animated GIFs for the frame editor tests, written by our own multi-frame writer.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/forms.h"
#include "framework/graphics.h"
#include "imaging/controls/imago_mio.h"
#include "imaging/controls/imago_mview.h"

// Writes Frames as a GIF, frame k waiting Delays[k] hundredths of a second (0 without an entry).
inline void WriteFramesGIF(const std::string& Path, const std::vector<TBitmap*>& Frames,
                           const std::vector<Integer>& Delays = {}) {
    TForm* form = new TForm(nullptr);
    auto* view = new TImagoMView(form);
    view->SetParent(form);
    auto* io = new TImagoMIO(form);
    io->SetAttachedMView(view);
    for (size_t k = 0; k < Frames.size(); ++k) {
        view->SetImage(view->AppendImage(), Frames[k]);
        io->GetFrameParams(Integer(k))->GIFDelayTime = k < Delays.size() ? Delays[k] : 0;
    }
    io->SaveToFile(Path);
    EXPECT_FALSE(io->GetAborting()) << Path;
    form->Free();
}

// A GIF of three 40 x 30 frames, red, lime and blue, each waiting Delay hundredths of a second.
inline void WriteColourFramesGIF(const std::string& Path, Integer Delay = 0) {
    std::vector<TBitmap> frames(3);
    const TColor colours[] = {clRed, clLime, clBlue};
    for (size_t k = 0; k < frames.size(); ++k) {
        frames[k].SetPixelFormat(pf24bit);
        frames[k].SetSize(40, 30);
        frames[k].GetCanvas()->GetBrush()->SetColor(colours[k]);
        frames[k].GetCanvas()->FillRect(TRect(0, 0, 40, 30));
    }
    WriteFramesGIF(Path, {&frames[0], &frames[1], &frames[2]}, {Delay, Delay, Delay});
}

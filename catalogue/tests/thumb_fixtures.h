#pragma once
// What the thumbnail tests share: solid pictures in memory and on disk, a colour comparison
// that allows for resampling, and a gate that holds the workers.

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "framework/graphics.h"

inline std::unique_ptr<TBitmap> SolidBitmap(Integer W, Integer H, TColor Colour) {
    auto b = std::make_unique<TBitmap>();
    b->SetPixelFormat(pf24bit);
    b->SetSize(W, H);
    b->GetCanvas()->GetBrush()->SetColor(Colour);
    b->GetCanvas()->FillRect(TRect(0, 0, W, H));
    return b;
}

// A 24-bit BMP file of one colour.
inline void WriteBitmapFile(const std::string& File, Integer W, Integer H, TColor Colour) {
    SolidBitmap(W, H, Colour)->SaveToFile(File);
}

// Resampling may leave a solid colour a step or two off.
inline bool NearColour(TColor A, TColor B) {
    for (int shift : {0, 8, 16})
        if (std::abs(int((A >> shift) & 0xFF) - int((B >> shift) & 0xFF)) > 4) return false;
    return true;
}

// Holds the workers' jobs that pass it until the test opens it. A job waits a minute at most, so
// a test that ends before it opens the gate (an assertion failed) never leaves a worker held,
// nor the workers' owner waiting for it at the end.
class TWorkerGate {
public:
    void Open() { FOpen = true; }
    void Close() { FOpen = false; }
    // Called in a worker's job.
    void Pass() const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!FOpen && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

private:
    std::atomic<bool> FOpen{false};
};

#pragma once
// Pictures for the image command tests: made pixel by pixel, written and read by our own codecs,
// compared as text, and ImageMagick's answer for a file with options as the oracle.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "framework/graphics.h"
#include "framework/testing/tool_run.h"
#include "imaging/formats/imago_io.h"
#include "imaging/img_types.h"

namespace imagetest {

// A 24-bit W x H picture with Colour(x, y) at each pixel, written to Path by our own writer of its
// extension.
inline void WritePicture(const std::string& Path, Integer W, Integer H,
                         const std::function<TImgRGB(Integer X, Integer Y)>& Colour) {
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetWidth(W);
    bitmap.SetHeight(H);
    for (Integer y = 0; y < H; ++y) {
        auto* p = static_cast<TImgRGB*>(bitmap.ScanLine(y));
        for (Integer x = 0; x < W; ++x) p[x] = Colour(x, y);
    }
    TImagoIO io(nullptr);
    io.SetAttachedBitmap(&bitmap);
    io.SaveToFile(Path);
}

// A picture whose every pixel differs from its neighbours.
inline void WritePattern(const std::string& Path, Integer W, Integer H) {
    WritePicture(Path, W, H, [](Integer x, Integer y) {
        return ImgRGB(Byte(40 + y * 11), Byte(200 - x * 5), Byte(20 + x * 7 + y * 3));
    });
}

inline std::unique_ptr<TBitmap> LoadPicture(const std::string& Path) {
    auto bitmap = std::make_unique<TBitmap>();
    TImagoIO io(nullptr);
    io.SetAttachedBitmap(bitmap.get());
    io.LoadFromFile(Path);
    return bitmap;
}

// "WxH:" and "r,g,b;" per pixel, rows top down.
inline std::string PixelText(TBitmap* Bitmap) {
    std::string s = std::to_string(Bitmap->GetWidth()) + "x" + std::to_string(Bitmap->GetHeight()) + ":";
    if (Bitmap->GetPixelFormat() != pf24bit) return s + "not 24-bit";
    for (Integer y = 0; y < Bitmap->GetHeight(); ++y) {
        const auto* p = static_cast<const TImgRGB*>(Bitmap->ScanLine(y));
        for (Integer x = 0; x < Bitmap->GetWidth(); ++x)
            s += std::to_string(p[x].r) + "," + std::to_string(p[x].g) + "," + std::to_string(p[x].b) + ";";
    }
    return s;
}

inline std::string PixelText(const std::string& Path) { return PixelText(LoadPicture(Path).get()); }

// ImageMagick's picture for Source with Options (made in Folder and removed).
inline std::unique_ptr<TBitmap> Converted(const std::string& Source, const std::string& Options,
                                          const std::string& Folder) {
    const std::string out = Folder + "oracle.png";
    const auto run =
        testtools::RunTool("convert '" + Source + "' " + Options + " -type TrueColor 'png24:" + out + "' 2>&1");
    EXPECT_EQ(run.Status, 0) << run.Output;
    auto b = LoadPicture(out);
    std::remove(out.c_str());
    return b;
}

}  // namespace imagetest

#pragma once
// Helpers for the GIF tests: a builder for GIF files block by block (with the library's own LZW
// encoder for the image data), small readers of what the codec wrote, and ImageMagick's coalescing
// of an animation to hold composed frames against.

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "framework/graphics.h"
#include "framework/stream.h"
#include "framework/testing/tool_run.h"
#include "imaging/formats/gif_codec.h"
#include "imaging/formats/lzw_coders.h"
#include "imaging/formats/lzw_engine.h"
#include "imaging/tests/image_fixture.h"

namespace giftest {

// Installs the program's LZW coders into the process-wide hooks for its lifetime, then puts back
// what the hooks held.
class TInstalledCoders {
public:
    TInstalledCoders()
        : FGifDecode(DefGIFLZWDecompress),
          FGifEncode(DefGIFLZWCompress),
          FTiffDecode(DefTIFFLZWDecompress),
          FTiffEncode(DefTIFFLZWCompress) {
        InstallLZWCoders();
    }
    ~TInstalledCoders() {
        DefGIFLZWDecompress = FGifDecode;
        DefGIFLZWCompress = FGifEncode;
        DefTIFFLZWDecompress = FTiffDecode;
        DefTIFFLZWCompress = FTiffEncode;
    }
    TInstalledCoders(const TInstalledCoders&) = delete;
    TInstalledCoders& operator=(const TInstalledCoders&) = delete;

private:
    TGIFLZWDecompress FGifDecode;
    TGIFLZWCompress FGifEncode;
    TTIFFLZWDecompress FTiffDecode;
    TTIFFLZWCompress FTiffEncode;
};

struct TRGB {
    Byte r, g, b;
};

// Packs codes least significant bit first, each of its width, as GIF stores them.
struct TLsbPacker {
    std::vector<Byte> Bytes;
    UInt64 Acc = 0;
    int Bits = 0;
    void Put(int Code, int Width) {
        Acc |= UInt64(Code) << Bits;
        Bits += Width;
        while (Bits >= 8) {
            Bytes.push_back(Byte(Acc));
            Acc >>= 8;
            Bits -= 8;
        }
    }
    std::vector<Byte> Done() {
        if (Bits > 0) Bytes.push_back(Byte(Acc));
        Bits = 0;
        return Bytes;
    }
};

// The LZW data of an image (code size byte, sub-blocks, terminator) from our encoder with the clear
// code held back: once its table is full the encoder goes on with it to the end (a deferred clear,
// which GIF89a allows and some writers do).
inline std::vector<Byte> DeferredClearData(const std::vector<Byte>& Pixels, int CodeBits) {
    struct TSink {
        TLsbPacker Pack;
        std::vector<Byte> Codes;
        void Put(Cardinal Code, Integer Width) { Pack.Put(int(Code), Width); }
        void Flush() { Codes = Pack.Done(); }
    } sink;
    auto encoder = std::make_unique<lzw_detail::THashEncoder<TSink>>(sink, CodeBits, 4095, 0);
    encoder->HoldBackClear();
    encoder->Start();
    encoder->Put(Pixels.data(), Int64(Pixels.size()));
    encoder->Finish();
    std::vector<Byte> out{Byte(CodeBits)};
    for (size_t at = 0; at < sink.Codes.size(); at += 255) {
        const size_t n = std::min<size_t>(255, sink.Codes.size() - at);
        out.push_back(Byte(n));
        out.insert(out.end(), sink.Codes.begin() + long(at), sink.Codes.begin() + long(at + n));
    }
    out.push_back(0);
    return out;
}

class TGifBuilder {
public:
    // GlobalBits 0: no global colour table (the flags' size bits are then SizeBits - 1).
    TGifBuilder(const char* Version, int Width, int Height, int GlobalBits,
                const std::vector<TRGB>& Global = {}, int Background = 0, int SizeBits = 1) {
        Put(Version, 6);
        Le16(Width);
        Le16(Height);
        const int bits = GlobalBits ? GlobalBits : SizeBits;
        Bytes.push_back(Byte((GlobalBits ? 0x80 : 0) | 0x70 | (bits - 1)));
        Bytes.push_back(Byte(Background));
        Bytes.push_back(0);
        if (GlobalBits) Table(GlobalBits, Global);
    }
    TGifBuilder& Control(int Packed, int Delay, int Transparent) {
        Bytes.insert(Bytes.end(), {0x21, 0xF9, 4, Byte(Packed)});
        Le16(Delay);
        Bytes.insert(Bytes.end(), {Byte(Transparent), 0});
        return *this;
    }
    TGifBuilder& Comment(const std::string& Text) {
        Bytes.insert(Bytes.end(), {0x21, 0xFE, Byte(Text.size())});
        Put(Text.data(), Text.size());
        Bytes.push_back(0);
        return *this;
    }
    // An image of colour indexes; LocalBits 0: no local table.
    TGifBuilder& Image(int Left, int Top, int Width, int Height, const std::vector<Byte>& Pixels,
                       int CodeBits, int LocalBits = 0, const std::vector<TRGB>& Local = {},
                       bool Interlaced = false) {
        TMemoryStream s;
        GifLZWEncode(&s, Height, Width, Interlaced, Pixels.data(), CodeBits);
        const auto* p = static_cast<const Byte*>(s.GetMemory());
        return ImageData(Left, Top, Width, Height, std::vector<Byte>(p, p + s.GetSize()), LocalBits, Local, Interlaced);
    }
    // An image whose LZW data (from the code size byte to the terminator) is Data.
    TGifBuilder& ImageData(int Left, int Top, int Width, int Height, const std::vector<Byte>& Data, int LocalBits = 0,
                           const std::vector<TRGB>& Local = {}, bool Interlaced = false) {
        Bytes.push_back(0x2C);
        Le16(Left);
        Le16(Top);
        Le16(Width);
        Le16(Height);
        Bytes.push_back(Byte((LocalBits ? 0x80 | (LocalBits - 1) : 0) | (Interlaced ? 0x40 : 0)));
        if (LocalBits) Table(LocalBits, Local);
        Bytes.insert(Bytes.end(), Data.begin(), Data.end());
        return *this;
    }
    TGifBuilder& Trailer() {
        Bytes.push_back(0x3B);
        return *this;
    }
    std::string Text() const { return std::string(Bytes.begin(), Bytes.end()); }

    std::vector<Byte> Bytes;

private:
    void Put(const char* p, size_t n) { Bytes.insert(Bytes.end(), p, p + n); }
    void Le16(int v) { Bytes.insert(Bytes.end(), {Byte(v), Byte(v >> 8)}); }
    void Table(int Bits, const std::vector<TRGB>& Colours) {
        for (int i = 0; i < (1 << Bits); ++i) {
            const TRGB c = size_t(i) < Colours.size() ? Colours[size_t(i)] : TRGB{0, 0, 0};
            Bytes.insert(Bytes.end(), {c.r, c.g, c.b});
        }
    }
};

// The blocks of a GIF as a short text: "G(packed,delay,transparent)" for a graphic control
// extension, "E" for another extension, "I(w x h, local bits or 0, code size)" for an image, "T"
// for the trailer; "!" where the data ends early.
inline std::string Blocks(const std::vector<Byte>& g) {
    std::string out;
    size_t at = 13;
    if (g.size() < 13) return "!";
    if (g[10] & 0x80) at += size_t(3) << ((g[10] & 7) + 1);
    auto skipSubBlocks = [&] {
        while (at < g.size() && g[at] != 0) at += size_t(g[at]) + 1;
        ++at;
    };
    while (at < g.size()) {
        const Byte b = g[at++];
        if (b == 0x3B) return out + "T";
        if (b == 0x21 && at < g.size()) {
            if (g[at] == 0xF9 && at + 6 < g.size()) {
                out += "G(" + std::to_string(g[at + 2]) + "," + std::to_string(g[at + 3] | (g[at + 4] << 8)) +
                       "," + std::to_string(g[at + 5]) + ")";
            } else {
                out += "E";
            }
            ++at;
            skipSubBlocks();
            continue;
        }
        if (b == 0x2C && at + 9 <= g.size()) {
            const int w = g[at + 4] | (g[at + 5] << 8), h = g[at + 6] | (g[at + 7] << 8);
            const Byte flags = g[at + 8];
            at += 9;
            const int local = flags & 0x80 ? (flags & 7) + 1 : 0;
            if (local) at += size_t(3) << local;
            const int codeSize = at < g.size() ? g[at] : -1;
            ++at;
            skipSubBlocks();
            out += "I(" + std::to_string(w) + "x" + std::to_string(h) + "," + std::to_string(local) + "," +
                   std::to_string(codeSize) + ")";
            continue;
        }
        return out + "!";
    }
    return out + "!";
}

// ImageMagick's -coalesce of a file: every frame on the logical screen, as red, green, blue and
// alpha bytes (no frames when convert cannot run).
struct TCoalesced {
    int Width = 0, Height = 0;
    std::vector<std::vector<Byte>> Frames;
};
inline TCoalesced MagickCoalesce(const std::string& File) {
    TCoalesced c;
    const std::string size =
        testtools::RunTool("convert '" + File + "' -coalesce -format '%w %h\\n' info: 2>/dev/null").Output;
    if (std::sscanf(size.c_str(), "%d %d", &c.Width, &c.Height) != 2) return c;
    const std::string rgba = testtools::RunTool("convert '" + File + "' -coalesce -depth 8 rgba:- 2>/dev/null").Output;
    const size_t frame = size_t(c.Width) * size_t(c.Height) * 4;
    for (size_t at = 0; frame > 0 && at + frame <= rgba.size(); at += frame)
        c.Frames.emplace_back(rgba.begin() + long(at), rgba.begin() + long(at + frame));
    return c;
}

// The pixels where a composed 24-bit picture differs from ImageMagick's frame Theirs (its size
// already checked): opaque pixels by their colour; where ImageMagick leaves the screen transparent
// ours shows Clear. FirstWrong gets where the first difference is.
inline int CoalescedDifferences(const std::vector<Byte>& Theirs, TBitmap* Picture, TImgRGB Clear,
                                std::string& FirstWrong) {
    int wrong = 0;
    for (Integer y = 0; y < Picture->GetHeight(); ++y)
        for (Integer x = 0; x < Picture->GetWidth(); ++x) {
            const Byte* t = &Theirs[(size_t(y) * size_t(Picture->GetWidth()) + size_t(x)) * 4];
            const TImgRGB o = Px(Picture, x, y);
            const bool same = t[3] == 0 ? o == Clear : o == ImgRGB(t[0], t[1], t[2]);
            if (!same && wrong++ == 0) FirstWrong = "at (" + std::to_string(x) + "," + std::to_string(y) + ")";
        }
    return wrong;
}

}  // namespace giftest

#pragma once
// Whether a picture an I/O component is given starts with nothing of the picture before: a
// component loads picture A, has fields of its picture's part changed (as options chosen for A's
// save), saves A, is given picture B along one path, and saves B in every format the built-in
// writers write; each file must hold the bytes a fresh component given B along the same path
// writes. The fields come from the parameters' own list (LUMORA_IO_PICTURE_FIELDS), the formats
// from the save table, so a field or a format added later is covered. Shared by
// imaging/formats/tests/picture_start_test.cpp and fuzz/picture_start.cpp.

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/graphics.h"
#include "framework/stream.h"
#include "imaging/formats/gif_animation.h"
#include "imaging/formats/imago_io.h"
#include "imaging/formats/save_formats.h"
#include "imaging/formats/tests/gif_test_support.h"

namespace picturestart {

// A value other than the one a field holds, varied by Seed.
inline void ChangeValue(Integer& V, unsigned Seed) { V += Integer(1 + Seed % 7); }
inline void ChangeValue(Byte& V, unsigned Seed) { V = Byte(V + 1 + Seed % 3); }
inline void ChangeValue(bool& V, unsigned) { V = !V; }
inline void ChangeValue(double& V, unsigned Seed) { V += 0.5 + Seed % 5; }
inline void ChangeValue(std::string& V, unsigned Seed) { V += char('a' + Seed % 26); }
inline void ChangeValue(TImgRGB& V, unsigned Seed) {
    V.r = Byte(V.r ^ (0x55 + Seed));
    V.g = Byte(V.g ^ 0xAA);
    V.b = Byte(V.b ^ (0x33 + 3 * Seed));
}
inline void ChangeValue(std::vector<TImgRGB>& V, unsigned Seed) {
    for (unsigned i = 0; i < 4 + Seed % 5; ++i) V.push_back(ImgRGB(Byte(i * 40), Byte(Seed), Byte(255 - i)));
}
// An Exif block whose only entry is the orientation.
inline void ChangeValue(std::vector<Byte>& V, unsigned Seed) {
    V = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0,
         Byte(1 + Seed % 8), 0, 0, 0, 0, 0, 0, 0};
}

struct TField {
    const char* Name;
    void (*Change)(TIOPictureFields& Picture, unsigned Seed);
};

// Every field of a picture's part.
inline const std::vector<TField>& Fields() {
    static const std::vector<TField> fields = {
#define PICTURESTART_FIELD(Type, Name, Default) \
    {#Name, [](TIOPictureFields& P, unsigned Seed) { ChangeValue(P.Name, Seed); }},
        LUMORA_IO_PICTURE_FIELDS(PICTURESTART_FIELD)
#undef PICTURESTART_FIELD
    };
    return fields;
}

// The file types the built-in writers write, in the save table's order, and the first extension
// of each that asks nothing of its writer.
inline std::vector<std::pair<Integer, std::string>> WrittenTypes() {
    std::vector<std::pair<Integer, std::string>> types;
    for (const TSaveFormatExt& e : SaveFormatExtensions()) {
        bool seen = e.RunLength;
        for (const auto& t : types) seen = seen || t.first == e.FileType;
        if (!seen) types.emplace_back(e.FileType, e.Ext);
    }
    return types;
}

// The bytes a component writes of its picture as Type; a save that fails or raises says so.
inline std::string Saved(TImagoIO& IO, Integer Type) {
    TMemoryStream data;
    try {
        IO.SaveToStreamOfType(&data, Type);
    } catch (...) {
        return "(raised)";
    }
    std::string bytes(static_cast<const char*>(data.GetMemory()), size_t(data.GetSize()));
    return IO.GetAborting() ? "(aborted) " + bytes : bytes;
}

inline std::string ReadWhole(const std::string& Path) {
    std::ifstream in(Path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A component on a bitmap of its own.
struct TComponentOnBitmap {
    TBitmap Bitmap;
    TImagoIO* IO = new TImagoIO(nullptr);
    TComponentOnBitmap() { IO->SetAttachedBitmap(&Bitmap); }
    ~TComponentOnBitmap() { IO->Free(); }
    TComponentOnBitmap(const TComponentOnBitmap&) = delete;
    TComponentOnBitmap& operator=(const TComponentOnBitmap&) = delete;
};

// The pictures: B drawn from a seed and written by a fresh component in every written type, and
// pictures A in every written type with options of their own (a CMYK progressive JPEG, an
// interlaced PNG with a background, a transparent GIF, a dated Targa ...), all in Folder.
class TPictures {
public:
    TPictures(std::string Folder, unsigned Seed) : FFolder(std::move(Folder)) {
        FB.SetPixelFormat(pf24bit);
        FB.SetSize(Integer(5 + Seed % 7), Integer(4 + Seed % 5));
        for (Integer y = 0; y < FB.GetHeight(); ++y) {
            auto* row = static_cast<TImgRGB*>(FB.ScanLine(y));
            for (Integer x = 0; x < FB.GetWidth(); ++x)
                row[x] = ImgRGB(Byte(40 * x + Seed), Byte(60 * y), Byte((x * y * 17 + Seed * 5) & 0xFF));
        }
        for (const auto& t : WrittenTypes()) {
            TComponentOnBitmap fresh;
            fresh.Bitmap.Assign(&FB);
            Write("b" + t.second, Saved(*fresh.IO, t.first));
            TComponentOnBitmap a;
            a.Bitmap.Assign(&FB);
            TIOParamsVals& p = *a.IO->GetParams();
            p.JPEGColorSpace = ioJPEG_CMYK;
            p.JPEGProgressive = true;
            p.PNGInterlaced = true;
            p.PNGBackground = ImgRGB(200, 10, 10);
            p.GIFTransparent = true;
            p.GIFTranspColor = RowColour(0);
            p.TGADate = 40000.5;
            p.TGAAuthor = "A";
            p.TIFFCompression = ioTIFF_PACKBITS;
            p.DpiX = p.DpiY = 300;
            Write("a" + t.second, Saved(*a.IO, t.first));
        }
    }
    ~TPictures() {
        for (const std::string& name : FWritten) std::remove(name.c_str());
    }
    TPictures(const TPictures&) = delete;
    TPictures& operator=(const TPictures&) = delete;

    std::string A(const std::string& Ext) const { return FFolder + "a" + Ext; }
    std::string B(const std::string& Ext) const { return FFolder + "b" + Ext; }
    TBitmap* BBitmap() { return &FB; }

private:
    TImgRGB RowColour(Integer Y) { return static_cast<TImgRGB*>(FB.ScanLine(Y))[0]; }
    void Write(const std::string& Name, const std::string& Bytes) {
        const std::string path = FFolder + Name;
        std::ofstream(path, std::ios::binary) << Bytes;
        FWritten.push_back(path);
    }

    giftest::TInstalledCoders FCoders;
    std::string FFolder;
    TBitmap FB;
    std::vector<std::string> FWritten;
};

// A way a component is given picture B.
struct TPath {
    std::string Name;
    std::function<void(TImagoIO& IO, TPictures& Pictures)> Give;
};

// Every way: a file of each written type loaded by its name and as a stream by its content, a
// load taken over from another component and one shared with it, a frame of a GIF animation,
// and a new picture (made, pasted, captured, scanned).
inline std::vector<TPath> Paths() {
    std::vector<TPath> paths;
    for (const auto& t : WrittenTypes()) {
        const std::string ext = t.second;
        paths.push_back({"file " + ext, [ext](TImagoIO& IO, TPictures& P) { IO.LoadFromFile(P.B(ext)); }});
        paths.push_back({"stream " + ext, [ext](TImagoIO& IO, TPictures& P) {
                             TMemoryStream s;
                             const std::string bytes = ReadWhole(P.B(ext));
                             s.WriteBuffer(bytes.data(), Int64(bytes.size()));
                             s.SetPosition(0);
                             IO.LoadFromStream(&s);
                         }});
    }
    paths.push_back({"taken over", [](TImagoIO& IO, TPictures& P) {
                         TComponentOnBitmap other;
                         other.IO->LoadFromFile(P.B(".png"));
                         IO.TakeLoadFrom(other.IO);
                     }});
    paths.push_back({"shared", [](TImagoIO& IO, TPictures& P) {
                         TComponentOnBitmap other;
                         other.IO->LoadFromFile(P.B(".jpg"));
                         IO.ShareLoadOf(other.IO);
                     }});
    paths.push_back({"animation frame", [](TImagoIO& IO, TPictures& P) {
                         TGIFAnimation animation(P.B(".gif"));
                         IO.LoadFromGIFAnimation(animation, 0);
                     }});
    paths.push_back({"new picture", [](TImagoIO& IO, TPictures& P) {
                         IO.NewPicture();
                         IO.GetAttachedBitmap()->Assign(P.BBitmap());
                     }});
    return paths;
}

// Loads A (AExt), changes the fields named by Changes (index into Fields(), seed), saves A in every
// written type, gives the component B along Path and compares its saves of B with a fresh
// component's. Empty when they agree, else what differs.
inline std::string Compare(TPictures& Pictures, const std::string& AExt,
                           const std::vector<std::pair<size_t, unsigned>>& Changes, const TPath& Path) {
    TComponentOnBitmap used;
    used.IO->LoadFromFile(Pictures.A(AExt));
    for (const auto& c : Changes) Fields()[c.first % Fields().size()].Change(*used.IO->GetParams(), c.second);
    for (const auto& t : WrittenTypes()) Saved(*used.IO, t.first);
    Path.Give(*used.IO, Pictures);
    TComponentOnBitmap fresh;
    Path.Give(*fresh.IO, Pictures);
    if (used.IO->GetAborting() || fresh.IO->GetAborting()) return "B was not given along " + Path.Name;
    for (const auto& t : WrittenTypes())
        if (Saved(*used.IO, t.first) != Saved(*fresh.IO, t.first))
            return "after A" + AExt + ", B given along " + Path.Name + " is saved as " + t.second +
                   " otherwise than a fresh component saves it";
    return "";
}

}  // namespace picturestart

#include "imaging/formats/save_keeps.h"

#include "imaging/formats/gif_codec.h"
#include "imaging/formats/io_params.h"
#include "imaging/formats/png_codec.h"

namespace {

Integer Flag(bool Held) {
    return Held ? 1 : 0;
}

std::string Counted(Integer N, const std::string& What) {
    return std::to_string(N) + " " + What + (N == 1 ? "" : "s");
}

std::string MorePictures(const TIOPictureFields& P, Integer N) {
    const char* kind = P.FileType == ioTIFF ? "page" : P.FileType == ioGIF || P.FileType == ioPNG ? "frame" : "picture";
    return Counted(N, std::string("more ") + kind);
}

// What the file's reader calls the pieces it passes over.
std::string OtherData(const TIOPictureFields& P, Integer N) {
    const char* piece = P.FileType == ioPNG    ? "chunk"
                        : P.FileType == ioJPEG ? "segment"
                        : P.FileType == ioTIFF ? "tag"
                        : P.FileType == ioGIF  ? "extension block"
                                               : "block";
    return Counted(N, std::string("other ") + piece);
}

// The writers keep only what the options they write with carry: the JPEG writer a JPEG's Exif
// block (not the Exif of a PNG or TIFF, which no option carries), the JPEG, PNG and TIFF writers
// a colour profile (the PNG writer one of the colours it writes), the TIFF and Targa writers their
// own texts, the GIF writer the pixels of exactly its transparent colour where that colour has a
// palette entry of its own. No writer keeps XMP, IPTC or what a reader passed over unread.
constexpr TFileFeature kFeatures[] = {
    {"more pictures", [](const TIOPictureFields& P) { return P.FilePictures > 1 ? P.FilePictures - 1 : 0; },
     MorePictures,
     [](const TIOPictureFields&, const TIOPictureFields&, TBitmap*, const TSaveWriting& W) { return W.EveryPicture; }},
    {"transparency", [](const TIOPictureFields& P) { return Flag(P.FileTransparent); },
     [](const TIOPictureFields&, Integer) { return std::string("transparent areas"); },
     [](const TIOPictureFields&, const TIOPictureFields& O, TBitmap* B, const TSaveWriting& W) {
         return W.FileType == ioGIF && GIFWritesTransparency(B, O);
     }},
    {"Exif", [](const TIOPictureFields& P) { return Flag(P.FileExif); },
     [](const TIOPictureFields&, Integer) { return std::string("camera data (Exif)"); },
     [](const TIOPictureFields& R, const TIOPictureFields& O, TBitmap*, const TSaveWriting& W) {
         return W.FileType == ioJPEG && !R.JPEGExif.empty() && O.JPEGExif == R.JPEGExif;
     }},
    {"XMP", [](const TIOPictureFields& P) { return Flag(P.FileXMP); },
     [](const TIOPictureFields&, Integer) { return std::string("a description (XMP)"); },
     [](const TIOPictureFields&, const TIOPictureFields&, TBitmap*, const TSaveWriting&) { return false; }},
    {"IPTC", [](const TIOPictureFields& P) { return Flag(P.FileIPTC); },
     [](const TIOPictureFields&, Integer) { return std::string("captions and keywords (IPTC)"); },
     [](const TIOPictureFields&, const TIOPictureFields&, TBitmap*, const TSaveWriting&) { return false; }},
    {"colour profile", [](const TIOPictureFields& P) { return Flag(P.FileColourProfile); },
     [](const TIOPictureFields&, Integer) { return std::string("a colour profile"); },
     [](const TIOPictureFields&, const TIOPictureFields& O, TBitmap*, const TSaveWriting& W) {
         if (O.ICCProfile.empty()) return false;
         return W.FileType == ioJPEG || W.FileType == ioTIFF || (W.FileType == ioPNG && PNGWritesProfile(O));
     }},
    {"comments", [](const TIOPictureFields& P) { return Flag(P.FileComments); },
     [](const TIOPictureFields&, Integer) { return std::string("comments"); },
     [](const TIOPictureFields& R, const TIOPictureFields& O, TBitmap*, const TSaveWriting& W) {
         if (W.FileType != R.FileType) return false;
         if (W.FileType == ioTIFF)
             return O.TIFFDocumentName == R.TIFFDocumentName && O.TIFFImageDescription == R.TIFFImageDescription &&
                    O.TIFFPageName == R.TIFFPageName;
         return W.FileType == ioTGA && O.TGADescriptor == R.TGADescriptor && O.TGAAuthor == R.TGAAuthor &&
                O.TGAImageName == R.TGAImageName;
     }},
    {"other data", [](const TIOPictureFields& P) { return P.FileOtherData; }, OtherData,
     [](const TIOPictureFields&, const TIOPictureFields&, TBitmap*, const TSaveWriting&) { return false; }},
};

}  // namespace

std::span<const TFileFeature> FileFeatures() {
    return kFeatures;
}

std::vector<std::string> UnkeptBySave(const TIOPictureFields& Read, const TIOPictureFields& Options, TBitmap* Bitmap,
                                      const TSaveWriting& Writing) {
    std::vector<std::string> lost;
    for (const TFileFeature& f : kFeatures)
        if (const Integer held = f.Held(Read); held > 0 && !f.Kept(Read, Options, Bitmap, Writing))
            lost.push_back(f.Words(Read, held));
    return lost;
}

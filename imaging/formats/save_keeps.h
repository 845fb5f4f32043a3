#pragma once
// What a save keeps of the file a picture was read from: one table of what a file can hold
// besides the picture's pixels (its other pages or frames, transparent pixels, camera data, a
// colour profile, comments), each row saying how much of it the file holds, as its reader left
// it in the picture's parameters (io_params.h), and whether a save keeps it, as the writer chosen
// writes it with the picture's options. A save over the picture's own file asks first, naming what
// the table says it would lose (the main window's saves, batch conversion, the frame editor).

#include <span>
#include <string>
#include <vector>

#include "framework/types.h"

class TBitmap;
struct TIOPictureFields;

// How a picture is to be written.
struct TSaveWriting {
    // The writer's file type (ioGIF ...; ioUnknown: none of the built-in writers).
    Integer FileType = 0;
    // The save writes every picture the file held, each with its own options, not the one shown
    // (the frame editor's save of a whole GIF).
    bool EveryPicture = false;
};

struct TFileFeature {
    const char* Name;
    // How much of it the file Picture came from holds: 0 for none, else a count (of pages, frames
    // or entries beyond the picture) or 1.
    Integer (*Held)(const TIOPictureFields& Picture);
    // It in the words of the question before the file is written over ("2 more pages", "1 more
    // frame", "transparent areas", "camera data (Exif)", "a colour profile", "comments"), of
    // Held's answer.
    std::string (*Words)(const TIOPictureFields& Picture, Integer Held);
    // Whether the save keeps it: written by the writer of Writing as it writes Bitmap (the picture
    // as it will be written) with the options Options gives, of a picture read as Read says.
    bool (*Kept)(const TIOPictureFields& Read, const TIOPictureFields& Options, TBitmap* Bitmap,
                 const TSaveWriting& Writing);
};

// Every feature the readers report, in the order the question names them.
std::span<const TFileFeature> FileFeatures();

// What the file Read was read from holds that the save of Bitmap with the options Options would not
// keep, in the question's words; empty when the save keeps everything the file holds.
std::vector<std::string> UnkeptBySave(const TIOPictureFields& Read, const TIOPictureFields& Options, TBitmap* Bitmap,
                                      const TSaveWriting& Writing);
// The same for a picture saved with the options it was read with.
inline std::vector<std::string> UnkeptBySave(const TIOPictureFields& Picture, TBitmap* Bitmap,
                                             const TSaveWriting& Writing) {
    return UnkeptBySave(Picture, Picture, Bitmap, Writing);
}

#pragma once
// The file name extensions the image library's own writers take, each with its writer's file
// type: the one table by which a save by name chooses its writer (TImagoIO::SaveToFile) and by
// which callers tell whether a name can be written. ".jpe" is written as JPEG, ".rle" (run-length
// coded) and ".dib" as BMP, ".targa", ".icb", ".pix", ".vda" and ".vst" as TGA, like the loader reads them.

#include <span>
#include <string>
#include <vector>

#include "framework/types.h"

struct TIOPictureFields;

struct TSaveFormatExt {
    const char* Ext;  // lower-case, with its point
    Integer FileType;
    // The name asks for run-length coding ("Windows RLE Bitmap"): written so whatever the
    // options say.
    bool RunLength = false;
};

// Every extension the built-in writers take, grouped by format.
std::span<const TSaveFormatExt> SaveFormatExtensions();
// The writer's file type for the extension of FileName's last part, compared lower-cased;
// ioUnknown when no built-in writer takes it (the format registry may still have one).
Integer SaveFileTypeOfName(const std::string& FileName);
// Whether FileName's extension asks its writer for run-length coding (".rle").
bool RunLengthName(const std::string& FileName);

// What the file a picture was read from holds that a save of the picture by the built-in writer of
// FileType would not keep, in the words of the question before the file is written over:
// "transparent areas" (an alpha channel or transparent colour the picture shows laid over a
// background; a GIF keeps them where its transparent colour is still the picture's) and "camera
// data (Exif)" (kept only by the JPEG writer). Empty when the save keeps everything.
std::vector<std::string> UnkeptBySave(const TIOPictureFields& Picture, Integer FileType);

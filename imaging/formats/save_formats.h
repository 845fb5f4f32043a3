#pragma once
// The file name extensions the image library's own writers take, each with its writer's file
// type: the one table by which a save by name chooses its writer (TImagoIO::SaveToFile) and by
// which callers tell whether a name can be written. ".jpe" is written as JPEG, ".rle" (run-length
// coded) and ".dib" as BMP, ".targa", ".icb", ".pix", ".vda" and ".vst" as TGA, like the loader reads them.

#include <span>
#include <string>

#include "framework/types.h"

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
// The first extension the table gives the writer of FileType (".gif" ...); empty when no
// built-in writer writes it.
std::string SaveExtensionOfType(Integer FileType);
// Whether FileName's extension asks its writer for run-length coding (".rle").
bool RunLengthName(const std::string& FileName);

/*
 * Maps a file name's extension to a built-in writer's file type, and a file type back to an
 * extension, through one constant table searched in order. SaveFormatOfName is the shared lookup:
 * it lower-cases the extension and returns the first matching row or null. SaveFileTypeOfName and
 * RunLengthName read that row, while SaveExtensionOfType walks the table by type instead.
 */
#include "imaging/formats/save_formats.h"

#include "framework/file_utils.h"
#include "framework/sysutils.h"
#include "imaging/formats/io_params.h"

namespace {

// Row order matters. SaveExtensionOfType returns the first non-run-length row of a type, so
// ".jpg", ".tga", ".tif" and ".bmp" come first in their groups. ".rle" is the only row with the
// run-length flag.
constexpr TSaveFormatExt kSaveFormats[] = {
    {".gif", ioGIF},  {".jpg", ioJPEG},  {".jpeg", ioJPEG}, {".jpe", ioJPEG},      {".pcx", ioPCX}, {".png", ioPNG},
    {".tga", ioTGA},  {".targa", ioTGA}, {".icb", ioTGA},   {".pix", ioTGA},       {".vda", ioTGA}, {".vst", ioTGA},
    {".tif", ioTIFF}, {".tiff", ioTIFF}, {".bmp", ioBMP},   {".rle", ioBMP, true}, {".dib", ioBMP},
};

}  // namespace

std::span<const TSaveFormatExt> SaveFormatExtensions() {
    return kSaveFormats;
}

namespace {

const TSaveFormatExt* SaveFormatOfName(const std::string& FileName) {
    // The comparison is exact after lower-casing, so "PHOTO.JPEG" finds the ".jpeg" row.
    const std::string ext = LowerCase(ExtractFileExt(FileName));
    for (const TSaveFormatExt& entry : kSaveFormats)
        if (ext == entry.Ext) return &entry;
    return nullptr;
}

}  // namespace

Integer SaveFileTypeOfName(const std::string& FileName) {
    const TSaveFormatExt* entry = SaveFormatOfName(FileName);
    return entry ? entry->FileType : ioUnknown;
}

std::string SaveExtensionOfType(Integer FileType) {
    for (const TSaveFormatExt& entry : kSaveFormats)
        if (entry.FileType == FileType && !entry.RunLength) return entry.Ext;
    return {};
}

bool RunLengthName(const std::string& FileName) {
    const TSaveFormatExt* entry = SaveFormatOfName(FileName);
    return entry && entry->RunLength;
}

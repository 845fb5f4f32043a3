#pragma once
// Window-free rules of the description window and the file information text.

#include <functional>
#include <string>
#include <vector>

#include "catalogue/lm_types.h"
#include "framework/date_time.h"

// Where a change of the description window goes.
enum TDescriptionScope { dsNone, dsCurrent, dsSelection };

// The scope of "Set All" (or one of its drop-down items) and of "Clear" with Selected files
// selected: nothing without a selection; the selection when several are selected outside full
// screen, unless the change is for the displayed file only; for Clear the scope chooser decides
// then (Ask answers mrAll for the selection, mrCancel for nothing, anything else the current
// file); otherwise the current file.
TDescriptionScope DescriptionChangeScope(bool Clear, bool DisplayedOnly, bool FullScreen, Integer Selected,
                                         const std::function<Integer()>& Ask);

// The facts of a file the information text shows; a value not known leaves its line out.
struct TFileInfoFacts {
    Int64 Size = -1;
    TDateTime Date = 0;
    std::string Folder;
    std::string WindowsType;
    TLMFileTypes Kind = lmnone;
    // Images: the I/O component's parameters.
    std::string ImageType;
    Integer Width = 0;
    Integer Height = 0;
    std::string Colours;
    Integer BitsPerPixel = 0;
    // Text: the text view's lines and characters.
    Integer Lines = -1;
    Integer Characters = -1;
    // Sound and video: the picture's size (0 without one) and the length's text.
    Integer MediaWidth = 0;
    Integer MediaHeight = 0;
    std::string Length;
};

// The lines "Caption:  value" of the information text, in order: "File Size" (detail level 3),
// "File Date", "Folder", "File Type" (the description of its MIME type), "Lumora File Type", then by kind "Image Type",
// "Dimensions" and "# of Colors" (images), "Lines" and "Characters" (text), "Dimensions" and
// "Length" (sound and video).
std::vector<std::string> FileInfoLines(const TFileInfoFacts& Facts);

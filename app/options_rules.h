#pragma once
// The options dialog's rules that need no window: the disk cache sizes of its list, the affix of
// automatic names with its place, the false-extension caption, the thumbnail size preview and
// the help context of each page.

#include <string>

#include "framework/types.h"

// The disk cache list's items and the counts they stand for; a stored count of no item shows
// "Typical (500 Thumbnails)".
inline constexpr int DiskCacheItemCount = 5;
extern const char* const DiskCacheItems[DiskCacheItemCount];
Integer DiskCacheItemOf(Integer Count);
Integer DiskCacheCountOf(Integer Item);

// A stored "RenameSuffix": a leading "^" puts the text before the file name.
struct TRenameAffix {
    std::string Text;
    bool Before = false;
};
TRenameAffix SplitRenameSuffix(const std::string& Stored);
// What OK stores: an empty text keeps Stored, else the text with "^" in front when Before.
std::string JoinRenameSuffix(const TRenameAffix& Affix, const std::string& Stored);

// The false-extension list ("*.A;*.B;") as the Security page shows it: "*.A, *.B".
std::string FalseExtensionCaption(const std::string& Masks);

// The thumbnail size preview: the caption "(W,H)" and the small thumbnail's frame, half each
// side less 3.
std::string ThumbSizeCaption(Integer Width, Integer Height);
TPoint SmallThumbFrame(Integer Width, Integer Height);

// The pages in their order, and the help context of each (0: the hidden database page).
enum TOptionsPage {
    opView,
    opInterface,
    opThumbnails,
    opSlideshow,
    opSave,
    opFileDisplay,
    opFileFunctions,
    opSecurity,
    opOther,
    opDatabase,
    OptionsPageCount
};
extern const char* const OptionsPageCaptions[OptionsPageCount];
Integer OptionsHelpContext(Integer Page);

/*
 * Keeps the options dialog's rules that need no window in tables and small pure functions: disk
 * cache items matched to counts, the rename affix encoding, captions and each page's help context.
 */
#include "app/options_rules.h"

#include "framework/sysutils.h"

const char* const DiskCacheItems[DiskCacheItemCount] = {"No Stored Thumbnails", "Low (200 Thumbnails)",
                                                        "Typical (500 Thumbnails)", "High (1000 Thumbnails)",
                                                        "Unlimited Storage"};

namespace {
// Runs parallel to DiskCacheItems by index, so the unlimited item is stored as 9999.
constexpr Integer kDiskCacheCounts[DiskCacheItemCount] = {0, 200, 500, 1000, 9999};
constexpr Integer kTypicalItem = 2;
}  // namespace

Integer DiskCacheItemOf(Integer Count) {
    for (Integer i = 0; i < DiskCacheItemCount; ++i)
        if (kDiskCacheCounts[i] == Count) return i;
    // A count that matches no item, such as 300, shows item 2.
    return kTypicalItem;
}

Integer DiskCacheCountOf(Integer Item) {
    // Any item outside 0..4 stores the typical 500.
    return kDiskCacheCounts[Item >= 0 && Item < DiskCacheItemCount ? Item : kTypicalItem];
}

TRenameAffix SplitRenameSuffix(const std::string& Stored) {
    // "^_old" gives {"_old", true}; "_old" or an empty text keeps the text as it is, with Before
    // false.
    if (!Stored.empty() && Stored[0] == '^') return {Stored.substr(1), true};
    return {Stored, false};
}

std::string JoinRenameSuffix(const TRenameAffix& Affix, const std::string& Stored) {
    // An empty box keeps the stored affix, its placement included.
    if (Affix.Text.empty()) return Stored;
    return (Affix.Before ? "^" : "") + Affix.Text;
}

std::string FalseExtensionCaption(const std::string& Masks) {
    std::string text = Masks;
    while (!text.empty() && text.back() == ';') text.pop_back();
    return StringReplace(text, ";", ", ", {rfReplaceAll});
}

std::string ThumbSizeCaption(Integer Width, Integer Height) {
    return "(" + IntToStr(Width) + "," + IntToStr(Height) + ")";
}

// Integer halves: 120 by 90 gives (57, 42).
TPoint SmallThumbFrame(Integer Width, Integer Height) { return TPoint{Width / 2 - 3, Height / 2 - 3}; }

const char* const OptionsPageCaptions[OptionsPageCount] = {
    "View", "Interface", "Thumbnails", "Slideshow", "Save", "File Display", "File Functions", "Security", "Other",
    "Database"};

Integer OptionsHelpContext(Integer Page) {
    static const Integer contexts[OptionsPageCount] = {106, 122, 123, 135, 107, 128, 40, 129, 78, 0};
    // A page outside the table gets 0.
    return Page >= 0 && Page < OptionsPageCount ? contexts[Page] : 0;
}

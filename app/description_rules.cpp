/*
 * Decides, without a window, which files a description change reaches and turns a filled
 * TFileInfoFacts into "Caption:  value" lines. DescriptionChangeScope calls the caller's chooser
 * only for a Clear over several selected files. FileInfoLines adds lines in a fixed order and
 * drops each one whose value is unknown or empty.
 */
#include "app/description_rules.h"

#include "framework/formatting.h"
#include "framework/forms.h"
#include "framework/sysutils.h"

TDescriptionScope DescriptionChangeScope(bool Clear, bool DisplayedOnly, bool FullScreen, Integer Selected,
                                         const std::function<Integer()>& Ask) {
    // With no selection (a count of 0 or below) nothing changes, whatever Clear or FullScreen say.
    if (Selected < 1) return dsNone;
    // In full screen only the displayed file counts, so even 5 selected files act as one.
    const bool several = !FullScreen && Selected > 1;
    if (Clear && several) {
        // Without a chooser the answer counts as mrCancel, so the Clear changes nothing.
        const Integer answer = Ask ? Ask() : Integer(mrCancel);
        if (answer == mrAll) return dsSelection;
        return answer == mrCancel ? dsNone : dsCurrent;
    }
    // Example: 3 selected outside full screen gives dsSelection, but dsCurrent when DisplayedOnly
    // is true.
    return several && !DisplayedOnly ? dsSelection : dsCurrent;
}

std::vector<std::string> FileInfoLines(const TFileInfoFacts& Facts) {
    std::vector<std::string> lines;
    auto add = [&](const char* Caption, const std::string& Value) {
        // Every line passes through here, so an empty value such as a blank Folder or Length
        // leaves its line out.
        if (!Value.empty()) lines.push_back(std::string(Caption) + ":  " + Value);
    };
    auto dimensions = [](Integer W, Integer H) { return IntToStr(W) + " (w) x " + IntToStr(H) + " (h)"; };
    // -1, the default, means unknown; a size of 0 still gets a line.
    if (Facts.Size >= 0) add("File Size", FileSizeToStr(Facts.Size, 3));
    if (Facts.Date != 0) add("File Date", DateTimeToStr(Facts.Date));
    add("Folder", Facts.Folder);
    add("File Type", Facts.WindowsType);
    if (Facts.Kind != lmnone) add("Lumora File Type", LMFileTypeToStr(Facts.Kind));
    // Only the kind's own facts are added, so image fields set on a text file show nothing.
    switch (Facts.Kind) {
        case lmImage:
            add("Image Type", Facts.ImageType);
            // Both sides must be positive: 640 by 0 gives no Dimensions line.
            if (Facts.Width > 0 && Facts.Height > 0) add("Dimensions", dimensions(Facts.Width, Facts.Height));
            if (!Facts.Colours.empty())
                add("# of Colors", Facts.Colours + " (" + IntToStr(Facts.BitsPerPixel) + " bits/pixel)");
            break;
        case lmText:
            if (Facts.Lines >= 0) add("Lines", IntToStr(Facts.Lines));
            if (Facts.Characters >= 0) add("Characters", IntToStr(Facts.Characters));
            break;
        case lmSound:
        case lmVideo:
            if (Facts.MediaWidth > 0 && Facts.MediaHeight > 0)
                add("Dimensions", dimensions(Facts.MediaWidth, Facts.MediaHeight));
            add("Length", Facts.Length);
            break;
        default: break;
    }
    return lines;
}

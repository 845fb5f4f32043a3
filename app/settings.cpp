/*
 * Reads and writes the program's settings as text values in the HKEY_LOCAL_MACHINE store, driven
 * by kRows, which pairs each value name with an encoding kind, a member of TLumoraSettings and,
 * for window sizes, bounds taken from the screen limits. ReadMainSettings decodes each row with
 * ReadRow, falling back to a default-constructed TLumoraSettings, and both WriteMainSettings and
 * StoreChangedSettings encode rows with RowText. StoreChangedSettings compares the text of two
 * snapshots and writes only the values that differ, then flushes. Format records, warnings,
 * toolbar entries and grid layouts have their own loops over ReadText.
 */
#include "app/settings.h"

#include <limits>
#include <utility>
#include <variant>

#include "catalogue/lm_types.h"
#include "framework/dialog_service.h"
#include "framework/exceptions.h"
#include "framework/file_utils.h"
#include "framework/registry.h"
#include "framework/sysutils.h"

namespace {

using S = TLumoraSettings;

// How one value is encoded in the store.
enum TKind {
    // The text is taken unchanged, so a value ReadText cannot read becomes empty rather than the
    // default.
    kText,
    kTextNotEmpty,   // an empty text gives the default
    kFirstChar,      // the first character of the text; an empty text gives the default
    // Decoded with TextToBoolDef, falling back to the default member.
    kBoolean,
    // Accepts the whole Integer range.
    kInteger,
    kByte,           // an integer held in a byte
    kSmallInt,       // an integer held in 16 bits
    kPositive,       // an integer; a value below 1 gives the default
    // The range comes from the row's Bounds function, applied to the limits given at read time.
    kBounded,
    // Text that StringToColor rejects gives 0, not the default.
    kColour,
    // Compared without regard to case, so "up" counts as "Up"; writing gives "Up", "Random" or
    // "Down".
    kSlideshowMode,  // "Up", "Random", anything else forward ("Down")
};

using TBounds = std::pair<Integer, Integer> (*)(const TSettingsLimits&);
using TField = std::variant<std::string S::*, bool S::*, Integer S::*>;

// One stored value. Adding a row adds it to every read, write and change comparison at once.
struct TRow {
    const char* Name;
    TKind Kind;
    // The alternative must match the kind: string for the three text kinds, bool for kBoolean,
    // Integer for all others. Otherwise std::get throws std::bad_variant_access.
    TField Field;
    // Used only by kBounded rows, and ReadRow calls it unchecked, so every kBounded row must set
    // it.
    TBounds Bounds = nullptr;
    // Only FileGridWidth and FileGridTop set this; in full screen their stored values are left as
    // they were.
    bool KeptInFullScreen = false;  // not written while full screen is on
};

// Lets the window sit off the left edge by its frame and keeps at least 100 pixels on screen, e.g.
// frame 4 and width 1920 give -4..1820.
std::pair<Integer, Integer> LeftBounds(const TSettingsLimits& L) {
    return {-L.WindowFrame.Left, L.ScreenWidth - 100};
}
std::pair<Integer, Integer> TopBounds(const TSettingsLimits& L) {
    return {-L.WindowFrame.Top, L.ScreenHeight - 100};
}
std::pair<Integer, Integer> WidthBounds(const TSettingsLimits& L) {
    // From 150 up to the screen width plus both side frames, e.g. 1920 + 4 + 4 = 1928.
    return {150, L.ScreenWidth + L.WindowFrame.Left + L.WindowFrame.Right};
}
std::pair<Integer, Integer> HeightBounds(const TSettingsLimits& L) {
    return {100, L.ScreenHeight + L.WindowFrame.Top + L.WindowFrame.Bottom};
}
std::pair<Integer, Integer> PanelWidthBounds(const TSettingsLimits& L) { return {100, L.ScreenWidth}; }
std::pair<Integer, Integer> PanelHeightBounds(const TSettingsLimits& L) { return {80, L.ScreenHeight}; }
// Between 50% and 80% of the keywords window, e.g. 400 gives 200..320.
std::pair<Integer, Integer> KeywordsBounds(const TSettingsLimits& L) {
    return {L.KeywordsWindowHeight * 50 / 100, L.KeywordsWindowHeight * 80 / 100};
}

// The main key's values in the order they are written.
const TRow kRows[] = {
    // Start-up and slideshow.
    {"TipsOnStart", kBoolean, &S::TipsOnStart},
    {"GetStarted", kBoolean, &S::GetStarted},
    {"TwainHandle", kInteger, &S::TwainHandle},
    {"AfterPWApp", kText, &S::AfterPWApp},
    {"LastDir", kText, &S::LastDir},
    {"SaveLastDirectory", kBoolean, &S::SaveLastDirectory},
    {"ConfirmClosure", kBoolean, &S::ConfirmClosure},
    {"SlideshowDelay", kInteger, &S::SlideshowDelay},
    {"SlideshowMode", kSlideshowMode, &S::SlideshowMethod},
    {"LoopSlideshow", kBoolean, &S::LoopSlideshow},
    {"ShowSSName", kBoolean, &S::ShowSSName},
    {"HideAllDuringSS", kBoolean, &S::HideAllDuringSS},
    {"SSMultiHorz", kInteger, &S::SSMultiHorz},
    {"SSMultiVert", kInteger, &S::SSMultiVert},
    {"ShowPositionInMultiShow", kBoolean, &S::ShowPositionInMultiShow},
    // Layout and look.
    {"CurrentKeywordsHeight", kBounded, &S::CurrentKeywordsHeight, KeywordsBounds},
    {"BackgroundImage", kText, &S::BackgroundImage},
    {"BackgroundColour", kColour, &S::BackgroundColour},
    {"ToolbarTitles", kBoolean, &S::ToolbarTitles},
    {"TabCaptionsVisible", kBoolean, &S::TabCaptionsVisible},
    {"HideFlyoversInFS", kBoolean, &S::HideFlyoversInFS},
    {"ShowHints", kBoolean, &S::ShowHints},
    {"BeepOnError", kBoolean, &S::BeepOnError},
    {"BeepOnAction", kBoolean, &S::BeepOnAction},
    {"ShowDlgProgress", kBoolean, &S::ShowDlgProgress},
    {"ShowPreview", kBoolean, &S::ShowPreview},
    // Browsing and the file list.
    {"Mode", kInteger, &S::Mode},
    {"FileDisplayMode", kInteger, &S::FileDisplayMode},
    {"CurrentFilter", kInteger, &S::CurrentFilter},
    {"ShowHiddenFiles", kBoolean, &S::ShowHiddenFiles},
    {"ShowSystemFiles", kBoolean, &S::ShowSystemFiles},
    {"ShowShortcuts", kBoolean, &S::ShowShortcuts},
    {"ShowTHBFiles", kBoolean, &S::ShowTHBFiles},
    {"SupportFalseExt", kBoolean, &S::SupportFalseExt},
    {"FalseExtension", kTextNotEmpty, &S::FalseExtension},
    {"DirectoryRenaming", kBoolean, &S::DirectoryRenaming},
    {"FileSizeDetailLevel", kSmallInt, &S::FileSizeDetailLevel},
    {"CDRomDrive", kText, &S::CDRomDrive},
    {"DoubleCheck_CDROM", kBoolean, &S::DoubleCheck_CDROM},
    {"PromptForCDName", kBoolean, &S::PromptForCDName},
    {"EvenShowUnavailableThumbs", kBoolean, &S::EvenShowUnavailableThumbs},
    // Thumbnails.
    {"JPEGThumbnails", kBoolean, &S::JPEGThumbnails},
    {"DiskCacheMaxCount", kInteger, &S::DiskCacheMaxCount},
    {"ThumbnailHeight", kInteger, &S::ThumbnailHeight},
    {"ThumbnailWidth", kInteger, &S::ThumbnailWidth},
    {"IconInfoColumnWidth", kInteger, &S::IconInfoColumnWidth},
    {"FilenameColumnWidth", kInteger, &S::FilenameColumnWidth},
    {"ThumbQualityHigh", kBoolean, &S::ThumbQualityHigh},
    {"HideFileExt", kBoolean, &S::HideFileExt},
    // Viewer and zoom.
    {"ImageShrink", kBoolean, &S::ImageShrink},
    {"ImageStretch", kBoolean, &S::ImageStretch},
    {"VideoShrink", kBoolean, &S::VideoShrink},
    {"VideoStretch", kBoolean, &S::VideoStretch},
    {"DefaultVideoZoom", kPositive, &S::DefaultVideoZoom},
    {"ZoomQuality", kByte, &S::ZoomQuality},
    {"NoTextFileTitles", kBoolean, &S::NoTextFileTitles},
    {"CanCancelLoading", kBoolean, &S::CanCancelLoading},
    {"UseMouseWheel", kBoolean, &S::UseMouseWheel},
    {"MMLoop", kBoolean, &S::MMLoop},
    {"FlashAppBeforeVidCap", kBoolean, &S::FlashAppBeforeVidCap},
    {"NewWindowFullSize", kBoolean, &S::NewWindowFullSize},
    {"NewWindowWidth", kInteger, &S::NewWindowWidth},
    {"NewWindowHeight", kInteger, &S::NewWindowHeight},
    {"ShowNewWindowIcon", kBoolean, &S::ShowNewWindowIcon},
    // File operations and editing.
    {"ConfirmDeleteFile", kBoolean, &S::ConfirmDeleteFile},
    {"MoveToRecycleBin", kBoolean, &S::MoveToRecycleBin},
    {"ConfirmDragDrop", kBoolean, &S::ConfirmDragDrop},
    {"UseWindowsMoveCopy", kBoolean, &S::UseWindowsMoveCopy},
    {"ShowDirectoryBrowserInMove", kBoolean, &S::ShowDirectoryBrowserInMove},
    {"ConfirmQuickMoveFiles", kBoolean, &S::ConfirmQuickMoveFiles},
    {"MoveFiles", kBoolean, &S::MoveFiles},
    {"DisplaySourceDirsInQuickMove", kBoolean, &S::DisplaySourceDirsInQuickMove},
    {"SelectedSourceDirs", kText, &S::SelectedSourceDirs},
    {"ConfirmBookmarkSaves", kBoolean, &S::ConfirmBookmarkSaves},
    {"AlwaysSaveDefaultBookmarkFile", kBoolean, &S::AlwaysSaveDefaultBookmarkFile},
    {"RenameSuffix", kText, &S::RenameSuffix},
    {"Launch16bitNames", kBoolean, &S::Launch16bitNames},
    {"AdvancedSave", kBoolean, &S::AdvancedSave},
    {"DefaultJPEGQuality", kByte, &S::DefaultJPEGQuality},
    {"UseDefaultJPEGComp", kBoolean, &S::UseDefaultJPEGComp},
    {"OpenDlgHeight", kInteger, &S::OpenDlgHeight},
    {"WatchDirectoryDirectory", kText, &S::WatchDirectoryDirectory},
    // The hidden database and keyword features.
    {"Dont_Delete_DB_Inserted_Files", kBoolean, &S::Dont_Delete_DB_Inserted_Files},
    {"CheckCheckSumOnInsertion", kBoolean, &S::CheckCheckSumOnInsertion},
    {"CreateCheckSumOnInsertion", kBoolean, &S::CreateCheckSumOnInsertion},
    {"ConfirmFileInsert", kBoolean, &S::ConfirmFileInsert},
    {"WaitForBlobEditing", kBoolean, &S::WaitForBlobEditing},
    {"AddInitialKeywords", kBoolean, &S::AddInitialKeywords},
    {"AlwaysDoDefaultDBRecordAction", kBoolean, &S::AlwaysDoDefaultDBRecordAction},
    {"InstantlyHideAssigned", kBoolean, &S::InstantlyHideAssigned},
    {"DefaultDBRecordAction", kInteger, &S::DefaultDBRecordAction},
    {"DBThumbstoragemethod", kInteger, &S::DBThumbstoragemethod},
    {"SearchMethod", kInteger, &S::SearchMethod},
    {"DelimitCharacter", kFirstChar, &S::DelimitCharacter},
    // The window.
    {"LMax", kBoolean, &S::LMax},
    {"QLLeft", kBounded, &S::QLLeft, LeftBounds},
    {"QLTop", kBounded, &S::QLTop, TopBounds},
    {"QLWidth", kBounded, &S::QLWidth, WidthBounds},
    {"QLHeight", kBounded, &S::QLHeight, HeightBounds},
    {"FileGridWidth", kBounded, &S::FileGridWidth, PanelWidthBounds, true},
    {"FileGridTop", kBounded, &S::FileGridTop, PanelHeightBounds, true},
};

// The default of a bounded value that depends on the limits.
Integer DefaultOf(const TRow& Row, const TLumoraSettings& Defaults, const TSettingsLimits& Limits) {
    // Only the keywords height has a default that depends on the limits: 45%, so 400 gives 180.
    // DefaultOf is reached only for Integer kinds, so std::get here does not throw.
    if (std::get<Integer S::*>(Row.Field) == &S::CurrentKeywordsHeight) return Limits.KeywordsWindowHeight * 45 / 100;
    return Defaults.*std::get<Integer S::*>(Row.Field);
}

// A value as text; a value stored with another type counts as malformed.
std::string ReadText(TRegistry& Reg, const std::string& Name) {
    // Only registry errors are turned into empty text; any other exception reaches the caller.
    try {
        return Reg.ReadString(Name);
    } catch (const ERegistryException&) {
        return {};
    }
}

void ReadRow(TRegistry& Reg, const TRow& Row, TLumoraSettings& Settings, const TLumoraSettings& Defaults,
             const TSettingsLimits& Limits) {
    // The text is read once for every kind, before the kind is known.
    const std::string text = ReadText(Reg, Row.Name);
    // kMin and kMax serve kInteger and the upper end of kPositive.
    constexpr Integer kMin = std::numeric_limits<Integer>::min();
    constexpr Integer kMax = std::numeric_limits<Integer>::max();
    switch (Row.Kind) {
    case kText: Settings.*std::get<std::string S::*>(Row.Field) = text; break;
    case kTextNotEmpty: {
        auto field = std::get<std::string S::*>(Row.Field);
        // An empty stored text, as for FalseExtension, gives the default.
        Settings.*field = text.empty() ? Defaults.*field : text;
        break;
    }
    case kFirstChar: {
        auto field = std::get<std::string S::*>(Row.Field);
        // Keeps the leading bytes up to the position Utf8CharToByte gives for one character,
        // instead of a fixed single byte.
        Settings.*field = text.empty() ? Defaults.*field : text.substr(0, Utf8CharToByte(text, 1));
        break;
    }
    case kBoolean: {
        auto field = std::get<bool S::*>(Row.Field);
        Settings.*field = TextToBoolDef(text, Defaults.*field);
        break;
    }
    case kColour: {
        auto field = std::get<Integer S::*>(Row.Field);
        try {
            // StringToColor throws EConvertError on bad text, which then gives 0.
            Settings.*field = StringToColor(text);
        } catch (const EConvertError&) {
            Settings.*field = 0;
        }
        break;
    }
    case kSlideshowMode: {
        auto field = std::get<Integer S::*>(Row.Field);
        // Any other text, empty included, gives ssForward.
        if (SameText(text, "UP"))
            Settings.*field = ssBackward;
        else if (SameText(text, "RANDOM"))
            Settings.*field = ssRandom;
        else
            Settings.*field = ssForward;
        break;
    }
    // Every Integer kind. The default is worked out once before the range is chosen.
    default: {
        auto field = std::get<Integer S::*>(Row.Field);
        const Integer def = DefaultOf(Row, Defaults, Limits);
        switch (Row.Kind) {
        case kInteger: Settings.*field = StrToIntRange(text, kMin, kMax, def); break;
        case kByte: Settings.*field = StrToIntRange(text, 0, 255, def); break;
        // The signed 16-bit range.
        case kSmallInt: Settings.*field = StrToIntRange(text, -32768, 32767, def); break;
        case kPositive: Settings.*field = StrToIntRange(text, 1, kMax, def); break;
        case kBounded: {
            // The bounds are worked out again on each read, so a different screen gives a
            // different range for the same stored text.
            auto [lo, hi] = Row.Bounds(Limits);
            Settings.*field = StrToIntRange(text, lo, hi, def);
            break;
        }
        // Unreachable for the kinds listed in TKind.
        default: break;
        }
    }
    }
}

// Encodes a row as the text ReadRow decodes. Writes and change checks both use it, so two values
// differ only when their text differs.
std::string RowText(const TRow& Row, const TLumoraSettings& Settings) {
    switch (Row.Kind) {
    case kText:
    case kTextNotEmpty:
    // Written in full; kFirstChar trims only on reading.
    case kFirstChar: return Settings.*std::get<std::string S::*>(Row.Field);
    case kBoolean: return BoolToText(Settings.*std::get<bool S::*>(Row.Field));
    case kColour: return ColorToString(Settings.*std::get<Integer S::*>(Row.Field));
    case kSlideshowMode: {
        Integer method = Settings.*std::get<Integer S::*>(Row.Field);
        // ssForward and any unknown method integer are written as "Down", which reads back as
        // forward.
        return method == ssBackward ? "Up" : method == ssRandom ? "Random" : "Down";
    }
    // Every Integer kind is written as decimal, with no range check.
    default: return IntToStr(Settings.*std::get<Integer S::*>(Row.Field));
    }
}

// The format records in the order they are read and in the order they are written.
constexpr TFormatRecordKind kFormatReadOrder[] = {frImage, frSound, frText, frCustom, frOffice, frVideo, frOther};
// Each record is written under its own name from FormatRecordValueNames, so the two orders pair
// the same names with the same records.
constexpr TFormatRecordKind kFormatWriteOrder[] = {frImage, frVideo, frSound, frOffice, frOther, frCustom, frText};

// For example, 3 gives "Warning_3_Visible".
std::string WarningValueName(int N) { return "Warning_" + IntToStr(N) + "_Visible"; }

}  // namespace

// Matches without regard to case and gives -1 when no entry matches.
int ToolbarEntryIndex(const std::string& Name) {
    for (int i = 0; i < ToolbarEntryCount; ++i)
        if (SameText(Name, ToolbarEntryNames[i])) return i;
    return -1;
}

// Every row overwrites its member, so the earlier contents of Settings do not survive.
void ReadMainSettings(TRegistry& Reg, TLumoraSettings& Settings, const TSettingsLimits& Limits) {
    const TLumoraSettings defaults;
    for (const TRow& row : kRows) ReadRow(Reg, row, Settings, defaults, Limits);
}

// Writes "Version" first, then every row in table order, then two fixed values.
void WriteMainSettings(TRegistry& Reg, const TLumoraSettings& Settings, bool FullScreen) {
    Reg.WriteString("Version", SettingsVersion);
    for (const TRow& row : kRows) {
        // In full screen the two panel rows are skipped, so the store keeps their earlier values.
        if (row.KeptInFullScreen && FullScreen) continue;
        // The mode pages' height is written only when it is a real height.
        if (std::holds_alternative<Integer S::*>(row.Field) &&
            std::get<Integer S::*>(row.Field) == &S::FileGridTop && Settings.FileGridTop <= 70)
            continue;
        // Every row is written, changed or not.
        Reg.WriteString(row.Name, RowText(row, Settings));
    }
    Reg.WriteString("Temperamental", "False");
    Reg.WriteString("DatabaseExclusiveAccess", "True");
}

// Collects the changed values for three keys, compared by their text, and writes only those. It
// gives true when nothing changed or everything was written and flushed.
bool StoreChangedSettings(const TLumoraSettings& Before, const TLumoraSettings& Now, bool FullScreen) {
    std::vector<std::pair<std::string, std::string>> main, warnings, toolbars;
    for (const TRow& row : kRows) {
        if (row.KeptInFullScreen && FullScreen) continue;
        // The same skips as WriteMainSettings, so both write the same set of values.
        if (std::holds_alternative<Integer S::*>(row.Field) && std::get<Integer S::*>(row.Field) == &S::FileGridTop &&
            Now.FileGridTop <= 70)
            continue;
        const std::string text = RowText(row, Now);
        // For example, SlideshowDelay 3000 against 5000 adds the pair ("SlideshowDelay", "3000").
        if (text != RowText(row, Before)) main.push_back({row.Name, text});
    }
    for (int n = 0; n < WarningCount; ++n)
        if (Now.WarningVisible[n] != Before.WarningVisible[n])
            warnings.push_back({WarningValueName(n), BoolToText(Now.WarningVisible[n])});
    for (int i = 0; i < ToolbarEntryCount; ++i)
        if (Now.ToolbarVisible[i] != Before.ToolbarVisible[i])
            toolbars.push_back({ToolbarEntryNames[i], BoolToText(Now.ToolbarVisible[i])});
    // With nothing changed the store is not opened and no "Version" is written.
    if (main.empty() && warnings.empty() && toolbars.empty()) return true;
    // What is stored is this version's: a first run that never reaches its close keeps its answers
    // at the next start, which is no first run then.
    main.push_back({"Version", SettingsVersion});
    try {
        TRegistry reg;
        reg.SetRootKey(HKEY_LOCAL_MACHINE);
        // Each key is paired with its list; a leading backslash makes the key path absolute.
        // OpenKey is asked to create a missing key.
        for (const auto& [key, values] : {std::pair{MainSettingsKey, &main}, std::pair{WarningSettingsKey, &warnings},
                                          std::pair{ToolbarSettingsKey, &toolbars}}) {
            if (values->empty()) continue;
            // Keys handled earlier in this loop stay written when a later one fails to open.
            if (!reg.OpenKey("\\" + std::string(key), true)) return false;
            for (const auto& [name, text] : *values) reg.WriteString(name, text);
            reg.CloseKey();
        }
        // The result is RegistryFlush's, so written values can still fail to persist.
        return RegistryFlush();
    } catch (...) {
        return false;
    }
}

// Stops at the first record that Valid rejects or that fails to parse. Records parsed before it
// keep their new contents.
bool ReadFormatRecordSettings(TRegistry& Reg, const std::function<bool(TFormatRecordKind, const std::string&)>& Valid) {
    for (TFormatRecordKind kind : kFormatReadOrder) {
        const std::string text = ReadText(Reg, FormatRecordValueNames[kind]);
        // An empty Valid skips the check.
        if (Valid && !Valid(kind, text)) return false;
        try {
            // Parses straight into the shared record in FormatRecords().
            StrToFormatRecord(text, FormatRecords()[kind]);
        } catch (const Exception&) {
            return false;
        }
    }
    return true;
}

void WriteFormatRecordSettings(TRegistry& Reg) {
    for (TFormatRecordKind kind : kFormatWriteOrder)
        Reg.WriteString(FormatRecordValueNames[kind], FormatRecordToStr(FormatRecords()[kind]));
}

// A missing or unreadable value shows its warning: the default is true.
void ReadWarningSettings(TRegistry& Reg, TLumoraSettings& Settings) {
    for (int n = 0; n < WarningCount; ++n)
        Settings.WarningVisible[n] = TextToBoolDef(ReadText(Reg, WarningValueName(n)), true);
}

void WriteWarningSettings(TRegistry& Reg, const TLumoraSettings& Settings) {
    for (int n = 0; n < WarningCount; ++n) Reg.WriteString(WarningValueName(n), BoolToText(Settings.WarningVisible[n]));
}

// As with warnings, an entry with no readable value stays visible.
void ReadToolbarSettings(TRegistry& Reg, TLumoraSettings& Settings) {
    for (int i = 0; i < ToolbarEntryCount; ++i)
        Settings.ToolbarVisible[i] = TextToBoolDef(ReadText(Reg, ToolbarEntryNames[i]), true);
}

void WriteToolbarSettings(TRegistry& Reg, const TLumoraSettings& Settings) {
    for (int i = 0; i < ToolbarEntryCount; ++i)
        Reg.WriteString(ToolbarEntryNames[i], BoolToText(Settings.ToolbarVisible[i]));
}

namespace {

// Opens the grid's key (created when missing) or tells that it cannot.
bool OpenGridKey(TRegistry& Reg, const std::string& Key) {
    // The root is set here on every open, so callers can pass a fresh TRegistry.
    Reg.SetRootKey(HKEY_LOCAL_MACHINE);
    if (Reg.OpenKey(Key, true)) return true;
    // The message names the settings file and the cause that WriteFailureCause finds.
    ShowMessage(SettingsFileMessage("Error encountered opening the file grid's layout in"));
    return false;
}

}  // namespace

// Each field's current value serves as its default, except AutoPreview, which falls back to false.
bool LoadGridLayout(const std::string& Key, TGridLayout& Layout) {
    TRegistry reg;
    if (!OpenGridKey(reg, Key)) return false;
    Layout.ShowGroupPanel = TextToBoolDef(ReadText(reg, "ShowGroupPanel"), Layout.ShowGroupPanel);
    Layout.FlatStyle = TextToBoolDef(ReadText(reg, "FlatStyle"), Layout.FlatStyle);
    Layout.AutoWidth = TextToBoolDef(ReadText(reg, "AutoWidth"), Layout.AutoWidth);
    Layout.AutoPreview = TextToBoolDef(ReadText(reg, "AutoPreview"), false);
    for (TGridLayoutColumn& c : Layout.Columns) {
        c.Visible = TextToBoolDef(ReadText(reg, c.Name + "_Visible"), c.Visible);
        // The integer column fields use StrToIntDef, with no range check.
        c.Index = StrToIntDef(ReadText(reg, c.Name + "_Index"), c.Index);
        c.GroupIndex = StrToIntDef(ReadText(reg, c.Name + "_GroupIndex"), c.GroupIndex);
        c.Width = StrToIntDef(ReadText(reg, c.Name + "_Width"), c.Width);
        c.Sorted = StrToIntDef(ReadText(reg, c.Name + "_Sorted"), c.Sorted);
    }
    return true;
}

// Gives true once the key is open. An exception from WriteString reaches the caller.
bool SaveGridLayout(const std::string& Key, const TGridLayout& Layout) {
    TRegistry reg;
    if (!OpenGridKey(reg, Key)) return false;
    reg.WriteString("ShowGroupPanel", BoolToText(Layout.ShowGroupPanel));
    reg.WriteString("FlatStyle", BoolToText(Layout.FlatStyle));
    reg.WriteString("AutoWidth", BoolToText(Layout.AutoWidth));
    reg.WriteString("AutoPreview", BoolToText(Layout.AutoPreview));
    for (const TGridLayoutColumn& c : Layout.Columns) {
        reg.WriteString(c.Name + "_Visible", BoolToText(c.Visible));
        reg.WriteString(c.Name + "_Index", IntToStr(c.Index));
        reg.WriteString(c.Name + "_GroupIndex", IntToStr(c.GroupIndex));
        reg.WriteString(c.Name + "_Width", IntToStr(c.Width));
        reg.WriteString(c.Name + "_Sorted", IntToStr(c.Sorted));
    }
    return true;
}

// The store's file is the one behind HKEY_LOCAL_MACHINE.
std::string SettingsFileName() {
    return RegistryFileName(HKEY_LOCAL_MACHINE);
}

std::string SettingsFileMessage(const std::string& What, int Error) {
    const std::string file = SettingsFileName();
    const std::string cause = WriteFailureCause(file, Error);
    return What + " your settings file, " + file + "!" + (cause.empty() ? std::string() : "  " + cause);
}

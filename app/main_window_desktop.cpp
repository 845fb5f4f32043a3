// The main window's desktop commands: the first run's bookmark-list class and Send To link, the
// wallpaper, and the forms window cycling skips.

#include <memory>

#include "app/desktop_rules.h"
#include "app/file_error_rules.h"
#include "app/main_window.h"
#include "catalogue/formats_dialog.h"
#include "dialogs/open_directory.h"
#include "framework/dialog_service.h"
#include "framework/file_url.h"
#include "framework/file_utils.h"
#include "framework/registry.h"
#include "framework/stream.h"
#include "imaging/formats/imago_io.h"
#include "platform/file_copy.h"
#include "platform/launch.h"

namespace {

// Milliseconds given to RunAndWait as the time limit of each gsettings call; SetBackground counts
// only an exit status of 0 as success.
constexpr int kGSettingsTimeoutMs = 10000;

// A formats dialog made for one step and freed after it.
template <class F>
void WithFormatsDialog(F&& Step) {
    // The dialog has no owner, so only this function frees it: the catch frees it before passing
    // the exception on, and the last line frees it after a normal return.
    TdlgFormats* dialog = new TdlgFormats(nullptr);
    try {
        Step(dialog);
    } catch (...) {
        dialog->Free();
        throw;
    }
    dialog->Free();
}

// One GNOME background setting through gsettings (a text value as a GVariant string).
bool SetBackground(const std::string& Key, const std::string& Value) {
    // The value is wrapped in single quotes so that gsettings reads it as a GVariant string: the
    // value X of picture-options goes out as the argument 'X'.
    return RunAndWait({"gsettings", "set", "org.gnome.desktop.background", Key, "'" + Value + "'"},
                      kGSettingsTimeoutMs) == 0;
}

}  // namespace

void TfrmMain::RegisterBookmarkFileClass() {
    // Like the Send To offer below, this does nothing unless the format services allow desktop
    // setup.
    if (!FormatServices().OfferDesktopSetup) return;
    WithFormatsDialog([](TdlgFormats* Dialog) { Dialog->AddBookmarkIcon(); });
}

void TfrmMain::OfferSendToShortcut() {
    if (!FormatServices().OfferDesktopSetup) return;
    WithFormatsDialog([](TdlgFormats* Dialog) { Dialog->createsendto(); });
}

// A sender that is no TComponent, null included, gets the centred style.
void TfrmMain::DoWallpaperClick(TObject* Sender) {
    // With no current file there is no picture to save.
    if (CurrentFile.FullName.empty()) return;
    const auto* item = dynamic_cast<TComponent*>(Sender);
    const Integer style = item ? item->GetTag() : wsCentered;
    // The bracket is opened before the hourglass cursor and closed after the cursor's scope ends,
    // so the cursor is back to normal when EndDialogDisplay runs.
    BeginDialogDisplay(false, false, false);
    {
        TScreenCursor cursor(crHourGlass);
        // For the file photo.jpg the target is photo.bmp inside the Windows folder.
        const std::string target = IncludeTrailingPathDelimiter(GetWindowsDir()) +
                                   ExtractFileName(ReplaceExtension(CurrentFile.FullName, ".bmp"));
        // Cleared so that any error code read in the catch comes from this attempt.
        SetLastOSError(0);
        try {
            TMemoryStream bitmap;
            imgimageio->SaveToStreamBMP(&bitmap);
            // An aborted save or an empty stream becomes an exception, so the one catch below
            // reports it.
            if (imgimageio->GetAborting() || bitmap.GetSize() == 0) throw Exception("the picture was not saved");
            TPendingFile pending(target);
            pending.Write(std::string_view(static_cast<const char*>(bitmap.GetMemory()), size_t(bitmap.GetSize())));
            std::string answer;
            dlgOpenDirectory->CheckConfirmOverwrite(CurrentFile.FullName, target, true, answer, &pending);
            // The answer is used as the wallpaper's file name; an empty answer or "1" leaves the
            // settings unchanged.
            if (!answer.empty() && answer != "1") WriteWallpaperSettings(answer, style);
        } catch (const Exception&) {
            // The file and the cause where writing it gave one.
            const int cause = GetLastOSError();
            MessageDlg("Error encountered setting your file as wallpaper." +
                           (cause != 0 ? FileFailuresText({{target, cause}}, true) : std::string()),
                       mtWarning, {mbOK});
        }
    }
    EndDialogDisplay(false, false, false, false, false);
}

// Exceptions thrown here reach the catch in DoWallpaperClick, which shows the warning.
void TfrmMain::WriteWallpaperSettings(const std::string& FileName, Integer Style) {
    const TWallpaperValues values = WallpaperValues(Style);
    {
        TRegistry reg;
        reg.SetRootKey(HKEY_CURRENT_USER);
        if (!reg.OpenKey("Control Panel\\Desktop", true)) throw Exception("Failed to create key Control Panel\\Desktop");
        reg.WriteString("Wallpaper", FileName);
        reg.WriteString("TileWallpaper", values.TileWallpaper);
        reg.WriteString("WallpaperStyle", values.WallpaperStyle);
        // The wallpaper's origin is reset to 0,0 whatever the style.
        reg.WriteString("WallpaperOriginX", "0");
        reg.WriteString("WallpaperOriginY", "0");
        reg.CloseKey();
    }
    // The desktop reloads its picture when the settings change.
    const std::string url = FileNameToURL(FileName);
    // If picture-uri fails, picture-options is not tried; a failure of either throws.
    if (!SetBackground("picture-uri", url) || !SetBackground("picture-options", values.PictureOptions))
        throw Exception("The desktop's background could not be set");
    // The dark style's picture, where the desktop has one.
    SetBackground("picture-uri-dark", url);
}

bool TfrmMain::FormInNoshow(TCustomForm* Form, bool IncludeToolForms) {
    // A null form gives false, and the main form itself always counts as skipped.
    return Form && (Form == this || FormSkippedInCycling(Form->ClassName(), Form->GetName(), IncludeToolForms));
}

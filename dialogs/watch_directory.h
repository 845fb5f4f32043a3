#pragma once
// The watch-folder tool, "Watch Directory": while it watches, an image saved, moved or copied
// into the chosen folder is shown in the main window at once, as soon as no program holds it
// open for writing (so a long copy is never shown half written). It keeps a sorted snapshot of
// the folder's image files; on each change the first name that differs from the snapshot (or the
// last) is the new file. While watching the form stays alive, hidden; the caller frees it when
// watching is turned off, which ends the notifications.
//
// It reaches the main window through FileOpsWindow() (dialogs/file_ops_window.h).

#include <string>
#include <vector>

#include "components/file_notify.h"
#include "framework/forms.h"

class TButton;
class TCheckBox;
class TEdit;
class TFileListBox;
class TLabel;

// The image files the tool watches for.
inline constexpr const char* WatchedImageMasks =
    "*.JPE;*.JPG;*.GIF;*.BMP;*.DIB;*.RLE;*.PCX;*.WMF;*.ICO;*.EMF;*.JIF;*.PNG;*.TIF;*.TGA;*.PBM;*.PGM;*.PPM";

// The process-wide watching state.
bool& WatchingDirectory();

// Whether no program holds the file open for writing (a read lease can be taken on it); true when
// that cannot be told.
bool NoWriterHoldsFile(const std::string& FileName);

class Tdlgwatchdirectory : public TForm {
    LUMORA_CLASS(Tdlgwatchdirectory, TForm)
public:
    explicit Tdlgwatchdirectory(TComponent* AOwner);

    void chkwatchdirectoryClick(TObject* Sender);
    void BrowsebtnClick(TObject* Sender);
    void BitBtn1Click(TObject* Sender);
    void BitBtn3Click(TObject* Sender);
    void FileNotifyNotify(TObject* Sender, TNotificationOption Action);

    TCheckBox* chkwatchdirectory = nullptr;
    TLabel* Label1 = nullptr;
    TEdit* edtWatchDir = nullptr;
    TButton* Browsebtn = nullptr;
    TButton* BitBtn1 = nullptr;
    TButton* BitBtn2 = nullptr;
    TButton* BitBtn3 = nullptr;
    TWexloFileNotify* FileNotify = nullptr;
    TFileListBox* fbxdir = nullptr;
    // The last listing of the watched folder.
    std::vector<std::string> lbxstate;
};

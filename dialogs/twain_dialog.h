#pragma once
// The scan dialog, "Acquire Images from Scanner/Camera": acquires one or more images from the
// scanner or camera chosen in the acquisition engine (imaging/formats/twain.h) and saves each as
// an image file under the name in the edit, numbering the names of further images ("Image.jpg",
// "Image2.jpg", ...). Each file is written whole beside its target before the overwrite protocol
// is asked about an existing name. Closing shows the last file saved.
//
// It reaches the main window through FileOpsWindow() (dialogs/file_ops_window.h).

#include <string>

#include "framework/forms.h"

class TBitmap;
class TButton;
class TCheckBox;
class TEdit;
class TGroupBox;
class TLabel;
class TSaveImagoDialog;

class TdlgTwain : public TForm {
    LUMORA_CLASS(TdlgTwain, TForm)
public:
    explicit TdlgTwain(TComponent* AOwner);

    void FormShow(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void btnsaveClick(TObject* Sender);
    void btnselectClick(TObject* Sender);
    void btnscanClick(TObject* Sender);
    void BitBtn2Click(TObject* Sender);
    // Saves Bitmap under the edit's name (through the overwrite protocol, asking the JPEG quality
    // for a JPEG name); false stops the acquisition's run.
    bool savepgimage(TBitmap* Bitmap, bool Multiple);

    // The last file saved ("" when none).
    const std::string& GetLastSavedFile() const { return FLastSaved; }

    TLabel* Label1 = nullptr;
    TEdit* edtsavename = nullptr;
    TButton* btnsave = nullptr;
    TButton* btnscan = nullptr;
    TButton* btnselect = nullptr;
    TButton* BitBtn2 = nullptr;
    TButton* BitBtn1 = nullptr;
    TGroupBox* GroupBox1 = nullptr;
    TCheckBox* chkautoincrement = nullptr;
    TCheckBox* Chkinsert = nullptr;
    TSaveImagoDialog* SaveDialog = nullptr;

private:
    std::string FLastSaved;
};

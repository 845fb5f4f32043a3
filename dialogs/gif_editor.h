#pragma once
// The frame editor: every frame of a multi-frame file as a grid of cells. An animated GIF opens
// as "Animated GIF Editor", where frames are inserted, appended, deleted, replaced from a file or
// the clipboard, given their frame settings, played, and the whole GIF saved in place or under a
// new name; an AVI file opens as "AVI Frame Viewer", which copies or saves single frames. In both
// the selected frame can become the file's permanent thumbnail.
//
// The frames live only in the view until saved. A save that fails shows its message and leaves
// the editor open with its frames; a new file ("Save as..", a saved frame) is written whole
// beside the chosen name before the overwrite protocol asks about it.
//
// It reaches the main window through ImageDialogsWindow() (the save-dialog defaults, the current
// folder, the permanent thumbnail) and FileOpsWindow() (the save-error message), and the
// overwrite protocol through dlgOpenDirectory.

#include <string>
#include <vector>

#include "framework/forms.h"

class TBitBtn;
class TButton;
class TComboBox;
class TEdit;
class TImagoIO;
class TImagoMIO;
class TImagoMView;
class TImagoProc;
class TLabel;
class TOpenImagoDialog;
class TPanel;
class TSaveImagoDialog;
class TSpeedButton;

class TdlgGIFEditor : public TForm {
    LUMORA_CLASS(TdlgGIFEditor, TForm)
public:
    explicit TdlgGIFEditor(TComponent* AOwner);

    // Loads every frame of the file: AVI mode for the extension ".AVI" (any case), GIF mode for
    // anything else. The zoom goes back to "100%" and the first frame is selected. False, with
    // an empty view, when the file cannot be loaded or holds no frame.
    bool LoadFile(const std::string& FileName);
    // Shows the AVI panel, or the two GIF panels, with the mode's caption.
    void SetAVIMode(bool Value);
    bool GetAVIMode() const { return FAVIMode; }

    // The size of an inserted or appended frame: the first frame's, the view's cell size without
    // frames.
    void NewFrameSize(Integer& Width, Integer& Height);
    // The nine buttons of the GIF panel that change or use the selected frame.
    std::vector<TControl*> EditingButtons() const;

    void btnFramePropsClick(TObject* Sender);
    void btnInsertFrameClick(TObject* Sender);
    void btnAppendFrameClick(TObject* Sender);
    void btnDeleteFrameClick(TObject* Sender);
    void btnCopyFrameClick(TObject* Sender);
    void btnPasteFrameClick(TObject* Sender);
    void btnLoadFrameClick(TObject* Sender);
    void btnSaveFrameClick(TObject* Sender);
    void btnFrameAsThumbClick(TObject* Sender);
    void btnAnimateClick(TObject* Sender);
    void btnsaveClick(TObject* Sender);
    void btnsaveasClick(TObject* Sender);
    void btnhelpClick(TObject* Sender);
    // Both zoom lists: the cells become the first frame's size times the item's factor.
    void cmbZoomChange(TObject* Sender);
    // The caption "index: width x height" at a cell's top-left corner while not playing.
    void ImagoMView1ImageDraw(TObject* Sender, Integer idx, Integer Left, Integer Top, TCanvas* Canvas);

    TImagoMView* ImagoMView1 = nullptr;
    TImagoMIO* ImagoMIO1 = nullptr;
    TImagoIO* ImagoIO1 = nullptr;
    TImagoProc* ImagoProc1 = nullptr;
    TEdit* edtfilename = nullptr;
    TOpenImagoDialog* OpenImagoDialog1 = nullptr;
    // The GIF save, and the frame save.
    TSaveImagoDialog* SaveImagoDialog1 = nullptr;
    TSaveImagoDialog* SaveImagoDialog2 = nullptr;

    TPanel* pnlGIF = nullptr;
    TButton* btnFrameProps = nullptr;
    TButton* btnInsertFrame = nullptr;
    TButton* btnAppendFrame = nullptr;
    TButton* btnDeleteFrame = nullptr;
    TButton* btnCopyFrame = nullptr;
    TButton* btnPasteFrame = nullptr;
    TButton* btnLoadFrame = nullptr;
    TButton* btnSaveFrame = nullptr;
    TButton* btnGIFFrameASThumb = nullptr;
    TSpeedButton* btnAnimate = nullptr;
    TLabel* lblZoom = nullptr;
    TComboBox* cmbZoom = nullptr;

    TPanel* pnlGIFSave = nullptr;
    TBitBtn* btnsave = nullptr;
    TButton* btnsaveas = nullptr;
    TBitBtn* btncancel = nullptr;
    TBitBtn* btnhelp = nullptr;

    TPanel* pnlAVI = nullptr;
    TButton* btncopyframe_avi = nullptr;
    TButton* btnsaveframe_avi = nullptr;
    TButton* btnFrameAsThumb = nullptr;
    TLabel* lblzoom_avi = nullptr;
    TComboBox* cmbzoom_avi = nullptr;
    TBitBtn* btnclose_avi = nullptr;

private:
    // The mode's zoom list.
    TComboBox* ZoomList() const;
    // The GIF frames encoded whole; false when a frame could not be written.
    bool EncodeGIF(std::string& Data);
    // Writes Data as a new file for Target through the overwrite protocol with Source as the
    // incoming file: the name written ("" when the user chose not to write), false when the file
    // could not be made (Written then names the file that failed: Target, or the other name the
    // user gave it). Agreed: the user agreed to write over Target at the question naming what that
    // loses (the protocol does not ask again).
    bool WriteThroughProtocol(const std::string& Source, const std::string& Target, const std::string& Data,
                              std::string& Written, bool Agreed);
    // Shows the save-error message for Name.
    void ShowSaveError(const std::string& Name);
    // What writing the file loaded over as Name would lose of it (every frame as a GIF with Frame
    // -1, else frame Frame by Name's writer; catalogue/save_over.h); empty when Name is another file.
    std::vector<std::string> UnkeptOverLoaded(const std::string& Name, Integer Frame);
    // Runs Dialog until it gives a name to write the frames (Frame -1) or frame Frame under: the
    // loaded file is asked about first, Yes opening the dialog again on another name, No setting
    // Agreed. False when nothing is to be written.
    bool ChooseSaveName(TSaveImagoDialog* Dialog, Integer Frame, bool& Agreed);
    // "Save as..": every frame under a GIF name chosen in the dialog (Offered in it first when
    // given) through the overwrite protocol; the form closes with OK once written.
    void SaveAs(const std::string& Offered);
    // Stores Bitmap as frame Index, the view's cells repainted.
    void PutFrame(Integer Index, TBitmap* Bitmap);
    // A new 24-bit frame of NewFrameSize, appended or inserted at the selection (0 without one).
    void AddNewFrame(bool Append);
    // Releases "Animate!" when it is down.
    void StopAnimation();

    bool FAVIMode = false;
};

#pragma once
// The move and copy dialog: where the selected files go and whether they are moved or copied,
// picked in a folder tree or among the quick links (favourite and recent folders), and the
// transfer routines behind it, which other commands call without showing the dialog.
//
// Each file passes the overwrite protocol with its new copy (or, on one file system, its rename)
// ready beside the target; the file's description, its row or bookmark and its permanent
// thumbnail follow only once it has arrived.

#include <string>
#include <vector>

#include "catalogue/lm_types.h"
#include "framework/forms.h"

class TButton;
class TEdit;
class TGroupBox;
class TLabel;
class TMenuItem;
class TPageControl;
class TPopupMenu;
class TRadioButton;
class TShellTree;
class TTabSheet;
class TTreeNode;
class TTreeView;

class TdlgMove : public TForm {
    LUMORA_CLASS(TdlgMove, TForm)
public:
    explicit TdlgMove(TComponent* AOwner);

    // The choices the dialog opens with and keeps for the next time (move or copy, and whether a
    // file's description goes with it).
    static bool& RememberedMove();
    static bool& RememberedTransfer();

    // Transfers the selected files of the main window (the shown one alone when one is selected
    // or full screen is on) into Dest, made after asking when missing. Stops at a cancel in the
    // progress display, in the overwrite dialog or in a question after a failure; files done
    // before stay done.
    void MoveCopySelectedFiles(const std::string& Dest, bool Move, bool TransferDescription);
    // Transfers one file (or a folder) into DestFolder; false when processing is not to go on.
    bool MoveCopySingleFile(const TFileRecord& Rec, const std::string& DestFolder, bool Move, bool TransferDescription);
    // Moves or copies Source to exactly Target, replacing a file there (a folder goes into Target);
    // false on failure.
    bool WindowsMoveCopyFile(const std::string& Source, const std::string& Target, bool Move, bool UseShell);
    // Moves or copies the folder Source into Dest; equal paths do nothing. A failure (a folder
    // into itself among them) warns and answers false.
    bool MoveCopyDirectory(const std::string& Source, const std::string& Dest, bool Move, bool Confirm);

    void FormShow(TObject* Sender);
    // The caption, the prompt and the reference texts for the move or copy chosen.
    void SetTexts();
    void OKbtnClick(TObject* Sender);
    void PageControl1Change(TObject* Sender);
    void movedirectorylistClick(TObject* Sender);
    void trvDirectoriesClick(TObject* Sender);
    void trvDirectoriesDblClick(TObject* Sender);
    void popQuickMovePopup(TObject* Sender);
    void mkRemoveDirectoryClick(TObject* Sender);
    void btnShowFavDirClick(TObject* Sender);

    TRadioButton* rdbMoveFiles = nullptr;
    TRadioButton* rdbCopyFiles = nullptr;
    TGroupBox* Grpmoveref = nullptr;
    TRadioButton* rdbTransferRef = nullptr;
    TRadioButton* rdbOtherRef = nullptr;
    TLabel* dlgmovelabel = nullptr;
    TEdit* EdtDestnDir = nullptr;
    TPageControl* PageControl1 = nullptr;
    TTabSheet* tabDirectories = nullptr;
    TTabSheet* tabQuickLinks = nullptr;
    TShellTree* movedirectorylist = nullptr;
    TButton* btnNewDir = nullptr;
    TButton* btnRefresh = nullptr;
    TButton* btnShowFavDir = nullptr;
    TTreeView* trvDirectories = nullptr;
    TPopupMenu* popQuickMove = nullptr;
    TMenuItem* mkSelectDirectory = nullptr;
    TMenuItem* mkRemoveDirectory = nullptr;
    TPopupMenu* popfavdir = nullptr;
    TButton* OKbtn = nullptr;
    TButton* btnCancel = nullptr;
    TButton* btnHelp = nullptr;

private:
    // The folder of a quick link: "Browse.." (when WithBrowse), the node's folder, or "" for a
    // root or no node.
    std::string QuickLinkFolder(TTreeNode* Node, bool WithBrowse);
    void CopyQuickLinks();
    // The quick link's folder into the edit ("Browse.." asks with the folder picker); false when
    // none was chosen.
    bool TakeQuickLink();
    bool FTreeUpdating = false;
};

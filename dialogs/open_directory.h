#pragma once
// The folder chooser, "Select directory": a modal form for picking a folder in a folder tree
// and, because it lives for the whole run, the service object for the program's file operations:
// save-name checks, the overwrite protocol, deleting, launching and printing files, checksums,
// drive queries and the folder commands of every folder tree (create, rename, move, copy,
// delete, properties, favourites, refresh).
//
// It reaches the main window through FileOpsWindow() (dialogs/file_ops_window.h). Sources:
// open_directory.cpp (the form and the chooser), file_services.cpp (save names, deleting,
// launching, printing, checksums, drives), overwrite_protocol.cpp (CheckConfirmOverwrite),
// folder_ops.cpp (the folder commands).

#include <string>
#include <vector>

#include "framework/forms.h"
#include "platform/shell_namespace.h"

class TBrowseFolder;
class TButton;
class TCustomEdit;
class TEdit;
class TLabel;
class TMenuItem;
class TPendingFile;
class TPopupMenu;
class TShellTree;

class TdlgOpenDirectory : public TForm {
    LUMORA_CLASS(TdlgOpenDirectory, TForm)
public:
    explicit TdlgOpenDirectory(TComponent* AOwner);
    ~TdlgOpenDirectory() override;

    // ---- The chooser ---------------------------------------------------------------------------
    // Shows the chooser with Prompt ("" for "Please select a directory"). OK: Dir is the folder
    // chosen and the answer is true. Otherwise Dir is Default, or, when Default is "RAISE" in
    // any case, EAbort is raised.
    bool AskDirectory(std::string& Dir, const std::string& Default, bool ShowInfo, const std::string& Prompt);
    // AskDirectory from the edit's text; OK puts the folder into the edit.
    bool FillTEditWithDirectory(TCustomEdit* Edit, const std::string& Prompt, bool ShowInfo);
    // The system's folder picker with Title at StartDir: the folder chosen, "" when cancelled.
    std::string DisplayBrowseFolder(const std::string& Title, const std::string& StartDir);

    // ---- File services -------------------------------------------------------------------------
    // The name to write for a save as Name (trimmed; one final "." dropped; DefaultExt added to
    // a name without extension; without a folder the current one, after asking; a missing folder
    // made, after asking), through the overwrite protocol: "" to cancel, "1" to skip, or the name.
    // Nothing on disk is replaced here: the caller writes the answer through a pending file or an
    // atomic write.
    std::string CheckSaveName(const std::string& Name, const std::string& DefaultExt, bool ResetStates);

    // The overwrite protocol for a file about to be written to Target (IncomingName: the file it
    // comes from, or a bare name for one made in memory). Answer: Target, "" (cancel the whole
    // operation), "1" (skip this file) or another name in Target's folder. A clash is decided by
    // the states given for all files (ResetStates clears them first), else by the overwrite
    // dialog.
    //
    // With Pending (the new file, whole, beside Target) the answer is carried out: Target or a new
    // name commits it there (over the old file, after asking once about a read-only one; the old
    // file goes to the trash first while MoveToRecycleBin is on, and a failure to trash it answers
    // "1"); "" and "1" discard it. A commit that fails raises, and Pending stays uncommitted.
    // Without Pending nothing on disk changes.
    //
    // Agreed: the user has already agreed to write over Target at the question that named what
    // doing so loses (catalogue/save_over.h, AgreedToSaveOver): a clash there is answered Target
    // without asking again (a read-only file is still asked about).
    void CheckConfirmOverwrite(const std::string& IncomingName, const std::string& Target, bool ResetStates,
                               std::string& Answer, TPendingFile* Pending = nullptr, bool Agreed = false);
    // DefaultRenameFileName with the "RenameSuffix" setting.
    std::string GetDefaultRenameFileName(const std::string& Path, bool NameOnly);

    // Deletes a file: ConfirmMode 1 asks first (Yes, No, All) unless All was answered; the
    // thumbnails are forgotten; it goes to the trash when UseShell or MoveToRecycleBin is set,
    // else it is deleted. A read-only file (one the user may not write) is asked about once
    // (unless its All was answered) and made writable first. The verb of the messages is
    // "overwrite" with OverwriteWording, else "remove". True when the file is gone.
    bool dodeletefile(const std::string& Path, Integer ConfirmMode, bool OverwriteWording, bool UseShell,
                      bool ResetStates);
    // Opens Parameter with Program (Parameter itself without one); true when it started.
    bool LaunchFile(const std::string& Program, const std::string& Parameter);
    // Prints the file through the system's print verb ("lp"); false when that is missing or
    // refuses.
    bool ExternalFilePrint(const std::string& Path);
    // The file's little-endian 32-bit words XORed (a last partial word padded with zeros); 0
    // when it cannot be read.
    Integer GenerateFileCheckSum(const std::string& Path);

    // ---- Drives (a path's mount in the mount table; "%" stands for "CDRomDrive") ----------------
    // The volume's label (at most 30 characters), Fallback when it has none or on any error.
    std::string GetVolumeName(const std::string& Path, const std::string& Fallback);
    std::string GetVolumeName(const std::string& Path, const std::string& Fallback,
                              const std::vector<TMountEntry>& Table, const std::string& LabelFolder);
    // "CD-ROM" (iso9660, udf), "network drive" (nfs, cifs, smb3, sshfs), "disk" (a removable
    // medium), "hard disk" (anything else), "" for a path that is not absolute.
    std::string DriveTypeAsString(const std::string& Path);
    static std::string DriveTypeAsString(const std::string& Path, const std::vector<TMountEntry>& Table);
    // True for a CD-ROM, and for a removable disk unless CdOnly; remembers "disk" or "CD-ROM".
    bool IsRemovableDrive(const std::string& Path, bool CdOnly);
    bool IsRemovableDrive(const std::string& Path, bool CdOnly, const std::vector<TMountEntry>& Table);
    bool isfixeddrive(const std::string& Path);
    // "disk" or "CD-ROM", whichever IsRemovableDrive found last.
    const std::string& GetRemovableKind() const { return FRemovableKind; }
    // The last folder name of a path ("/a/b/" gives "b").
    std::string ExtractFinalPath(const std::string& Path);
    // "/" and the mount points of the table: the folder commands leave them alone.
    static bool IsDriveRoot(const std::string& Path);
    static bool IsDriveRoot(const std::string& Path, const std::vector<TMountEntry>& Table);

    // ---- Folder commands on a folder tree -------------------------------------------------------
    // The folder a command works on: the one last pressed on in any folder tree, else Default.
    std::string GetClickedDirectory(const std::string& Default);
    void SetClickedDirectory(const std::string& Folder) { FClickedDirectory = Folder; }
    // A folder tree's handlers for the clicked folder: a press records the folder under the mouse,
    // a key forgets it (the tree's selection is then the folder).
    void TrackClickedDirectory(TShellTree* Tree);
    void ProcessCreateDirectoryClick(TShellTree* Tree);
    void ProcessRenameDirectoryClick(TShellTree* Tree);
    void ProcessMoveCopyDirectoryClick(TShellTree* Tree, bool Move);
    void ProcessDeleteDirectoryClick(TShellTree* Tree);
    void ProcessAddDirToFavourites(TShellTree* Tree);
    void PerformDirectoryProperties(TShellTree* Tree);
    // Refreshes the tree keeping its folder.
    void DoUpdateTree(TShellTree* Tree);
    // Refreshes the tree, the chooser's own, and notes that the main tree is to follow.
    void UpdateShellTree(TShellTree* Tree);
    // One copy or move of a folder with everything in it; false for a drive root or a failure.
    // A folder is never moved or copied into itself. Failure, when given, receives what failed
    // and why ("Cannot copy F: No space left on device") instead of its being shown.
    bool DoMoveCopyDirectory(bool Copy, const std::string& Source, const std::string& Dest,
                             std::string* Failure = nullptr);
    // Tells the main window that the folder Old is now New (renamed or moved), so that what it
    // keeps of the files inside follows.
    void FolderMoved(const std::string& Old, const std::string& New);
    // The rename of a folder (or file) renamed in place in any shell tree (the shell namespace's
    // rename service while the chooser lives): recorded in the move journal, renamed, and what
    // the program keeps of the files inside follows (FolderMoved). False, unrenamed, when it
    // cannot be recorded or renamed.
    bool RenameInPlace(const std::string& OldName, const std::string& NewName);
    // Asks for a new name and renames the folder in its parent; the folder's path afterwards.
    std::string renamedirectory(const std::string& Folder);
    // Asks for a name ("Create Sub-Directory") and makes that folder in Folder; true when it was
    // made. The chooser's tree is refreshed either way.
    bool createnewdir(const std::string& Folder);
    // A folder popup for Tree with the folder commands; WithFolderCommands also shows rename,
    // move, copy and delete.
    TPopupMenu* MakeFolderMenu(TComponent* Owner, TShellTree* Tree, bool WithFolderCommands);

    // ---- The form ------------------------------------------------------------------------------
    void FormShow(TObject* Sender);
    void FormResize(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void OKbtnClick(TObject* Sender);
    void btnShowFavDirClick(TObject* Sender);
    void directorylistClick(TObject* Sender);

    TLabel* lbldlgopen = nullptr;
    TEdit* directoryedit = nullptr;
    TShellTree* directorylist = nullptr;
    TButton* btnewdir = nullptr;
    TButton* btnrefresh = nullptr;
    TButton* btnShowFavDir = nullptr;
    TButton* OKbtn = nullptr;
    TButton* btncancel = nullptr;
    TPopupMenu* dlgopenpopfavdir = nullptr;
    TPopupMenu* PopDir = nullptr;
    TBrowseFolder* dlgOpenFolder = nullptr;

private:
    // Moves the process out of Folder and every tree standing in it to Folder's parent, before
    // it is renamed, moved or deleted.
    void LeaveFolder(TShellTree* Tree, const std::string& Folder);
    // Moves Tree (and the chooser's, when it stands in Old) from Old or below it to New.
    void FollowRenamedFolder(TShellTree* Tree, const std::string& Old, const std::string& New);
    // The folder a folder command works on for Tree ("" for none).
    std::string CommandFolder(TShellTree* Tree);
    // Answers the read-only question for deleting or overwriting Path; true to go on.
    bool ConfirmReadOnly(const std::string& Path, const std::string& Verb);
    // Replaces Target with Pending (the overwrite answer).
    bool ReplaceWithPending(const std::string& Target, TPendingFile* Pending);
    static std::string MountPathFor(const std::string& Path);

    bool FTreeRefreshedOnce = false;
    // While set, tree clicks do not copy the tree's folder into an edit.
    bool FTreeUpdating = false;
    std::string FClickedDirectory;
    std::string FRemovableKind;
};

// The one folder chooser (null outside a run of the program).
extern TdlgOpenDirectory* dlgOpenDirectory;

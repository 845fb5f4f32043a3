// The data module's bookmark lists: reading and writing list files, adding, removing, renaming,
// moving and purging the rows of memMode4.

#include <cerrno>
#include <vector>

#include "catalogue/format_records.h"
#include "catalogue/list_files.h"
#include "catalogue/lm_types.h"
#include "catalogue/temp_db.h"
#include "dbgrid/mem_data.h"
#include "framework/dialog_service.h"
#include "framework/fields.h"
#include "framework/file_utils.h"
#include "framework/forms.h"
#include "framework/sysutils.h"
#include "framework/variant.h"

namespace {

// Bookmark list files and the memMode4 table are converted both ways. LoadBookmarkFile reads a
// list's lines, turns relative ones into full names and feeds each to AddBookmarkLine, all inside
// the controller's bulk update. BookmarkFileLines builds lines from the stored rows, and both
// saving and BookmarkFileHolds compare against them. Edits to rows report the changed state
// through the SetBookmarkFileChanged hook. MovePathInBookmarkFile works on a list file alone,
// without the table. MoveBookmark swaps the file values of two neighbouring rows and leaves their
// keys in place.
const char kBlobPrefix[] = "BLOB#";

// Compares the first five characters without regard to case, so "blob#" also counts; a line
// shorter than five characters never matches.
bool IsBlobLine(const std::string& Line) {
    return UpperCase(Line.substr(0, 5)) == kBlobPrefix;
}

// A list line as a full name: a relative one names a file beside the list.
std::string ListEntryName(const std::string& Line, const std::string& ListFolder) {
    // Empty, absolute and database lines come back unchanged; "pics/a.png" in a list in "/home/u/"
    // becomes "/home/u/pics/a.png".
    if (Line.empty() || Line[0] == '/' || IsBlobLine(Line)) return Line;
    return ExpandFileName(ListFolder + Line);
}

// The six values a bookmark move swaps between two rows.
struct ttempdbrecord {
    Integer FileID = -1;
    std::string Filename;
    std::string Path;
    Integer StorageMethod = -1;
    TDateTime FileDate = 0;
    Int64 FileSize = 0;
};

}  // namespace

// ---- Reading and writing ---------------------------------------------------------------------

bool TdmTempDB::LoadBookmarkFile(const std::string& FileName, bool Merge) {
    std::vector<std::string> lines;
    // On a read failure neither the table nor the changed state is touched.
    if (!ReadListFile(FileName, lines)) {
        // With no DataFolder hook the default list is just "Default.bkmk".
        const std::string defaultList = (Hooks.DataFolder ? Hooks.DataFolder() : std::string()) + "Default.bkmk";
        if (FileName != defaultList)
            MessageDlg("An error was encoutered loading the file, " + FileName +
                           ".  Please ensure that it is still available!",
                       mtWarning, {mbOK}, 0);
        return false;
    }
    // Cleared before any rows are added; AddBookmarkLine does not set the changed state, so a
    // loaded list starts out saved.
    BookmarkFileChanged(false);
    const bool playList = UpperCase(ExtractFileExt(FileName)) == ".M3U";
    // The folder of the list's expanded name, used to resolve relative lines.
    const std::string folder = ExtractFilePath(ExpandFileName(FileName));
    if (Hooks.BeginBulkUpdate) Hooks.BeginBulkUpdate();
    try {
        // The nested handlers re-enable the controls and then close the bulk update before
        // rethrowing, so neither is left open by a failed load.
        memMode4->DisableControls();
        try {
            if (!Merge) ReopenTable(memMode4);
            for (const std::string& line : lines) {
                // Trim is checked first, so line[0] is never read on an empty line; outside play
                // lists a blank line becomes a nameless missing-file row.
                if (playList && (Trim(line).empty() || line[0] == '#')) continue;
                AddBookmarkLine(ListEntryName(line, folder), true);
            }
        } catch (...) {
            memMode4->EnableControls();
            throw;
        }
        memMode4->EnableControls();
    } catch (...) {
        if (Hooks.EndBulkUpdate) Hooks.EndBulkUpdate();
        throw;
    }
    // The filter applied again reloads the view: the bulk update leaves the reload to it.
    if (Hooks.ApplyCurrentFilter && Hooks.EndBulkUpdateBeforeReload)
        Hooks.EndBulkUpdateBeforeReload();
    else if (Hooks.EndBulkUpdate)
        Hooks.EndBulkUpdate();
    if (Hooks.ApplyCurrentFilter) Hooks.ApplyCurrentFilter();
    return true;
}

std::vector<std::string> TdmTempDB::BookmarkFileLines() {
    // Every stored row in table order, also those the type filter hides: a filter only changes
    // what is shown, never what the list holds.
    std::vector<std::string> lines;
    // An inactive table gives no lines; the stored-index reads bypass the filter.
    const Integer count = memMode4->GetActive() ? memMode4->GetStoredRecordCount() : 0;
    lines.reserve(static_cast<size_t>(count));
    for (Integer i = 0; i < count; ++i) {
        const Variant method = memMode4->GetStoredValue(i, memMode4StorageMethod);
        const std::string name = VarToStr(memMode4->GetStoredValue(i, memMode4Filename));
        // StorageMethod 1 writes a database entry; null or any other value (disk files carry -5)
        // writes the folder plus the name, so Path "/a/b" and "x.jpg" give "/a/b/x.jpg".
        if (!method.IsNull() && method.AsInteger() == 1)
            lines.push_back(MakeBlobBookmarkEntry(memMode4->GetStoredValue(i, memMode4FileID).AsInteger(), name));
        else
            lines.push_back(AddTrailingDelimiter(VarToStr(memMode4->GetStoredValue(i, memMode4Path))) + name);
    }
    return lines;
}

bool TdmTempDB::BookmarkFileHolds(const std::string& FileName) {
    const std::vector<std::string> lines = BookmarkFileLines();
    std::vector<std::string> held;
    // An unreadable file matches only an empty table and only when the file does not exist; an
    // existing but unreadable file gives false.
    if (!ReadListFile(FileName, held)) return lines.empty() && !FileExists(FileName);
    // Equal only with the same lines in the same order.
    return held == lines;
}

bool TdmTempDB::SaveBookmarkFile(const std::string& FileName) {
    const std::vector<std::string> lines = BookmarkFileLines();
    if (!lines.empty()) {
        if (!WriteListFile(FileName, lines)) {
            // errno is taken at once, before the hook can change it.
            const int error = errno;
            if (Hooks.ShowSaveFileError) Hooks.ShowSaveFileError(FileName, error);
            return false;
        }
        BookmarkFileChanged(false);
        return true;
    }
    // With no lines nothing is written; the changed state is cleared and true is answered even
    // when the user keeps the file or the deletion fails.
    if (FileExists(FileName)) {
        if (MessageDlg(
                "There are no bookmarks to be saved!  Do you want to delete the bookmark file, " + FileName + "?",
                mtConfirmation, {mbYes, mbNo}, 0) == mrYes) {
            if (Hooks.DeleteUserFile)
                Hooks.DeleteUserFile(FileName);
            else
                DeleteFile(FileName);
        }
    } else {
        MessageDlg("There are no bookmarks to be saved!", mtInformation, {mbOK}, 0);
    }
    BookmarkFileChanged(false);
    return true;
}

bool TdmTempDB::MovePathInBookmarkFile(const std::string& FileName, const std::string& OldPath,
                                       const std::string& NewPath, int& Error) {
    // An unreadable list answers true with Error 0.
    Error = 0;
    std::vector<std::string> lines;
    if (!ReadListFile(FileName, lines)) return true;
    const bool playList = UpperCase(ExtractFileExt(FileName)) == ".M3U";
    const std::string folder = ExtractFilePath(ExpandFileName(FileName));
    bool changed = false;
    for (std::string& line : lines) {
        // Empty, database, play-list comment and blank lines stay as they are; line.empty() is
        // tested before line[0] is read.
        if (line.empty() || IsBlobLine(line) || (playList && (Trim(line).empty() || line[0] == '#'))) continue;
        std::string name = ListEntryName(line, folder);
        if (!MovePathWithFolder(name, OldPath, NewPath)) continue;
        // A line that was relative is written back as a full name.
        line = name;
        changed = true;
    }
    // The file is written only when some line changed; otherwise nothing touches it.
    if (!changed || WriteListFile(FileName, lines)) return true;
    Error = errno;
    return false;
}

void TdmTempDB::AddBookmarkLine(const std::string& Line, bool Append) {
    if (IsBlobLine(Line)) {
        // Files kept in a database: recognised, and dropped.
        (void)ParseBlobFileID(Line);
        (void)ParseBlobFileName(Line);
        return;
    }
    if (Line.empty()) {
        AddMissingFile(memMode4, "", Append);
        return;
    }
    AddFileByName(memMode4, Line, Append);
}

// "BLOB#12/pic.jpg" has its slash at 7, so "12" gives 12; "BLOB#/x" leaves an empty number and
// gives -1.
Integer TdmTempDB::ParseBlobFileID(const std::string& Line) {
    const size_t slash = Line.find('/');
    if (Line.size() < 5 || slash == std::string::npos || slash < 5) return -1;
    Integer id = -1;
    return TryStrToInt(Line.substr(5, slash - 5), id) ? id : -1;
}

std::string TdmTempDB::ParseBlobFileName(const std::string& Line) {
    const size_t slash = Line.find('/');
    // Everything after the first slash, so a name containing a slash keeps its remainder.
    return slash == std::string::npos ? std::string() : Line.substr(slash + 1);
}

std::string TdmTempDB::MakeBlobBookmarkEntry(Integer FileID, const std::string& FileName) {
    // Only the last part of FileName is kept; any folder is dropped.
    return kBlobPrefix + IntToStr(FileID) + "/" + ExtractFileName(FileName);
}

std::string TdmTempDB::BookmarkLineOfCurrentRow() {
    // Reads the current row through the fields, unlike BookmarkFileLines, which reads stored rows
    // by index.
    if (memMode4StorageMethod->GetAsInteger() == 1)
        return MakeBlobBookmarkEntry(memMode4FileID->GetAsInteger(), memMode4Filename->GetAsString());
    return AddTrailingDelimiter(memMode4Path->GetAsString()) + memMode4Filename->GetAsString();
}

// ---- Rows ------------------------------------------------------------------------------------

bool TdmTempDB::BookmarkStored(const std::string& Filename, const std::string& Path, Integer FileID) {
    const Integer count = memMode4->GetActive() ? memMode4->GetStoredRecordCount() : 0;
    for (Integer i = 0; i < count; ++i) {
        // A non-negative FileID matches on the ID alone; otherwise name and folder must match, and
        // the stored Path gets a trailing "/" before the comparison, so the caller must pass Path
        // in that form.
        if (FileID >= 0) {
            const Variant id = memMode4->GetStoredValue(i, memMode4FileID);
            if (!id.IsNull() && id.AsInteger() == FileID) return true;
            continue;
        }
        if (VarToStr(memMode4->GetStoredValue(i, memMode4Filename)) == Filename &&
            AddTrailingDelimiter(VarToStr(memMode4->GetStoredValue(i, memMode4Path))) == Path)
            return true;
    }
    return false;
}

bool TdmTempDB::AddBookmark(const TFileRecord& Rec, Integer TargetKeyID) {
    const bool inDatabase = Rec.StorageMethod == 1;
    // Database files are matched by FileID, disk files by name and delimited folder.
    if (inDatabase ? BookmarkStored("", "", Rec.FileID)
                   : BookmarkStored(Rec.Name, AddTrailingDelimiter(Rec.Path), -1)) {
        ErrorBeep();
        return true;
    }
    try {
        // With no FormatSupported hook every file is taken as supported; any answer other than Yes
        // or Cancel skips the file.
        if (Hooks.FormatSupported && !Hooks.FormatSupported(Rec.FullName)) {
            const Integer answer = MessageDlg(
                "The file, " + Rec.FullName + ", is not a supported format.  Are you sure you want to add it?",
                mtWarning, {mbYes, mbNo, mbCancel}, 0);
            if (answer == mrCancel) return false;
            if (answer != mrYes) return true;
        }
        // A database file that passes the checks is still not added.
        if (inDatabase) return true;
        // A drop on a row puts the file before it; without a target, or when the target is
        // gone, at the end.
        const bool before = TargetKeyID >= 0 && LocateKeyID(memMode4, TargetKeyID);
        AddFileByName(memMode4, Rec.FullName, !before);
        BookmarkFileChanged(true);
        return true;
    } catch (...) {
        // Any failure answers false, which stops the caller.
        return false;
    }
}

bool TdmTempDB::RemoveBookmark(Integer KeyID) {
    if (!DeleteRecordByKeyID(memMode4, KeyID)) return false;
    BookmarkFileChanged(true);
    return true;
}

bool TdmTempDB::RenameBookmarkFile(Integer KeyID, const std::string& NewPath, const std::string& NewName) {
    if (!RenameRecordFile(4, KeyID, NewPath, NewName)) return false;
    BookmarkFileChanged(true);
    return true;
}

bool TdmTempDB::LocateBookmarkFile(const std::string& Filename, const std::string& Path) {
    try {
        // Both values must match exactly, so Path needs the stored form with its trailing "/".
        return memMode4->Locate("Filename;Path", VarArrayOf({Filename, Path}), {});
    } catch (...) {
        return false;
    }
}

bool TdmTempDB::LocateBookmarkFileID(Integer FileID) {
    try {
        return memMode4->Locate("FileID", FileID, {});
    } catch (...) {
        return false;
    }
}

void TdmTempDB::MoveBookmark(bool Up) {
    // An inactive or empty table, or the cursor already at the end in the chosen direction, only
    // beeps.
    if (!memMode4->GetActive() || memMode4->IsEmpty() || (Up ? memMode4->GetBOF() : memMode4->GetEOF())) {
        ErrorBeep();
        return;
    }
    auto take = [this] {
        ttempdbrecord r;
        r.FileID = memMode4FileID->GetAsInteger();
        r.Filename = memMode4Filename->GetAsString();
        r.Path = memMode4Path->GetAsString();
        r.StorageMethod = memMode4StorageMethod->GetAsInteger();
        r.FileDate = memMode4FileDate->GetAsDateTime();
        r.FileSize = memMode4FileSize->GetAsLargeInt();
        return r;
    };
    auto put = [this](const ttempdbrecord& r) {
        memMode4->Edit();
        memMode4FileID->SetAsInteger(r.FileID);
        memMode4Filename->SetAsString(r.Filename);
        memMode4Path->SetAsString(r.Path);
        memMode4StorageMethod->SetAsInteger(r.StorageMethod);
        memMode4FileDate->SetAsDateTime(r.FileDate);
        memMode4FileSize->SetAsLargeInt(r.FileSize);
        // The extension and kind are not carried in ttempdbrecord, so they are derived again from
        // the name that now occupies the row.
        memMode4OriginalExtension->SetAsString(UpperCase(ExtractFileExt(r.Filename)));
        memMode4LMFileType->SetAsInteger(LMFileTypeToInt(getlmtype(r.Filename)));
        memMode4->Post();
    };
    bool moved = false;
    memMode4->DisableControls();
    try {
        const ttempdbrecord mine = take();
        memMode4->MoveBy(Up ? -1 : 1);
        const ttempdbrecord theirs = take();
        // When the move lands on the same row, or on a row with the same file, the values match
        // and only the beep follows.
        if (mine.Filename == theirs.Filename && mine.Path == theirs.Path) {
            ErrorBeep();
        } else {
            // The keys stay where they are: the neighbour takes the moved file and stays current.
            put(mine);
            memMode4->MoveBy(Up ? 1 : -1);
            put(theirs);
            memMode4->MoveBy(Up ? -1 : 1);
            moved = true;
        }
    } catch (...) {
        // A pending edit is cancelled, and errors from the cancel are ignored; moved stays false,
        // so the changed state is not set.
        try {
            if (memMode4->GetState() != dsBrowse) memMode4->Cancel();
        } catch (...) {}
        MessageDlg("An error was encountered moving your Bookmark!", mtError, {mbOK}, 0);
    }
    memMode4->EnableControls();
    if (moved) BookmarkFileChanged(true);
    // The list is refreshed even after a beep or an error.
    if (Hooks.RefreshFileList) Hooks.RefreshFileList();
}

void TdmTempDB::PurgeMissingBookmarks() {
    if (Hooks.BeginBulkUpdate) Hooks.BeginBulkUpdate();
    const TCursor saved = Screen->GetCursor();
    Screen->SetCursor(crHourGlass);
    // Every row is looked at, also those the type filter hides.
    const bool filtered = memMode4->GetFiltered();
    try {
        if (filtered) {
            memMode4->SetFiltered(false);
            memMode4->UpdateFilters();
        }
        memMode4->First();
        while (!memMode4->GetEOF()) {
            // Database rows are never purged.
            if (memMode4StorageMethod->GetAsInteger() != 1) {
                const std::string name =
                    AddTrailingDelimiter(memMode4Path->GetAsString()) + memMode4Filename->GetAsString();
                // With no OnRemovableDrive hook, existence on disk alone decides.
                const bool gone = !FileExists(name) && !(Hooks.OnRemovableDrive && Hooks.OnRemovableDrive(name));
                if (gone) {
                    // No Next follows, because the delete leaves the following row current.
                    memMode4->Delete();
                    BookmarkFileChanged(true);
                    continue;
                }
            }
            memMode4->Next();
        }
    } catch (...) {}
    try {
        if (filtered) {
            memMode4->SetFiltered(true);
            memMode4->UpdateFilters();
        }
    } catch (...) {}
    Screen->SetCursor(saved);
    if (Hooks.EndBulkUpdate) Hooks.EndBulkUpdate();
}

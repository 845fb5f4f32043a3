/*
 * Builds in code a data module holding two in-memory file tables, memMode3 for browse mode 3 and
 * memMode4 for mode 4, with the same ten fields, together with the operations on their rows. Rows
 * are located by key or by folder and name, inserted from directory search results or for files
 * not on disk, renamed, moved with a folder, refreshed from the disk, and filtered by file-type
 * code. FieldsOf is the one route to a table's fields: the module's own field objects for its two
 * tables, lookups by name for any other. The constructor builds components, OnCreate opens the
 * tables and attaches the filter and data sources, and OnDestroy closes them. Every delete passes
 * through BeforeTableDelete and AfterTableDelete, which keep the file grid's scroll position and
 * focus.
 */
#include "catalogue/temp_db.h"

#include <utility>
#include <vector>

#include "catalogue/format_records.h"
#include "catalogue/lm_types.h"
#include "dbgrid/mem_data.h"
#include "framework/data_source.h"
#include "framework/dialog_service.h"
#include "framework/fields.h"
#include "framework/forms.h"
#include "framework/resources.h"
#include "framework/sysutils.h"
#include "framework/variant.h"

// Cleared by the destructor only while it still names the instance being destroyed.
TdmTempDB* dmTempDB = nullptr;

// The fields of one file table, looked up once per call rather than by name per value.
struct TdmTempDB::TFileFields {
    // Filled by FieldsOf; every member names a field of the same table.
    TField* KeyID = nullptr;
    TField* FileID = nullptr;
    TField* Filename = nullptr;
    TField* PathID = nullptr;
    TField* Path = nullptr;
    TField* OriginalExtension = nullptr;
    TField* LMFileType = nullptr;
    TField* FileDate = nullptr;
    TField* FileSize = nullptr;
    TField* StorageMethod = nullptr;
};

namespace {

// The fields of one table, made in code as the module's form would stream them.
template <class F>
F* AddField(TComponent* Owner, TDataSet* Table, const std::string& Name, const std::string& FieldName,
            Integer Size = 0) {
    // Owner frees the field with the module; a size is set only when non-zero, so numeric fields
    // keep their own.
    auto* f = new F(Owner);
    f->SetName(Name);
    f->SetFieldName(FieldName);
    if (Size) f->SetSize(Size);
    f->SetDataSet(Table);
    return f;
}

// Sizes, in characters, of the string fields of both tables.
constexpr Integer kFilenameSize = 255;
constexpr Integer kPathSize = 4096;
constexpr Integer kExtensionSize = 5;

// The ten fields both file tables hold; components are named Prefix + field name, the file name
// component's own spelling differing between the two tables.
void AddFileFields(TComponent* Owner, TDataSet* Table, const std::string& Prefix, const std::string& FilenameName,
                   TAutoIncField*& KeyID, TIntegerField*& FileID, TStringField*& Filename, TIntegerField*& PathID,
                   TStringField*& Path, TStringField*& OriginalExtension, TIntegerField*& LMFileType,
                   TDateTimeField*& FileDate, TLargeintField*& FileSize, TIntegerField*& StorageMethod) {
    // Components are named Prefix plus the field name, for example "memMode3KeyID", while the
    // field names match across tables, so FieldByName finds the same field in either.
    KeyID = AddField<TAutoIncField>(Owner, Table, Prefix + "KeyID", "KeyID");
    FileID = AddField<TIntegerField>(Owner, Table, Prefix + "FileID", "FileID");
    Filename = AddField<TStringField>(Owner, Table, Prefix + FilenameName, "Filename", kFilenameSize);
    PathID = AddField<TIntegerField>(Owner, Table, Prefix + "PathID", "PathID");
    Path = AddField<TStringField>(Owner, Table, Prefix + "Path", "Path", kPathSize);
    OriginalExtension =
        AddField<TStringField>(Owner, Table, Prefix + "OriginalExtension", "OriginalExtension", kExtensionSize);
    LMFileType = AddField<TIntegerField>(Owner, Table, Prefix + "LMFileType", "LMFileType");
    FileDate = AddField<TDateTimeField>(Owner, Table, Prefix + "FileDate", "FileDate");
    FileSize = AddField<TLargeintField>(Owner, Table, Prefix + "FileSize", "FileSize");
    StorageMethod = AddField<TIntegerField>(Owner, Table, Prefix + "StorageMethod", "StorageMethod");
}

}  // namespace

// Called once for each table in the constructor, before dmTempDBCreate opens it.
void IndexFileTableKeys(TgxMemData* Table) { Table->GetIndexes()->Add()->SetFieldName("KeyID"); }

TdmTempDB::TdmTempDB(TComponent* AOwner) : TDataModule(AOwner) {
    BuildComponents(this, [&] {
        SetName("dmTempDB");
        auto makeTable = [&](const std::string& Name) {
            auto* t = new TgxMemData(this);
            t->SetName(Name);
            // Both tables send their deletes to the same handlers, so the grid keeps its place
            // whichever table is shown.
            t->BeforeDelete = [this](TDataSet* D) { BeforeTableDelete(D); };
            t->AfterDelete = [this](TDataSet* D) { AfterTableDelete(D); };
            return t;
        };
        memMode3 = makeTable("memMode3");
        AddFileFields(this, memMode3, "memMode3", "FileName", memMode3KeyID, memMode3FileID, memMode3FileName,
                      memMode3PathID, memMode3Path, memMode3OriginalExtension, memMode3LMFileType,
                      memMode3FileDate, memMode3FileSize, memMode3StorageMethod);
        memMode4 = makeTable("memMode4");
        AddFileFields(this, memMode4, "memMode4", "Filename", memMode4KeyID, memMode4FileID, memMode4Filename,
                      memMode4PathID, memMode4Path, memMode4OriginalExtension, memMode4LMFileType,
                      memMode4FileDate, memMode4FileSize, memMode4StorageMethod);

        IndexFileTableKeys(memMode3);
        IndexFileTableKeys(memMode4);

        dscMode3 = new TDataSource(this);
        dscMode3->SetName("dscMode3");
        dscmode4 = new TDataSource(this);
        dscmode4->SetName("dscmode4");
    });
    // Assigned after BuildComponents, so the events go with the finished components.
    OnCreate = [this](TObject* S) { dmTempDBCreate(S); };
    OnDestroy = [this](TObject* S) { dmTempDBDestroy(S); };
}

TdmTempDB::~TdmTempDB() {
    if (dmTempDB == this) dmTempDB = nullptr;
}

void TdmTempDB::dmTempDBCreate(TObject*) {
    // The filter event goes on after the tables are open: setting it re-applies the filter.
    for (TgxMemData* t : {memMode3, memMode4}) {
        t->Open();
        // Both tables share memMode3FilterRecord, which picks the type field by the data set it is
        // given.
        t->SetOnFilterRecord([this](TDataSet* D, bool& Accept) { memMode3FilterRecord(D, Accept); });
    }
    // The data sources are attached only once their tables are open.
    dscMode3->SetDataSet(memMode3);
    dscmode4->SetDataSet(memMode4);
}

void TdmTempDB::dmTempDBDestroy(TObject*) {
    memMode3->Close();
    memMode4->Close();
}

TdmTempDB::TFileFields TdmTempDB::FieldsOf(TDataSet* Table) {
    // The two own tables return their stored fields without any lookup; any other table has all
    // ten looked up by name on each call.
    if (Table == memMode3)
        return {memMode3KeyID,  memMode3FileID,     memMode3FileName, memMode3PathID,   memMode3Path,
                memMode3OriginalExtension, memMode3LMFileType, memMode3FileDate, memMode3FileSize,
                memMode3StorageMethod};
    if (Table == memMode4)
        return {memMode4KeyID,  memMode4FileID,     memMode4Filename, memMode4PathID,   memMode4Path,
                memMode4OriginalExtension, memMode4LMFileType, memMode4FileDate, memMode4FileSize,
                memMode4StorageMethod};
    return {Table->FieldByName("KeyID"),      Table->FieldByName("FileID"),
            Table->FieldByName("Filename"),   Table->FieldByName("PathID"),
            Table->FieldByName("Path"),       Table->FieldByName("OriginalExtension"),
            Table->FieldByName("LMFileType"), Table->FieldByName("FileDate"),
            Table->FieldByName("FileSize"),   Table->FieldByName("StorageMethod")};
}

// ---- Tables and lookups ----------------------------------------------------------------------

TDataSet* TdmTempDB::GetTableForMode(Integer Mode, TDataSet* Default) {
    // Any mode but 3 or 4 gives Default; callers pass nullptr to mean no table.
    if (Mode == 3) return memMode3;
    if (Mode == 4) return memMode4;
    return Default;
}

Integer TdmTempDB::GetCurrentKeyID(Integer Mode, Integer Default) {
    TDataSet* table = GetTableForMode(Mode, nullptr);
    // Default when the mode has no table, or the table is closed or empty; otherwise the current
    // row's key, without moving the cursor.
    if (!table || !table->GetActive() || table->IsEmpty()) return Default;
    return FieldsOf(table).KeyID->GetAsInteger();
}

bool TdmTempDB::LocateKeyID(TDataSet* Table, Integer KeyID) {
    try {
        if (!Table) return false;
        // When the current row of an own table already holds the key, Locate is skipped and the
        // cursor stays put. Any exception, from here or Locate, gives false.
        if ((Table == memMode3 || Table == memMode4) && Table->GetActive() && !Table->IsEmpty() &&
            FieldsOf(Table).KeyID->GetAsInteger() == KeyID)
            return true;
        return Table->Locate("KeyID", KeyID, {});
    } catch (...) {
        return false;
    }
}

bool TdmTempDB::LocateFile(TDataSet* Table, const std::string& FullName) {
    try {
        if (!Table) return false;
        // A full name such as "/pics/a.jpg" is matched as Filename "a.jpg" with Path "/pics/",
        // since rows store the folder with its trailing delimiter.
        return Table->Locate("Filename;Path",
                             VarArrayOf({ExtractFileName(FullName), IncludeTrailingPathDelimiter(ExtractFilePath(FullName))}),
                             {});
    } catch (...) {
        return false;
    }
}

Integer TdmTempDB::FindKeyIDOfFile(const std::string& FullName) {
    // 0 when the current mode has no table, -1 when the file has no row, otherwise its key; the
    // cursor is left on the found row.
    const Integer mode = BrowseMode();
    TDataSet* table = GetTableForMode(mode, nullptr);
    if (!table) return 0;
    if (!LocateFile(table, FullName)) return -1;
    return FieldsOf(table).KeyID->GetAsInteger();
}

bool TdmTempDB::DeleteRecordByKeyID(TDataSet* Table, Integer KeyID) {
    if (!LocateKeyID(Table, KeyID)) return false;
    try {
        // Deletes the row LocateKeyID left the cursor on.
        Table->Delete();
        return true;
    } catch (...) {
        return false;
    }
}

bool TdmTempDB::ReopenTable(TDataSet* Table) {
    try {
        if (!Table) return false;
        Table->Close();
        Table->Open();
        return true;
    } catch (...) {
        return false;
    }
}

// Moves or renames the row with key KeyID. An empty NewPath or NewName leaves that part as it is.
bool TdmTempDB::RenameRecordFile(Integer Mode, Integer KeyID, const std::string& NewPath, const std::string& NewName,
                                 bool NameWasFree) {
    TDataSet* table = GetTableForMode(Mode, nullptr);
    if (!table) {
        // Reports a mode with no table to the user, then gives false.
        ShowMessage("Error no table!");
        return false;
    }
    try {
        if (!LocateKeyID(table, KeyID)) return false;
        const TFileFields f = FieldsOf(table);
        // An empty part of the new name is the row's own, so a rename of the name alone still
        // finds a row that already holds the result.
        const std::string path = NewPath.empty() ? f.Path->GetAsString() : IncludeTrailingPathDelimiter(NewPath);
        const std::string name = NewName.empty() ? f.Filename->GetAsString() : NewName;
        // Unless the caller knows the target name was free, a row already holding it is deleted so
        // the renamed row takes its place. Example: key 7 "a.jpg" renamed to "b.jpg" while key 9
        // holds "b.jpg" deletes key 9, then relocates key 7, because the delete moved the cursor.
        // When the row found is key 7 itself, the rename changes nothing and gives false.
        if (!NameWasFree && LocateFile(table, path + name)) {
            if (f.KeyID->GetAsInteger() == KeyID) return false;
            table->Delete();
            if (!LocateKeyID(table, KeyID)) return false;
        }
        table->Edit();
        if (!NewPath.empty()) {
            f.Path->SetAsString(path);
            // PathID takes -5, the value InsertFileRow writes for every row.
            f.PathID->SetAsInteger(-5);
        }
        if (!NewName.empty()) f.Filename->SetAsString(NewName);
        table->Post();
        return true;
    } catch (...) {
        // Drops any unposted edit; a failure of Cancel itself is ignored, so the answer is still
        // false.
        try {
            table->Cancel();
        } catch (...) {
        }
        return false;
    }
}

// Gives each row lying at or under OldPath its place under NewPath and returns how many rows were
// posted. Any filter is switched off for the pass, so rows it hides move too, and it is restored
// afterwards.
Integer TdmTempDB::MovePathRows(TDataSet* Table, const std::string& OldPath, const std::string& NewPath) {
    if (!Table || !Table->GetActive()) return 0;
    const TFileFields f = FieldsOf(Table);
    const bool filtered = Table->GetFiltered();
    Integer moved = 0;
    Table->DisableControls();
    try {
        if (filtered) Table->SetFiltered(false);
        // The keys first: a row whose name changes may change its place in a sorted table.
        struct TMove {
            Integer Key;
            std::string Path, Name;
        };
        std::vector<TMove> rows;
        for (Table->First(); !Table->GetEOF(); Table->Next()) {
            const std::string name = f.Filename->GetAsString();
            std::string path = f.Path->GetAsString();
            std::string full = AddTrailingDelimiter(path) + name;
            // MovePathWithFolder rewrites its first argument in place and says whether it lay
            // under OldPath; rows with no name, or not under OldPath, are left out.
            if (name.empty() || !MovePathWithFolder(full, OldPath, NewPath)) continue;
            // A file in the folder keeps its name; the file itself takes the new one.
            if (MovePathWithFolder(path, OldPath, NewPath))
                rows.push_back({f.KeyID->GetAsInteger(), path, name});
            else
                rows.push_back({f.KeyID->GetAsInteger(), ExtractFilePath(full), ExtractFileName(full)});
        }
        for (const TMove& row : rows) {
            // A row no longer found by its key is skipped, not counted.
            if (!LocateKeyID(Table, row.Key)) continue;
            Table->Edit();
            f.Path->SetAsString(row.Path);
            // The extension and type code are worked out again only when the name itself changed.
            if (f.Filename->GetAsString() != row.Name) {
                f.Filename->SetAsString(row.Name);
                f.OriginalExtension->SetAsString(UpperCase(ExtractFileExt(row.Name)));
                f.LMFileType->SetAsInteger(LMFileTypeToInt(getlmtype(row.Name)));
            }
            Table->Post();
            ++moved;
        }
    } catch (...) {
        try {
            Table->Cancel();
        } catch (...) {}
    }
    try {
        // The filter is restored, and EnableControls called, after a failure as well.
        if (filtered) Table->SetFiltered(true);
    } catch (...) {}
    Table->EnableControls();
    return moved;
}

void TdmTempDB::RefreshCurrentTable() {
    // Both mode tables are TgxMemData, so the cast holds; UpdateFilters runs the filter over the
    // rows again.
    auto* table = static_cast<TgxMemData*>(GetTableForMode(BrowseMode(), nullptr));
    if (table && table->GetActive()) table->UpdateFilters();
}

// ---- Row insertion ---------------------------------------------------------------------------

void TdmTempDB::InsertFileRow(TDataSet* Table, Integer FileID, bool Append, Int64 FileSize, TDateTime FileDate,
                              Integer StorageMethod, const std::string& Path, const std::string& FileName) {
    // Append adds the row at the end, Insert at the cursor. FileID and StorageMethod come from the
    // caller, PathID is always -5, and the extension is stored upper-cased with its dot. A failing
    // field cancels the half-filled row and rethrows to the caller.
    const TFileFields f = FieldsOf(Table);
    if (Append)
        Table->Append();
    else
        Table->Insert();
    try {
        f.FileID->SetAsInteger(FileID);
        f.Filename->SetAsString(FileName);
        f.Path->SetAsString(Path);
        f.PathID->SetAsInteger(-5);
        f.OriginalExtension->SetAsString(UpperCase(ExtractFileExt(FileName)));
        f.LMFileType->SetAsInteger(LMFileTypeToInt(getlmtype(FileName)));
        f.FileDate->SetAsDateTime(FileDate);
        f.FileSize->SetAsLargeInt(FileSize);
        f.StorageMethod->SetAsInteger(StorageMethod);
        Table->Post();
    } catch (...) {
        Table->Cancel();
        throw;
    }
}

bool TdmTempDB::AddFoundFile(TDataSet* Table, const TSearchRec& FindData, bool Append, const std::string& Folder) {
    const Integer a = FindData.Attr;
    const Integer filter = GetAttributeFilter();
    // The directory bit must match the filter exactly, while read-only, hidden and system entries
    // need their bit in the filter. With the default filter of faReadOnly alone, a read-only file
    // is listed, but a hidden file and any folder are not.
    if ((a & faDirectory) != (filter & faDirectory)) return false;
    for (Integer bit : {faReadOnly, faHidden, faSysFile})
        if ((a & bit) && !(filter & bit)) return false;
    if (FindData.Name == "." || FindData.Name == "..") return false;
    // The hook sees the name upper-cased.
    if (Hooks.IgnoreFileType && Hooks.IgnoreFileType(UpperCase(FindData.Name))) return false;
    // The local last-write time in whole seconds.
    const TDateTime date = FileDateToDateTime(FindData.Time);
    // Gives false for every entry the tests refuse, and true only once a row is posted.
    InsertFileRow(Table, -5, Append, FindData.Size, date, -5, IncludeTrailingPathDelimiter(Folder), FindData.Name);
    return true;
}

void TdmTempDB::AddMissingFile(TDataSet* Table, const std::string& FullName, bool Append) {
    // The row gets size -9 and date 0 in place of values read from the disk.
    InsertFileRow(Table, -5, Append, -9, 0, -5, ExtractFilePath(FullName), ExtractFileName(FullName));
}

void TdmTempDB::AddFileByName(TDataSet* Table, const std::string& FullName, bool Append) {
    TSearchRec sr;
    // The search record is closed before use, since AddFoundFile only reads it. A file refused by
    // the attribute filter gets no row at all, not a missing-file row.
    if (FindFirst(FullName, faAnyFile, sr) == 0) {
        FindClose(sr);
        AddFoundFile(Table, sr, Append, ExtractFilePath(FullName));
    } else {
        AddMissingFile(Table, FullName, Append);
    }
}

bool TdmTempDB::RefreshFileRow(TDataSet* Table, Integer KeyID) {
    const TFileFields f = FieldsOf(Table);
    // The bookmark brings the cursor back to where it was, and is freed on every path.
    const TBookmark back = Table->GetBookmark();
    bool done = false;
    try {
        if (LocateKeyID(Table, KeyID)) {
            TSearchRec sr;
            // Path already ends with its delimiter, so the concatenation is the full name.
            if (FindFirst(f.Path->GetAsString() + f.Filename->GetAsString(), faAnyFile, sr) == 0) {
                FindClose(sr);
                Table->Edit();
                f.FileDate->SetAsDateTime(FileDateToDateTime(sr.Time));
                f.FileSize->SetAsLargeInt(sr.Size);
                Table->Post();
                done = true;
            }
        }
    } catch (...) {
        // A failure cancels the edit and leaves done false.
        Table->Cancel();
    }
    try {
        if (back && Table->BookmarkValid(back)) Table->GotoBookmark(back);
    } catch (...) {}
    Table->FreeBookmark(back);
    return done;
}

// ---- Listing and filter ----------------------------------------------------------------------

Integer TdmTempDB::GetAttributeFilter() {
    // Worked out once and cached. It is never 0, since faReadOnly is always in it, so later
    // changes to the hooks' answers do not show here.
    if (FAttributeFilter != 0) return FAttributeFilter;
    Integer filter = faReadOnly;
    if (Hooks.ShowHiddenFiles && Hooks.ShowHiddenFiles()) filter |= faHidden;
    if (Hooks.ShowSystemFiles && Hooks.ShowSystemFiles()) filter |= faSysFile;
    FAttributeFilter = filter;
    return filter;
}

void TdmTempDB::ListDirectory(const std::string& Folder, const std::string& Masks) {
    const std::string folder = IncludeTrailingPathDelimiter(Folder);
    const TCursor saved = Screen->GetCursor();
    Screen->SetCursor(crHourGlass);
    // The grid settles once at the end rather than after every row.
    memMode3->DisableControls();
    try {
        size_t start = 0;
        // Masks are split on ';': "*.jpg;*.png" gives "*.jpg" then "*.png". Testing start <= size
        // still reaches the last part, and empty parts from ";;" or a trailing ';' are skipped.
        while (start <= Masks.size()) {
            size_t end = Masks.find(';', start);
            if (end == std::string::npos) end = Masks.size();
            const std::string mask = Masks.substr(start, end - start);
            start = end + 1;
            if (mask.empty() || !DirectoryExists(folder)) continue;
            TSearchRec sr;
            if (FindFirst(folder + mask, faAnyFile, sr) == 0) {
                // Rows always go to memMode3, appended, whatever the browse mode is.
                do
                    AddFoundFile(memMode3, sr, true, folder);
                while (FindNext(sr) == 0);
                FindClose(sr);
            }
            // Beeps once for each non-empty mask searched in an existing folder.
            MessageBeep(0);
        }
    } catch (...) {
        // On failure the grid controls and cursor are put back before the exception goes on.
        memMode3->EnableControls();
        Screen->SetCursor(saved);
        throw;
    }
    memMode3->EnableControls();
    Screen->SetCursor(saved);
    if (Hooks.ProcessMessages) Hooks.ProcessMessages();
}

void TdmTempDB::SetTableFilter(bool Filtered, const std::string& FilterText, bool InBulk) {
    if (InBulk && Hooks.BeginBulkUpdate) Hooks.BeginBulkUpdate();
    // Unlike GetTableForMode, any mode but 3 uses memMode4.
    TgxMemData* table = BrowseMode() == 3 ? memMode3 : memMode4;
    if (table->GetActive()) {
        // An empty FilterText keeps the previous filter text; only the Filtered flag changes.
        if (!FilterText.empty()) table->SetFilter(FilterText);
        table->SetFiltered(Filtered);
    }
    // The bulk update is closed also when the table is not open, so it never stays open.
    if (InBulk && Hooks.EndBulkUpdate) Hooks.EndBulkUpdate();
    // The filter is run again only after the bulk update has closed.
    if (table->GetActive()) table->UpdateFilters();
}

// Rows pass unless the set is filtered with a non-empty text. A text holding '<' passes every row
// whose type code is not -1. Otherwise the number after '=', or the whole text when there is none,
// is the wanted code: "LMFileType = 4" passes only code 4. A text that is no number, or any
// exception, passes every row.
void TdmTempDB::memMode3FilterRecord(TDataSet* DataSet, bool& Accept) {
    Accept = true;
    try {
        const std::string& text = DataSet->GetFilter();
        if (!DataSet->GetFiltered() || text.empty()) return;
        TField* kind = DataSet == memMode3 ? memMode3LMFileType
                       : DataSet == memMode4 ? memMode4LMFileType
                                             : DataSet->FieldByName("LMFileType");
        const Integer code = kind->GetAsInteger();
        if (text.find('<') != std::string::npos) {
            Accept = code != -1;
            return;
        }
        const size_t eq = text.find('=');
        Integer wanted = 0;
        if (TryStrToInt(Trim(eq == std::string::npos ? text : text.substr(eq + 1)), wanted)) Accept = code == wanted;
    } catch (...) {
        Accept = true;
    }
}

// Remembers the grid's top row and the key of the row next to the focused one; -1 marks that
// nothing was remembered, or that there is no grid.
void TdmTempDB::BeforeTableDelete(TDataSet*) {
    FDeleteTopIndex = -1;
    FDeleteKeyText.clear();
    if (!FileGrid) return;
    std::string key;
    const Integer top = FileGrid->GetTopIndex();
    if (FileGrid->NeighbourOfFocused(key)) {
        FDeleteKeyText = key;
        FDeleteTopIndex = top;
    }
}

// Scrolls back and focuses the remembered neighbour; when it cannot be focused, the
// GotoFirstForced hook runs instead.
void TdmTempDB::AfterTableDelete(TDataSet*) {
    if (FDeleteTopIndex == -1 || !FileGrid) return;
    FileGrid->SetTopIndex(FDeleteTopIndex);
    if (!FileGrid->FocusNodeByKey(FDeleteKeyText) && Hooks.GotoFirstForced) Hooks.GotoFirstForced();
}

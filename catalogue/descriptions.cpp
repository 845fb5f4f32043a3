#include "catalogue/descriptions.h"

#include <functional>
#include <memory>

#include "catalogue/list_files.h"
#include "catalogue/move_journal.h"
#include "framework/dialog_service.h"
#include "framework/edit_controls.h"
#include "framework/file_utils.h"
#include "framework/ini_file.h"
#include "framework/string_list.h"

namespace {

const char kSection[] = "Descriptions";
// Before the main window has opened the store in the data folder.
const char kUnavailable[] =
    "Your description cannot be changed because your description storage file, descrip.dat, has not been opened "
    "in your data folder.";

enum TWriteKind { wkAssign, wkMove, wkDelete };

struct TStore {
    std::string File;
    // Why an unavailable store is so, when that is known: its file and the errno.
    std::string UnusableFile;
    int UnusableError = 0;
    // Holds the parsed file for the run, so each call finds it parsed (and read again only when
    // another program changed it).
    std::unique_ptr<TIniFile> Keeper;
    // The open batches, the file they write through and what a failure at their end means.
    int BatchDepth = 0;
    std::unique_ptr<TIniFile> BatchFile;
    bool BatchWarns = false;
    bool BatchToldUnavailable = false;
};

TStore& Store() {
    static TStore store;
    return store;
}

void Warn(const std::string& Text) {
    MessageDlg(Text, mtWarning, {mbOK}, 0);
}

// A write of the store's file that failed, for the cause Error (an errno, 0 when none is known).
void WarnWriteFailed(int Error) {
    const std::string& file = Store().File;
    const std::string cause = WriteFailureCause(file, Error);
    Warn("An error was encountered whilst trying to save your description in the file, " + file + "!" +
         (cause.empty() ? std::string() : "  " + cause));
}

// The store is there; otherwise the warning (once per batch) and false, the cause left as the
// thread's last OS error for the message of the operation that needed the store.
bool Available() {
    TStore& s = Store();
    if (!s.File.empty()) return true;
    if (s.BatchDepth == 0 || !s.BatchToldUnavailable) {
        if (!s.UnusableFile.empty())
            Warn("Your description cannot be changed because your description storage file, " +
                 ExtractFileName(s.UnusableFile) + ", in your data folder, " + ExtractFilePath(s.UnusableFile) +
                 ", cannot be used." + (s.UnusableError ? "  " + SysErrorMessage(s.UnusableError) + "." : ""));
        else
            Warn(kUnavailable);
    }
    if (s.BatchDepth > 0) s.BatchToldUnavailable = true;
    SetLastOSError(s.UnusableError);
    return false;
}

// Makes Change on the store's file and writes it, unless a batch holds the writes. False when
// the file could not be written (Error then holds the cause); it is then read again as the disk
// has it.
bool Write(TWriteKind Kind, const std::function<void(TIniFile&)>& Change, int& Error) {
    TStore& s = Store();
    Error = 0;
    if (s.BatchDepth > 0) {
        if (!s.BatchFile) s.BatchFile = std::make_unique<TIniFile>(s.File, iknExact);
        Change(*s.BatchFile);
        s.BatchWarns = s.BatchWarns || Kind != wkDelete;
        return true;
    }
    // Read again when another copy changed it, changed and written back in this copy's turn.
    const TSharedFolderTurn turn(s.File);
    if (!turn.Had()) {
        Error = turn.Error();
        SetLastOSError(Error);
        KeepMoveJournal();
        return false;
    }
    TIniFile ini(s.File, iknExact);
    SetLastOSError(0);
    try {
        Change(ini);
        ini.UpdateFile();
        return true;
    } catch (...) {
        Error = GetLastOSError();
    }
    try {
        ini.DiscardChanges();
    } catch (...) {}
    // Moves whose descriptions were not stored are completed at the next start.
    KeepMoveJournal();
    return false;
}

// A comma text that stays on one line of the file: items holding line breaks become one item
// per line.
std::string OneLineCommaText(const std::string& CommaText) {
    if (CommaText.find_first_of("\r\n") == std::string::npos) return CommaText;
    TStringList items, lines, all;
    items.SetCommaText(CommaText);
    for (int i = 0; i < items.GetCount(); ++i) {
        lines.SetText(items.Get(i));
        if (lines.GetCount() == 0) all.Add("");
        all.AddStrings(&lines);
    }
    return all.GetCommaText();
}

}  // namespace

void SetDescriptionStoreFile(const std::string& FileName) {
    TStore& s = Store();
    s.Keeper.reset();
    s.File = FileName;
    s.UnusableFile.clear();
    s.UnusableError = 0;
    if (FileName.empty()) return;
    try {
        s.Keeper = std::make_unique<TIniFile>(FileName, iknExact);
    } catch (...) {}
}

void SetDescriptionStoreUnavailable(const std::string& FileName, int Error) {
    SetDescriptionStoreFile("");
    TStore& s = Store();
    s.UnusableFile = FileName;
    s.UnusableError = Error;
}

const std::string& DescriptionStoreFile() {
    return Store().File;
}

bool assigninidescription(const std::string& FileName, const std::string& CommaText) {
    if (!Available()) return false;
    const std::string value = CommaText.empty() ? std::string() : ">" + OneLineCommaText(CommaText) + "<";
    int error = 0;
    const bool written = Write(
        wkAssign,
        [&](TIniFile& Ini) {
            if (value.empty())
                Ini.DeleteKey(kSection, FileName);
            else
                Ini.WriteString(kSection, FileName, value);
        },
        error);
    if (written) return true;
    WarnWriteFailed(error);
    return false;
}

bool moveinidescription(const std::string& OldName, const std::string& NewName) {
    if (!Available()) return false;
    int error = 0;
    const bool written = Write(
        wkMove,
        [&](TIniFile& Ini) {
            std::string value;
            if (!NewName.empty()) value = Ini.ReadString(kSection, OldName, "");
            Ini.DeleteKey(kSection, OldName);
            if (!NewName.empty() && !value.empty()) Ini.WriteString(kSection, NewName, value);
        },
        error);
    if (!written) WarnWriteFailed(error);
    return true;
}

bool MoveFolderDescriptions(const std::string& OldFolder, const std::string& NewFolder) {
    if (Store().File.empty()) return true;
    int error = 0;
    const bool written = Write(
        wkMove,
        [&](TIniFile& Ini) {
            TStringList keys;
            Ini.ReadSection(kSection, &keys);
            for (int i = 0; i < keys.GetCount(); ++i) {
                std::string moved = keys.Get(i);
                if (!MovePathWithFolder(moved, OldFolder, NewFolder)) continue;
                const std::string value = Ini.ReadString(kSection, keys.Get(i), "");
                Ini.DeleteKey(kSection, keys.Get(i));
                if (!value.empty()) Ini.WriteString(kSection, moved, value);
            }
        },
        error);
    if (!written) WarnWriteFailed(error);
    return true;
}

bool CompleteDescriptionMove(const std::string& OldName, const std::string& NewName, const std::string& Value,
                             bool Follows) {
    if (Store().File.empty() || Value.empty()) return true;
    int error = 0;
    const bool written = Write(
        wkMove,
        [&](TIniFile& Ini) {
            if (Follows && Ini.ReadString(kSection, NewName, "").empty()) Ini.WriteString(kSection, NewName, Value);
            if (Ini.ReadString(kSection, OldName, "") == Value) Ini.DeleteKey(kSection, OldName);
        },
        error);
    if (!written) WarnWriteFailed(error);
    return written;
}

bool DeleteStoredDescription(const std::string& FullName) {
    if (Store().File.empty()) return true;
    int error = 0;
    return Write(
        wkDelete, [&](TIniFile& Ini) { Ini.DeleteKey(kSection, FullName); }, error);
}

std::string ReadStoredDescription(const std::string& FullName) {
    TStore& s = Store();
    if (s.File.empty() || FullName.empty()) return {};
    try {
        if (s.BatchFile) return s.BatchFile->ReadString(kSection, FullName, "");
        return TIniFile(s.File, iknExact).ReadString(kSection, FullName, "");
    } catch (...) {
        return {};
    }
}

void setcommatext(TCustomMemo* Memo, const std::string& CommaText) {
    TStringList list;
    list.SetCommaText(CommaText);
    // The lines with a break between each two and none after the last: the memo holds the
    // description exactly, and what is copied out of it is the description.
    std::string text;
    for (int i = 0; i < list.GetCount(); ++i) text += (i ? "\r\n" : "") + list.Get(i);
    Memo->SetText(text);
}

void readcommatext(TCustomMemo* Control, std::string& CommaText) {
    TStringList list;
    TStrings* lines = Control->GetLines();
    for (int i = 0; i < lines->GetCount(); ++i) list.Add(lines->Get(i));
    CommaText = list.GetCommaText();
}

void commatexttostring(const std::string& CommaText, std::string& Text) {
    TStringList list;
    list.SetCommaText(CommaText);
    Text.clear();
    for (int i = 0; i < list.GetCount(); ++i) {
        Text += list.Get(i);
        if (!Text.empty() && Text.back() != ' ') Text += ' ';
    }
    if (!Text.empty() && Text.back() == ' ') Text.pop_back();
}

std::string LinesToCommaText(const std::string& Text) {
    TStringList lines;
    lines.SetText(Text);
    return lines.GetCommaText();
}

TDescriptionBatch::TDescriptionBatch() {
    TStore& s = Store();
    if (s.BatchDepth++ == 0) {
        s.BatchWarns = s.BatchToldUnavailable = false;
    }
}

TDescriptionBatch::~TDescriptionBatch() {
    try {
        End();
    } catch (...) {}
}

bool TDescriptionBatch::End() {
    if (!FOpen) return true;
    FOpen = false;
    TStore& s = Store();
    if (--s.BatchDepth > 0) return true;
    std::unique_ptr<TIniFile> ini = std::move(s.BatchFile);
    if (!ini) return true;
    SetLastOSError(0);
    int error = 0;
    const TSharedFolderTurn turn(s.File);
    try {
        if (!turn.Had()) {
            error = turn.Error();
        } else {
            ini->UpdateFile();
            return true;
        }
    } catch (...) {
        error = GetLastOSError();
    }
    try {
        ini->DiscardChanges();
    } catch (...) {}
    KeepMoveJournal();
    if (s.BatchWarns) WarnWriteFailed(error);
    return false;
}

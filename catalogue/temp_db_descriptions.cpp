// The data module's description services, over the description store.

#include <sys/stat.h>

#include <cerrno>

#include "catalogue/descriptions.h"
#include "catalogue/temp_db.h"
#include "framework/dialog_service.h"
#include "framework/edit_controls.h"
#include "framework/file_utils.h"
#include "framework/string_list.h"

namespace {

// Whether FullName names something on the disk, for a description about to be stored under it;
// otherwise the user is told which file and why, since the entry would stay on a name nothing has.
bool DescribedFileIsThere(const std::string& FullName) {
    struct stat st {};
    if (lstat(FullName.c_str(), &st) == 0) return true;
    const int error = errno;
    MessageDlg("Your description was not stored: the file, " + FullName + ", is not there.  " +
                   SysErrorMessage(error) + ".  Another program may have renamed, moved or deleted it.",
               mtWarning, {mbOK}, 0);
    return false;
}

}  // namespace

bool TdmTempDB::DeleteDescription(const std::string& FullName) {
    return DeleteStoredDescription(FullName);
}

bool TdmTempDB::MoveDescription(const std::string& OldName, const std::string& NewName) {
    return moveinidescription(OldName, NewName);
}

bool TdmTempDB::SetDescriptionText(const std::string& FullName, const std::string& Text) {
    // A cleared description is a change of the user's too: a failure says so, naming its cause.
    if (Text.empty()) return assigninidescription(FullName, "");
    if (!DescribedFileIsThere(FullName)) return false;
    // Stored as the comma text of its lines: a line break never reaches the file.
    return assigninidescription(FullName, LinesToCommaText(Text));
}

bool TdmTempDB::SetDescriptionFromControl(const std::string& FullName, TCustomMemo* Control) {
    if (Control->GetText().empty()) return assigninidescription(FullName, "");
    if (!DescribedFileIsThere(FullName)) return false;
    std::string commaText;
    readcommatext(Control, commaText);
    return assigninidescription(FullName, commaText);
}

std::string TdmTempDB::StripDescriptionMarkers(const std::string& Value) {
    std::string v = Value;
    if (!v.empty() && v.front() == '>') v.erase(0, 1);
    if (!v.empty() && v.back() == '<') v.pop_back();
    return v;
}

void TdmTempDB::LoadDescriptionToMemo(const std::string& FullName, TCustomMemo* Memo) {
    Memo->GetLines()->Clear();
    if (FullName.empty() || DescriptionStoreFile().empty()) return;
    setcommatext(Memo, StripDescriptionMarkers(ReadStoredDescription(FullName)));
}

std::string TdmTempDB::GetDescriptionText(const std::string& FullName) {
    const std::string value = ReadStoredDescription(FullName);
    if (value.empty()) return {};
    TStringList lines;
    lines.SetCommaText(StripDescriptionMarkers(value));
    return lines.GetText();
}

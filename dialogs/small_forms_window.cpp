/*
 * Holds one function-local static window of callbacks, and gives the program folder from its
 * ProgramFolder callback, or from the executable's path when that callback is unset or returns
 * empty, always ending in a path delimiter.
 */
#include "dialogs/small_forms_window.h"

#include "framework/file_utils.h"
#include "framework/forms.h"

TSmallFormsWindow& SmallFormsWindow() {
    static TSmallFormsWindow window;
    return window;
}

std::string SmallFormsProgramFolder() {
    std::string folder = SmallFormsWindow().ProgramFolder ? SmallFormsWindow().ProgramFolder() : std::string();
    if (folder.empty()) folder = ExtractFilePath(Application->GetExeName());
    return IncludeTrailingPathDelimiter(folder);
}

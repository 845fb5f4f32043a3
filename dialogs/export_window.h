#pragma once
// What the export tools (the HTML index wizard, thumbnail sheets and the file list) ask of the
// main window besides FileOpsWindow(): the current file set, the file grid's columns and texts,
// the folders, thumbnails and descriptions, the browser. The program installs the main window's
// answers when it makes its forms; tests install their own. An empty member answers 0, false or
// "" and does nothing.

#include <functional>
#include <string>
#include <vector>

#include "catalogue/lm_types.h"

struct TGridColumnInfo {
    std::string Name;  // the column component's name ("FileGridFilename")
    std::string Caption;  // its header text
};

struct TExportWindow {
    // Whether a file is selected.
    std::function<bool()> AnySelected;
    // Prepares the list of the selected files (Selected) or of all files and answers its count;
    // the record of entry Index (false when it cannot be read); the file grid's text of the column
    // named ColumnName for entry Index.
    std::function<Integer(bool Selected)> PrepareList;
    std::function<bool(Integer Index, TFileRecord& Rec)> ListRecord;
    std::function<std::string(Integer Index, const std::string& ColumnName)> ListValue;
    // The file grid's columns in their order.
    std::function<std::vector<TGridColumnInfo>()> GridColumns;
    // "All files in " or "Selected files from " and the folder or bookmark list.
    std::function<std::string(bool Selected)> ModeSelectionDescription;
    // The browse mode (3 folders, 4 bookmarks) and the folder tree's folder (with a trailing "/").
    std::function<Integer()> BrowseMode;
    std::function<std::string()> FolderTreePath;
    // The current folder (the main window's folder 5) and the program folder, with trailing "/".
    std::function<std::string()> CurrentFolder;
    std::function<std::string()> ProgramFolder;
    // The file's permanent thumbnail file, "" when it has none.
    std::function<std::string(const std::string& FullName)> PermanentThumbnail;
    // The file's description as one text, "" for none.
    std::function<std::string(const std::string& FullName)> Description;
    // The JPEG quality dialog with Prompt, with its "do not prompt" box when OfferDefault.
    std::function<Integer(const std::string& Prompt, bool OfferDefault)> AskJPEGQuality;
    // Opens an address in the browser.
    std::function<void(const std::string& Address)> LaunchBrowser;
};

// The one record (the program's main window, or a test's).
TExportWindow& ExportWindow();

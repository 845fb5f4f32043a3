#pragma once
// The description store: a file's description, a few lines of free text, kept in "descrip.dat"
// in the data folder. The file is an INI file with one section, "Descriptions"; a key is the
// file's full name exactly as the file record holds it (names the format cannot hold are
// escaped, framework/ini_file.h), and a value is ">" + the comma text of the description's lines
// + "<". An empty description has no entry: storing one deletes the key.
//
// The store needs no dialog: the data module, the file information dialog, the file operations
// and the main window call it directly. Its only state is its file's name, set once at start-up;
// an empty name means the store is unavailable. A write that fails warns, naming the file and
// the cause ("The file is read-only.", or the system's text for the errno), every time: the store
// stays on, so its descriptions stay shown and the next change tries again.
//
// Each write goes to the disk at once, unless a TDescriptionBatch is open: then the file is
// written once, when the batch ends, however many files it touched.
//
// Everything here runs on the user-interface thread.

#include <string>

class TCustomMemo;
class TIniFile;

// The store's file ("" leaves the store unavailable).
void SetDescriptionStoreFile(const std::string& FileName);
// Leaves the store unavailable because FileName could not be made or used, for the reason Error
// (an errno, say EISDIR for a folder of that name; 0 when none is known): the warning of a change
// then names both.
void SetDescriptionStoreUnavailable(const std::string& FileName, int Error);
const std::string& DescriptionStoreFile();

// Stores CommaText as FileName's description (an empty one deletes the entry). An unavailable
// store warns and answers false; a write that fails warns and answers false. A comma text whose
// items hold line breaks is stored as the comma text of all their lines, so the file keeps one
// line per entry.
bool assigninidescription(const std::string& FileName, const std::string& CommaText);
// The description of OldName becomes NewName's; an empty NewName only deletes OldName's. An
// unavailable store warns and answers false; a write that fails warns and answers true.
bool moveinidescription(const std::string& OldName, const std::string& NewName);
// Every description of a file in OldFolder or below it becomes that of the same file under
// NewFolder, in one write. Without a store nothing happens (true); a write that fails warns and
// answers true, as a single move does.
bool MoveFolderDescriptions(const std::string& OldFolder, const std::string& NewFolder);
// Completes the move of a file from OldName to NewName that a crash may have cut short (the move
// journal, catalogue/move_journal.h), given Value, the description OldName had when the file
// moved: it becomes NewName's unless NewName has one (with Follows), and OldName's goes while it
// is still Value. Done twice it changes nothing more. Without a store nothing happens (true);
// false when the file cannot be written (warned).
bool CompleteDescriptionMove(const std::string& OldName, const std::string& NewName, const std::string& Value,
                             bool Follows);
// Deletes FullName's entry without a word: true when there is no store, false when the file
// cannot be written.
bool DeleteStoredDescription(const std::string& FullName);
// The value stored for FullName, markers included; "" when there is none or no store.
std::string ReadStoredDescription(const std::string& FullName);

// The memo's lines become the items of CommaText.
void setcommatext(TCustomMemo* Memo, const std::string& CommaText);
// The comma text of the memo's lines (one item per line).
void readcommatext(TCustomMemo* Control, std::string& CommaText);
// The items of CommaText on one line, separated by single blanks.
void commatexttostring(const std::string& CommaText, std::string& Text);
// The comma text of Text's lines (any line end).
std::string LinesToCommaText(const std::string& Text);

// Holds the store's writes until the outermost batch ends, then writes the file once. A write
// that fails then warns once (unless the batch only deleted) and leaves the file as it was.
class TDescriptionBatch {
public:
    TDescriptionBatch();
    ~TDescriptionBatch();
    TDescriptionBatch(const TDescriptionBatch&) = delete;
    TDescriptionBatch& operator=(const TDescriptionBatch&) = delete;
    // Ends the batch now; false when its writes could not be stored. Later calls answer true.
    bool End();

private:
    bool FOpen = true;
};

#pragma once
// The main window's rules for dragging files out of its lists and dropping files onto them,
// without a window.

#include <string>

#include "components/drop_source.h"
#include "framework/types.h"

// A press turns into a drag once the mouse is 12 pixels or more away from it across or down.
constexpr Integer DragThreshold = 12;
bool DragThresholdPassed(TPoint Press, TPoint Now);
// The drag types of a drag out of the file list in a browse mode: copy and link in the
// database modes (below 3), else copy, move and link.
TDragTypes FileListDragTypes(Integer Mode);
// What the status line says after a drag out of the list ended with Result (TDropSource::Execute);
// "" when it says nothing.
std::string DragResultText(Integer Mode, Integer Result);

// Whether two paths lie on one file system (the device of each, or of its folder for a path that
// is not there).
bool SameFileSystem(const std::string& A, const std::string& B);
// The effect over the folder tree or the list in folders mode: none without a tree folder, a move
// within one file system without Shift or Ctrl, else what the keys gave (Offered).
DWORD FolderDropEffect(bool HasTreeFolder, bool OneFileSystem, DWORD KeyState, DWORD Offered);
// A dropped path that cannot go into Folder: the folder itself, or a folder that holds it.
bool DropsIntoItself(const std::string& Path, const std::string& Folder);
// The question before a drop moves or copies: "Are you sure you want to move" + Plural + " to "
// + Folder + "?".
std::string DragDropQuestion(bool Move, const std::string& Plural, const std::string& Folder);

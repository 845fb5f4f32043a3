#pragma once
// How the main window's panels share it, apart from any window: the left panel beside the
// viewer, the folder tree above the file list.

#include "framework/types.h"

// The size of a part that shares Room with another, as it fits there: a size the user chose is
// kept while the other part still has a third of the room; else the part gives way down to that,
// never below Least (nor beyond the room).
Integer FittedPanelSize(Integer Size, Integer Room, Integer Least);

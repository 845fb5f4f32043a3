#pragma once
// The main window's rules for its file commands, without a window.

#include <string>

#include "framework/types.h"

// The one question before deleting several files; files the trash will not take are said to go
// for good.
std::string DeleteQuestion(Integer Count, bool ToTrash);
// Opening more than 8 files in the editor is asked about first.
bool LaunchNeedsConfirmation(Integer Count);

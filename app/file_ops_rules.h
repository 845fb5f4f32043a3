#pragma once
// The main window's rules for its file commands, without a window.

#include <string>

#include "framework/types.h"

// The one question before deleting several files.
std::string DeleteQuestion(Integer Count);
// Opening more than 8 files in the editor is asked about first.
bool LaunchNeedsConfirmation(Integer Count);

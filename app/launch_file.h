#pragma once
// Opening a file in another program: asking for the editor of a kind (starting the program is
// platform/launch.h's LaunchFileWith).

#include <string>

#include "catalogue/lm_types.h"
#include "platform/launch.h"

// Asks the user for the editor program of Kind: a confirmation first, then the open dialog
// "Select Editing Application". A chosen program is stored as the kind's editor and returned;
// "" when the user cancels either.
std::string AskEditorProgram(TLMFileTypes Kind);
// The open dialog "Select Editing Application" alone: the chosen program, "" on Cancel.
std::string ChooseEditingApplication();

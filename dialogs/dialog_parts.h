#pragma once
// The parts the image dialogs build their forms from: a button with its modal result, a label
// and a spin edit with its limits, each named, placed and parented in one call.

#include <string>

#include "framework/types.h"

// The colour depths a picture can be given, as the lists show them.
inline constexpr const char* kDepths[] = {"Monochrome", "16 Colour Image", "256 Colour Image", "16-Bit Colour Image",
                                          "24-Bit Colour Image"};

class TBitBtn;
class TComponent;
class TLabel;
class TSpinEdit;
class TWinControl;

// Result mrOk makes the default button, mrCancel the cancel button.
TBitBtn* AddDialogButton(TComponent* Owner, TWinControl* Parent, const char* Name, const char* Caption,
                         Integer Result, const TRect& Bounds);
TLabel* AddDialogLabel(TComponent* Owner, TWinControl* Parent, const char* Name, const std::string& Caption,
                       const TRect& Bounds);
TSpinEdit* AddDialogSpinEdit(TComponent* Owner, TWinControl* Parent, const char* Name, Integer Min, Integer Max,
                             Integer Step, Integer Start, const TRect& Bounds);

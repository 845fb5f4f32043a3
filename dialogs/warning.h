#pragma once
// The warning form: a picture, a bold title and the word-wrapped text of one numbered warning,
// the check box that keeps it coming ("Always remind me about this"), "&Close" (OK) and
// "More Info.." (Yes). The main window fills, shows and reads it.
//
// The titles and texts come from the warnings file ("Warning.res" beside the program): an INI
// file with the section "Warnings", "Warning_<n>_Title" and "Warning_<n>" for n = 0 to 35; a "^"
// in a text is a line break.

#include <functional>
#include <string>
#include <vector>

#include "framework/forms.h"

class TBitBtn;
class TCheckBox;
class TImage;
class TLabel;
class TPanel;

inline constexpr int WarningNumberCount = 36;

struct TWarningText {
    std::string Title;
    std::string Text;  // "^" already made line breaks
};

// Reads warning Number from the warnings file. Both texts are empty when the file is missing or
// unreadable, the number is outside 0 to 35, or the keys are not there.
TWarningText ReadWarningText(const std::string& FileName, int Number);

// The hints dialogs ask for as they show, each by its dialog's class: a hint that explains its
// dialog, so it shows over that dialog while it is open and is dropped once the dialog has closed.
struct TDialogShowHint {
    std::string DialogClass;
    int Number = -1;
};
const std::vector<TDialogShowHint>& DialogShowHints();

// Called as Dialog shows: asks ShowLater (the main window's deferred warning) for the hint its
// class has in DialogShowHints, if any.
void AskDialogShowHint(const TCustomForm* Dialog, const std::function<void(int Number)>& ShowLater);

class TdlgWarning : public TForm {
    LUMORA_CLASS(TdlgWarning, TForm)
public:
    explicit TdlgWarning(TComponent* AOwner);

    // Fills the form for one warning: the text, the check box shown only when the warning can be
    // switched off, "More Info.." only with a help context above 0, and with a title the caption
    // "Information: " + title and the title label.
    void Fill(const TWarningText& Warning, bool AllowSwitchOff, int HelpContext);

    TPanel* pnlFrame = nullptr;
    TImage* imgPicture = nullptr;
    TLabel* lblTitle = nullptr;
    TLabel* lblwarning = nullptr;
    TCheckBox* chkdontremind = nullptr;
    TBitBtn* btnok = nullptr;
    TBitBtn* btnHelp = nullptr;
};

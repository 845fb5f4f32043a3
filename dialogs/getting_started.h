#pragma once
// The getting-started form: the program's main features, each with a button opening its help
// page, the help and web links, the check box that keeps it coming at start-up ("GetStarted",
// written at the click) and the window keys (W with Ctrl closes the secondary windows, with
// Shift shows the main window, alone activates the next window). It frees itself when it closes.

#include "framework/forms.h"

class TBitBtn;
class TCheckBox;
class TLabel;
class TPanel;
class TScrollBox;
class TSpeedButton;

// One feature row: its help context (the button's Tag), title and explanation.
struct TGettingStartedFeature {
    Integer HelpContext;
    const char* Title;
    const char* Explanation;
};
inline constexpr int GettingStartedFeatureCount = 11;
extern const TGettingStartedFeature GettingStartedFeatures[GettingStartedFeatureCount];

class Tdlggettingstarted_LM : public TForm {
    LUMORA_CLASS(Tdlggettingstarted_LM, TForm)
public:
    explicit Tdlggettingstarted_LM(TComponent* AOwner);

    void FormShow(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);
    void FormKeyUp(TObject* Sender, Word& Key, TShiftState Shift);
    // A feature button or the help button: the help at the sender's Tag, the contents for 0.
    void HelpButton(TObject* Sender);
    // The "Lumora Help File" link.
    void Label6Click(TObject* Sender);
    void ChkgetstartClick(TObject* Sender);
    // The web button and the web-address link.
    void ToolbarButtonX14Click(TObject* Sender);

    TScrollBox* scbFeatures = nullptr;
    TSpeedButton* FeatureButtons[GettingStartedFeatureCount] = {};
    TLabel* Label6 = nullptr;
    TSpeedButton* btnHelpContents = nullptr;
    TLabel* lblWebSite = nullptr;
    TSpeedButton* ToolbarButtonX14 = nullptr;
    TPanel* pnlBottom = nullptr;
    TCheckBox* chkgetstart = nullptr;
    TBitBtn* btnClose = nullptr;
};

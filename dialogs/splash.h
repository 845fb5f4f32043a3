#pragma once
// The splash form, shown while the program starts: on black, a silver panel framed by a bevel
// with the program's icon, its name and version and the maker's name, each over a grey shadow
// copy three pixels down and to the right.

#include "framework/forms.h"

class TBevel;
class TImage;
class TLabel;
class TPanel;

// The grey of the shadows (A3A3A3).
inline constexpr TColor SplashShadowColour = TColor(10724259);

class TdlgSplash_LM : public TForm {
    LUMORA_CLASS(TdlgSplash_LM, TForm)
public:
    explicit TdlgSplash_LM(TComponent* AOwner);
    ~TdlgSplash_LM() override;

    // Both version labels read "v 5.001".
    void FormShow(TObject* Sender);

    TPanel* pnlSplash = nullptr;
    TBevel* bvlFrame = nullptr;
    TImage* ProgramIcon = nullptr;
    TLabel* lblProduct = nullptr;
    TLabel* lblProductShadow = nullptr;
    TLabel* lblversion = nullptr;
    TLabel* lblversionshadow = nullptr;
    TLabel* lblCompany = nullptr;
    TLabel* lblCompanyShadow = nullptr;
};

// The splash form while it exists (the main window frees it once the settings are read).
extern TdlgSplash_LM* dlgSplash_LM;

#pragma once
// The about box: the program's icon, name and version, and the maker's name and mail address as
// links (the web page and a new mail to the maker). Shown modally for one showing.

#include "framework/forms.h"

class TBitBtn;
class TImage;
class TLabel;
class TPanel;

class TdlgAboutBox_LM : public TForm {
    LUMORA_CLASS(TdlgAboutBox_LM, TForm)
public:
    explicit TdlgAboutBox_LM(TComponent* AOwner);

    void FormShow(TObject* Sender);
    // The maker's name: the web page; the mail address: a new mail ("mailto:"). Failures are
    // not reported.
    void lblCompanyClick(TObject* Sender);
    void lblemailClick(TObject* Sender);

    TPanel* pnlAbout = nullptr;
    TImage* ProgramIcon = nullptr;
    TLabel* ProductName = nullptr;
    TLabel* lblversion = nullptr;
    TLabel* lblCompany = nullptr;
    TLabel* lblemail = nullptr;
    TBitBtn* OKbtn = nullptr;
};

// Puts the program's icon ("lumora.ico" beside the program) into Image; nothing when it is not
// there.
void LoadProgramIcon(TImage* Image);

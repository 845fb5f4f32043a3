/*
 * Builds the about box in code: a lowered panel holding the program icon and four labels, with a
 * Close button below it. The icon comes from the small-forms program folder, but only when the
 * file is there. FormShow sets the version caption on each showing, replacing the placeholder the
 * constructor gives it. The maker's name and mail address are drawn as links. Clicking the name
 * opens the web page through the small-forms window's browser hook, and clicking the address opens
 * a mailto: address through the shell.
 */
#include "dialogs/about_box.h"

#include "dialogs/maker_links.h"
#include "dialogs/small_forms_window.h"
#include "framework/file_utils.h"
#include "framework/std_controls.h"
#include "platform/launch.h"

void LoadProgramIcon(TImage* Image) {
    const std::string icon = SmallFormsProgramFolder() + "lumora.ico";
    try {
        // Any exception from loading is swallowed, so an unreadable icon leaves the image empty,
        // just as a missing one does.
        if (FileExists(icon)) Image->GetPicture()->LoadFromFile(icon);
    } catch (...) {}
}

TdlgAboutBox_LM::TdlgAboutBox_LM(TComponent* AOwner) : TForm(AOwner) {
    BuildComponents(this, [this] {
        SetName("dlgAboutBox_LM");
        SetCaption("About");
        SetBorderStyle(bsDialog);
        SetBorderIcons({biSystemMenu});
        SetPosition(poScreenCenter);
        SetClientWidth(300);
        SetClientHeight(180);

        pnlAbout = new TPanel(this);
        pnlAbout->SetName("pnlAbout");
        pnlAbout->SetParent(this);
        pnlAbout->SetCaption("");
        pnlAbout->SetBevelOuter(bvLowered);
        pnlAbout->SetBounds(8, 8, 284, 124);

        ProgramIcon = new TImage(this);
        ProgramIcon->SetName("ProgramIcon");
        ProgramIcon->SetParent(pnlAbout);
        ProgramIcon->SetBounds(12, 12, 48, 48);
        ProgramIcon->SetCenter(true);
        LoadProgramIcon(ProgramIcon);

        // Each label sits at x 76 with width 196 inside the panel, and AutoSize is off, so a long
        // caption is clipped to that box instead of growing it.
        auto label = [this](const char* Name, const std::string& Caption, Integer Top, Integer Height) {
            TLabel* l = new TLabel(this);
            l->SetName(Name);
            l->SetParent(pnlAbout);
            l->SetAutoSize(false);
            l->SetBounds(76, Top, 196, Height);
            l->SetCaption(Caption);
            return l;
        };
        ProductName = label("ProductName", "Lumora", 12, 24);
        ProductName->GetFont()->SetName("Arial");
        ProductName->GetFont()->SetHeight(-19);
        ProductName->GetFont()->SetStyle({fsBold});
        lblversion = label("lblversion", "Version ?", 40, 16);
        lblversion->GetFont()->SetStyle({fsBold});
        lblCompany = label("lblCompany", "Qorvex Software", 70, 16);
        lblemail = label("lblemail", kMakerMailAddress, 92, 16);
        for (TLabel* link : {lblCompany, lblemail}) {
            link->GetFont()->SetColor(clBlue);
            link->GetFont()->SetStyle({fsUnderline});
            link->SetCursor(crHandPoint);
        }
        lblCompany->OnClick = [this](TObject* Sender) { lblCompanyClick(Sender); };
        lblemail->OnClick = [this](TObject* Sender) { lblemailClick(Sender); };

        OKbtn = new TBitBtn(this);
        OKbtn->SetName("OKbtn");
        OKbtn->SetParent(this);
        OKbtn->SetCaption("&Close");
        // Close is both the Default and the Cancel button, so Enter and Escape both end the modal
        // showing with mrOk.
        OKbtn->SetModalResult(mrOk);
        OKbtn->SetDefault(true);
        OKbtn->SetCancel(true);
        OKbtn->SetBounds(107, 142, 86, 28);
    });
    OnShow = [this](TObject* Sender) { FormShow(Sender); };
}

void TdlgAboutBox_LM::FormShow(TObject* Sender) { lblversion->SetCaption("Version 5.001"); }

void TdlgAboutBox_LM::lblCompanyClick(TObject* Sender) {
    // The browser hook may be unset, and then the click does nothing.
    if (SmallFormsWindow().LaunchBrowser) SmallFormsWindow().LaunchBrowser(kMakerWebPage);
}

void TdlgAboutBox_LM::lblemailClick(TObject* Sender) {
    try {
        ShellExecute(this, "open", std::string("mailto:") + kMakerMailAddress, "", "", SW_SHOWMAXIMIZED);
    } catch (...) {}
}

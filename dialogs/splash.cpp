/*
 * Builds the borderless, always-on-top splash form in code: a black frame around a silver panel
 * that holds a bevel, the program icon and three captions, each drawn twice to give a drop shadow.
 * The version captions start as a placeholder and are replaced when the form is shown. The
 * destructor clears the global pointer, so code that tests it never reaches a freed form.
 */
#include "dialogs/splash.h"

#include "dialogs/about_box.h"
#include "framework/graphics.h"
#include "framework/std_controls.h"

TdlgSplash_LM* dlgSplash_LM = nullptr;

TdlgSplash_LM::TdlgSplash_LM(TComponent* AOwner) : TForm(AOwner) {
    BuildComponents(this, [this] {
        SetName("dlgSplash_LM");
        SetBorderStyle(bsNone);
        SetFormStyle(fsStayOnTop);
        SetPosition(poScreenCenter);
        SetColor(clBlack);
        // The panel is inset 8 pixels on every side (420 - 16 = 404, 240 - 16 = 224), which leaves
        // a black border showing around it.
        SetBounds(0, 0, 420, 240);

        pnlSplash = new TPanel(this);
        pnlSplash->SetName("pnlSplash");
        pnlSplash->SetParent(this);
        pnlSplash->SetCaption("");
        pnlSplash->SetBevelOuter(bvNone);
        pnlSplash->SetColor(clSilver);
        pnlSplash->SetBounds(8, 8, 404, 224);

        bvlFrame = new TBevel(this);
        bvlFrame->SetName("bvlFrame");
        bvlFrame->SetParent(pnlSplash);
        bvlFrame->SetBounds(6, 6, 392, 212);

        ProgramIcon = new TImage(this);
        ProgramIcon->SetName("ProgramIcon");
        ProgramIcon->SetParent(pnlSplash);
        ProgramIcon->SetBounds(24, 34, 48, 48);
        ProgramIcon->SetCenter(true);
        LoadProgramIcon(ProgramIcon);

        // Each text over its shadow: the shadow first, so the text is drawn on top.
        auto pair = [this](const char* Name, const char* ShadowName, const std::string& Caption, Integer Left,
                           Integer Top, Integer Width, Integer Height, const char* Face, Integer FontHeight,
                           TLabel*& Text, TLabel*& Shadow) {
            for (int i = 0; i < 2; ++i) {
                TLabel* l = new TLabel(this);
                l->SetName(i == 0 ? ShadowName : Name);
                l->SetParent(pnlSplash);
                l->SetAutoSize(false);
                l->SetTransparent(true);
                // Loop index 0 makes the shadow, 3 pixels right of and below the given spot, and
                // index 1 makes the text at the spot itself. For example, the product name sits at
                // (90, 24) and its shadow at (93, 27); creating the shadow first puts it
                // underneath.
                l->SetBounds(Left + (i == 0 ? 3 : 0), Top + (i == 0 ? 3 : 0), Width, Height);
                l->SetCaption(Caption);
                l->GetFont()->SetName(Face);
                l->GetFont()->SetHeight(-FontHeight);
                l->GetFont()->SetStyle({fsBold});
                l->GetFont()->SetColor(i == 0 ? SplashShadowColour : clBlack);
                (i == 0 ? Shadow : Text) = l;
            }
        };
        pair("lblProduct", "lblProductShadow", "Lumora", 90, 24, 280, 60, "Times New Roman", 48, lblProduct,
             lblProductShadow);
        pair("lblversion", "lblversionshadow", "v ?", 94, 96, 200, 24, "Times New Roman", 18, lblversion,
             lblversionshadow);
        pair("lblCompany", "lblCompanyShadow", "Qorvex Software", 94, 172, 280, 22, "Arial", 16, lblCompany,
             lblCompanyShadow);
    });
    OnShow = [this](TObject* Sender) { FormShow(Sender); };
}

TdlgSplash_LM::~TdlgSplash_LM() {
    // The pointer is cleared only while it still names this form, so a splash assigned to it later
    // keeps its pointer.
    if (dlgSplash_LM == this) dlgSplash_LM = nullptr;
}

void TdlgSplash_LM::FormShow(TObject* Sender) {
    // Both captions are set together; otherwise the grey copy would show a different text behind
    // the black one.
    lblversion->SetCaption("v 5.001");
    lblversionshadow->SetCaption("v 5.001");
}

/*
 * Builds the scope question in code: a bold, wrapped prompt above three stacked buttons. Each
 * button closes the dialog with its own modal result (mrOk, mrAll or mrCancel), and the caller
 * reads that result afterwards.
 */
#include "dialogs/confirm_change_files.h"

#include "framework/std_controls.h"

TdlgConfirmChangeFiles::TdlgConfirmChangeFiles(TComponent* AOwner) : TForm(AOwner) {
    BuildComponents(this, [this] {
        SetName("dlgConfirmChangeFiles");
        SetCaption("Confirm");
        SetBorderStyle(bsDialog);
        SetBorderIcons({});
        SetPosition(poScreenCenter);
        SetClientWidth(300);
        SetClientHeight(150);

        Label1 = new TLabel(this);
        Label1->SetName("Label1");
        Label1->SetParent(this);
        Label1->SetAutoSize(false);
        Label1->SetWordWrap(true);
        Label1->SetBounds(12, 10, 276, 32);
        Label1->GetFont()->SetStyle({fsBold});
        Label1->SetCaption("Which files would you like to apply these changes to?");

        struct TChoice {
            // A reference to the member pointer, so that assigning c.Button in the loop stores
            // each new button in btnCurrent, btnAll or btnCancel. SetDefault and SetCancel below
            // rely on this.
            TBitBtn*& Button;
            const char* Name;
            const char* Caption;
            TModalResult Result;
        };
        const TChoice choices[] = {
            {btnCurrent, "btnCurrent", "&Only the Current File", mrOk},
            {btnAll, "btnAll", "&All Selected Files", mrAll},
            {btnCancel, "btnCancel", "Cancel", mrCancel},
        };
        // The buttons are 28 high and start 32 apart, at tops 48, 80 and 112. The last one ends at
        // 140, inside the 150-pixel client height.
        Integer top = 48;
        for (const TChoice& c : choices) {
            c.Button = new TBitBtn(this);
            c.Button->SetName(c.Name);
            c.Button->SetParent(this);
            c.Button->SetCaption(c.Caption);
            c.Button->SetModalResult(c.Result);
            c.Button->SetBounds(60, top, 180, 28);
            top += 32;
        }
        // Enter picks the current file only; Escape cancels.
        btnCurrent->SetDefault(true);
        btnCancel->SetCancel(true);
    });
}

/*
 * Implements the builder that dialogs use to make their controls in code. Each builder method
 * creates a control owned by the builder's owner, names it when a name is given, parents and
 * positions it, and then sets its caption, text, style or items. Two free helpers give a speed
 * button a glyph from a bitmap resource and read a whole number from an edit with a fallback.
 */
#include "imaging/dialogs/dialog_building.h"

#include "framework/comctrls.h"
#include "framework/edit_controls.h"
#include "framework/graphics.h"
#include "framework/list_controls.h"
#include "framework/resources.h"
#include "framework/std_controls.h"
#include "framework/sysutils.h"

void TDialogBuilder::Place(TControl* Control, TWinControl* Parent, const std::string& Name, Integer Left, Integer Top,
                           Integer Width, Integer Height) {
    // An empty Name skips SetName, so unnamed controls such as the labels made by Caption can be
    // created any number of times.
    if (!Name.empty()) Control->SetName(Name);
    Control->SetParent(Parent);
    Control->SetBounds(Left, Top, Width, Height);
}

TLabel* TDialogBuilder::Label(TWinControl* Parent, const std::string& Name, const std::string& Caption, Integer Left,
                              Integer Top) {
    // Only Left and Top are set, so the label keeps the size its caption gives it.
    auto* label = new TLabel(FOwner);
    if (!Name.empty()) label->SetName(Name);
    label->SetParent(Parent);
    label->SetLeft(Left);
    label->SetTop(Top);
    label->SetCaption(Caption);
    return label;
}

TButton* TDialogBuilder::Button(TWinControl* Parent, const std::string& Name, const std::string& Caption, Integer Left,
                                Integer Top, Integer Width, Integer Height) {
    auto* button = Add(new TButton(FOwner), Parent, Name, Left, Top, Width, Height);
    button->SetCaption(Caption);
    return button;
}

TEdit* TDialogBuilder::Edit(TWinControl* Parent, const std::string& Name, const std::string& Text, Integer Left,
                            Integer Top, Integer Width) {
    // Edits are always 21 pixels high, the same height as the drop-down lists made by List.
    auto* edit = Add(new TEdit(FOwner), Parent, Name, Left, Top, Width, 21);
    edit->SetText(Text);
    return edit;
}

TGroupBox* TDialogBuilder::Group(TWinControl* Parent, const std::string& Name, const std::string& Caption, Integer Left,
                                 Integer Top, Integer Width, Integer Height) {
    auto* group = Add(new TGroupBox(FOwner), Parent, Name, Left, Top, Width, Height);
    group->SetCaption(Caption);
    return group;
}

TTabSheet* TDialogBuilder::Page(TPageControl* Pages, const std::string& Name, const std::string& Caption) {
    auto* sheet = new TTabSheet(FOwner);
    if (!Name.empty()) sheet->SetName(Name);
    sheet->SetPageControl(Pages);
    sheet->SetCaption(Caption);
    return sheet;
}

TLabel* TDialogBuilder::Caption(TWinControl* Parent, const std::string& Caption, Integer Left, Integer Top,
                                TWinControl* Focus) {
    // The label sits 4 pixels below Top, so it is offset downward from the control beside it in
    // the same row.
    TLabel* label = Label(Parent, "", Caption, Left, Top + 4);
    if (Focus) label->SetFocusControl(Focus);
    return label;
}

TComboBox* TDialogBuilder::List(TWinControl* Parent, const std::string& Name, Integer Left, Integer Top, Integer Width,
                                std::initializer_list<const char*> Items) {
    auto* list = Add(new TComboBox(FOwner), Parent, Name, Left, Top, Width, 21);
    list->SetStyle(csDropDownList);
    for (const char* item : Items) list->GetItems()->Add(item);
    return list;
}

void TDialogBuilder::PreviewButtons(TWinControl* Parent, Integer Left, TButton*& OK, TButton*& Cancel,
                                    TButton*& Preview, TSpeedButton*& Lock) {
    // The buttons are stacked 30 pixels apart from Top 20, with the 25 x 25 lock toggle below them
    // at 112.
    OK = Button(Parent, "Button1", "OK", Left, 20, 75, 25);
    OK->SetDefault(true);
    Cancel = Button(Parent, "Button2", "Cancel", Left, 50, 75, 25);
    Cancel->SetCancel(true);
    Cancel->SetModalResult(mrCancel);
    Preview = Button(Parent, "Button3", "&Preview", Left, 80, 75, 25);
    Lock = Add(new TSpeedButton(FOwner), Parent, "SpeedButton1", Left, 112, 25, 25);
    // Group index 1 together with AllowAllUp makes the lock a toggle that can be released again.
    Lock->SetGroupIndex(1);
    Lock->SetAllowAllUp(true);
    SetResourceGlyph(Lock, "IDB_LOCK");
    Lock->SetHint("Lock preview");
    Lock->SetShowHint(true);
}

void SetResourceGlyph(TSpeedButton* Button, const std::string& Name) {
    TBitmap glyph;
    // When the resource does not load, the button is left unchanged.
    if (LoadBitmapResource(Name, &glyph)) Button->SetGlyph(&glyph);
}

Integer EditInt(TEdit* Edit, Integer Default) {
    // Text that is not a whole number, for example "12a" or an empty box, gives Default.
    return StrToIntDef(Edit->GetText(), Default);
}

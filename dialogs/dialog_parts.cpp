/*
 * Each Add function creates a control owned by Owner and passes it to Placed, which names, parents
 * and positions it. It then sets that control's own properties and returns it so the caller can
 * adjust the rest.
 */
#include "dialogs/dialog_parts.h"

#include "framework/comctrls.h"
#include "framework/std_controls.h"

namespace {

template <class T>
T* Placed(T* Control, TWinControl* Parent, const char* Name, const TRect& Bounds) {
    // An empty Name leaves the control unnamed.
    if (*Name) Control->SetName(Name);
    Control->SetParent(Parent);
    // Bounds gives corners, not a size. For example, {10, 20, 90, 45} becomes left 10, top 20,
    // width 80, height 25.
    Control->SetBounds(Bounds.Left, Bounds.Top, Bounds.Right - Bounds.Left, Bounds.Bottom - Bounds.Top);
    return Control;
}

}  // namespace

TBitBtn* AddDialogButton(TComponent* Owner, TWinControl* Parent, const char* Name, const char* Caption,
                         Integer Result, const TRect& Bounds) {
    auto* b = Placed(new TBitBtn(Owner), Parent, Name, Bounds);
    b->SetCaption(Caption);
    b->SetModalResult(Result);
    // A button with any other result is neither the default nor the cancel button.
    if (Result == mrOk) b->SetDefault(true);
    if (Result == mrCancel) b->SetCancel(true);
    return b;
}

TLabel* AddDialogLabel(TComponent* Owner, TWinControl* Parent, const char* Name, const std::string& Caption,
                       const TRect& Bounds) {
    auto* l = Placed(new TLabel(Owner), Parent, Name, Bounds);
    l->SetCaption(Caption);
    return l;
}

TSpinEdit* AddDialogSpinEdit(TComponent* Owner, TWinControl* Parent, const char* Name, Integer Min, Integer Max,
                             Integer Step, Integer Start, const TRect& Bounds) {
    auto* s = Placed(new TSpinEdit(Owner), Parent, Name, Bounds);
    s->SetMinValue(Min);
    s->SetMaxValue(Max);
    s->SetIncrement(Step);
    s->SetValue(Start);
    return s;
}

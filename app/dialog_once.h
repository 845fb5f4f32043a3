#pragma once
// A dialog made for one showing: shown modally and freed.

#include <functional>

#include "framework/forms.h"

// Makes the dialog, lets Prepare fill it, shows it modally and frees it; whether it closed with OK.
template <class TDialog>
bool ShowDialogOnce(const std::function<void(TDialog*)>& Prepare = nullptr) {
    TDialog* dialog = new TDialog(nullptr);
    bool ok = false;
    try {
        if (Prepare) Prepare(dialog);
        ok = dialog->ShowModal() == mrOk;
    } catch (...) {
        dialog->Free();
        throw;
    }
    dialog->Free();
    return ok;
}

/*
 * Computes and checks the numeric access-password hash, and runs the dialogs that ask for a
 * password or set a new one. Each form made here is freed on every path; when filling it or
 * ShowModal throws, the form is freed and the exception passes on. ChangeAccessPassword and
 * StoreAccessPasswordOptions only change the values passed to them, and writing those values is
 * left to the caller.
 */
#include "dialogs/access_password.h"

#include <cstdint>

#include "dialogs/form_art.h"
#include "dialogs/input.h"
#include "dialogs/new_password.h"
#include "framework/edit_controls.h"
#include "framework/graphics.h"
#include "framework/std_controls.h"
#include "framework/sysutils.h"

Integer calcaccesspw(const std::string& Text) {
    const Integer length = static_cast<Integer>(Text.size());
    uint32_t sum = 0;  // wraps like the 32-bit signed sum it stands for
    // Example: for "ab", 97·3 + 98·4 = 683, and the text "2" + "683" + "9" parses to 26839.
    for (Integer p = 1; p <= length; ++p)
        sum += static_cast<uint32_t>(static_cast<unsigned char>(Text[static_cast<size_t>(p - 1)])) *
               static_cast<uint32_t>(p + 2);
    // If the wrapped sum is negative, the remainder is negative too. The text then has a minus
    // sign after the length digits, so the parse fails and the hash is 0, a value
    // AccessPasswordIsSet reads as no password.
    const Integer remainder = static_cast<int32_t>(sum) % 10000000;
    Integer hash = 0;
    if (!TryStrToInt(IntToStr(length) + IntToStr(remainder) + "9", hash)) return 0;
    return hash;
}

bool checkaccesspw(const std::string& Text, Integer StoredHash) {
    return calcaccesspw(Text) == StoredHash;
}

TdlgInput* NewPasswordPrompt() {
    auto* form = new TdlgInput(nullptr);
    try {
        form->SetCaption("Password Dialog");
        form->lblmessage->SetVisible(false);
        form->lblpassword->SetVisible(true);
        DrawPasswordPicture(form->imgpassword->GetPicture()->GetBitmap());
        form->imgpassword->SetVisible(true);
        form->edtvalue->SetPasswordChar('*');
        form->SetActiveControl(form->edtvalue);
    } catch (...) {
        form->Free();
        throw;
    }
    return form;
}

std::string showpassworddialog() {
    TdlgInput* form = NewPasswordPrompt();
    std::string answer;
    try {
        if (form->ShowModal() == mrOk) answer = form->edtvalue->GetText();
    } catch (...) {
        form->Free();
        throw;
    }
    form->Free();
    return answer;
}

bool AccessPasswordIsSet(Integer StoredHash) {
    return StoredHash != NoAccessPassword && StoredHash != 0;
}

bool ChangeAccessPassword(Integer& StoredHash) {
    auto* dialog = new TdlgNewPassword(nullptr);
    bool changed = false;
    try {
        if (dialog->ShowModal() == mrOk) {
            StoredHash = calcaccesspw(dialog->pwedit1->GetText());
            changed = true;
        }
    } catch (...) {
        dialog->Free();
        throw;
    }
    dialog->Free();
    return changed;
}

void StoreAccessPasswordOptions(bool UsePassword, bool RunAfter, const std::string& AfterProgram, Integer& StoredHash,
                                std::string& AfterPWApp) {
    if (!UsePassword) StoredHash = NoAccessPassword;
    // An unchecked RunAfter clears any program stored before.
    AfterPWApp = RunAfter ? AfterProgram : std::string();
}

#pragma once
// The access password asked at start-up when one is set. Only a numeric hash of it is stored
// (the setting "TwainHandle"); it hides the password from a casual look, nothing more. Here are
// the hash, the prompt, and the steps by which the options dialog's Security page turns the
// password on, changes it and turns it off; none of them needs the renamer's form.

#include <string>

#include "framework/types.h"

// The stored hash that means no password is set (0 means none too).
inline constexpr Integer NoAccessPassword = 527019364;

// The hash of a password: the decimal text of its length in bytes, then of the sum of each byte
// times its position plus two (32-bit, modulo ten million), then "9", read as a 32-bit number;
// 0 when that does not fit. The text is taken as typed.
Integer calcaccesspw(const std::string& Text);
// Whether Text hashes to StoredHash.
bool checkaccesspw(const std::string& Text, Integer StoredHash);
// Asks for the password in the input form ("Password Dialog", the key picture, the text shown as
// "*"); the typed text on OK, "" on Cancel.
std::string showpassworddialog();
class TdlgInput;
// The prompt's form, filled and not shown (showpassworddialog shows it).
TdlgInput* NewPasswordPrompt();

// ---- The Security page's steps ----------------------------------------------------------------
// Whether StoredHash stands for a password (neither NoAccessPassword nor 0): "Prompt for
// password on open/start-up" starts checked.
bool AccessPasswordIsSet(Integer StoredHash);
// "Change Password": the new-password dialog; unless it is cancelled StoredHash becomes the hash
// of the new password at once, and the answer is true.
bool ChangeAccessPassword(Integer& StoredHash);
// The options dialog's OK: without UsePassword the hash becomes NoAccessPassword; the program run
// after the password is AfterProgram when RunAfter is checked, else none. The caller then writes
// the settings.
void StoreAccessPasswordOptions(bool UsePassword, bool RunAfter, const std::string& AfterProgram, Integer& StoredHash,
                                std::string& AfterPWApp);

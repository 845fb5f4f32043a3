#include "mailer/simple_mapi.h"

#include "mailer/mail_command.h"

namespace {

// The full path of xdg-email found at load, "" when the mail system is not there.
std::string MailCommand;

// Looks for the mail system when the library is loaded.
struct TSimpleMapiLoader {
    TSimpleMapiLoader() { LoadSimpleMapi(); }
} Loader;

}  // namespace

void LoadSimpleMapi() {
    try {
        MailCommand = FindCommandOnPath("xdg-email");
    } catch (...) {
        MailCommand.clear();
    }
}

bool MapiAvailable() {
    return !MailCommand.empty();
}

void CheckMapi() {
    if (!MapiAvailable())
        throw EMapiUnavailable("Desktop mail hand-over (xdg-email) services are not available on this system");
}

unsigned SMapiLogon(unsigned, LHANDLE& Session) {
    CheckMapi();
    Session = 1;
    return kMapiSuccess;
}

unsigned SMapiLogoff(LHANDLE) {
    CheckMapi();
    return kMapiSuccess;
}

unsigned SMapiSend(LHANDLE, const MapiMessage& Message, unsigned) {
    CheckMapi();
    std::vector<std::string> argv{MailCommand, "--utf8"};
    for (const MapiFileDesc& file : Message.Files) {
        argv.push_back("--attach");
        argv.push_back(file.PathName);
    }
    TCommandOutcome outcome = RunMailCommand(argv, kHandOverMilliseconds);
    return outcome == TCommandOutcome::Failed ? kMapiFailure : kMapiSuccess;
}

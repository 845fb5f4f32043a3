// The library's export: one call builds the message from the caller's files and hands it to the
// mail client through the mail system (simple_mapi.h).

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "mailer/display_name.h"
#include "mailer/mailvane.h"
#include "mailer/simple_mapi.h"

namespace {

// The mail state of one call.
struct TMailState {
    std::vector<std::string> Attachments;  // full paths, in the caller's order
    bool ShortNames = true;
    LHANDLE Session = 0;

    // The session is logged off in every case, also when an exception leaves the call.
    ~TMailState() {
        if (Session == 0) return;
        try {
            SMapiLogoff(Session);
        } catch (...) {}
    }
};

bool IsExistingFile(const std::string& Path) {
    struct stat info {};
    return !Path.empty() && stat(Path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string FileNameOf(const std::string& Path) {
    size_t slash = Path.rfind('/');
    return slash == std::string::npos ? Path : Path.substr(slash + 1);
}

// Logs on when no session is held; the mail system may ask for a profile on the second try.
unsigned MapiLogonSession(TMailState& State) {
    if (State.Session != 0) return kMapiSuccess;
    CheckMapi();
    unsigned result = SMapiLogon(0, State.Session);
    if (result != kMapiSuccess) result = SMapiLogon(MAPI_LOGON_UI, State.Session);
    return result;
}

unsigned BuildAndSendMessage(TMailState& State) {
    CheckMapi();
    if (State.Attachments.size() > MAILVANE_MAX_FILES) return kMapiTooManyFiles;
    bool hadSession = State.Session != 0;
    if (MapiLogonSession(State) != kMapiSuccess) return kMapiLogonFailure;
    MapiMessage message;
    unsigned result = kMapiSuccess;
    for (const std::string& path : State.Attachments) {
        // Paths are taken whole: a long one is a valid name here.
        if (!IsExistingFile(path)) {
            result = kMapiAttachmentNotFound;
            break;
        }
        MapiFileDesc& file = message.Files.emplace_back();
        file.PathName = path;
        file.FileName = FileNameOf(path);
        if (State.ShortNames) file.FileName = ShortenDisplayName(file.FileName);
    }
    // With no recipients the user completes the message in the compose window.
    if (result == kMapiSuccess) result = SMapiSend(State.Session, message, MAPI_DIALOG);
    if (!hadSession) {
        SMapiLogoff(State.Session);
        State.Session = 0;
    }
    return result;
}

int SendFiles(const char* const* Files, int Count, bool ShortNames) {
    TMailState state;
    state.ShortNames = ShortNames;
    if (!MapiAvailable()) return MAILVANE_NO_MAIL_SYSTEM;
    if (MapiLogonSession(state) != kMapiSuccess) return MAILVANE_LOGON_FAILED;
    if (Count < 0 || (Count > 0 && !Files)) return MAILVANE_NOT_SENT;
    for (int i = 0; i < Count; ++i) {
        if (!Files[i]) return MAILVANE_NOT_SENT;
        std::string path = Files[i];
        // The attachments go to the mail client as full paths.
        if (!path.empty() && path[0] != '/') path = std::filesystem::absolute(path).string();
        state.Attachments.push_back(std::move(path));
    }
    unsigned result = BuildAndSendMessage(state);
    state.Attachments.clear();
    return result == kMapiSuccess ? MAILVANE_HANDED_OVER : MAILVANE_NOT_SENT;
}

}  // namespace

extern "C" int SendEmail(const char* const* Files, int Count, int ShortNames) {
    // Nothing is thrown out of the library.
    try {
        return SendFiles(Files, Count, ShortNames != 0);
    } catch (...) {
        return MAILVANE_FAILED_INSIDE;
    }
}

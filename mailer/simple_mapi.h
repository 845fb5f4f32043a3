#pragma once
// The mail system the library talks to, with the calls of Simple MAPI: here the desktop's
// "xdg-email". The mail system is there when xdg-email was found on PATH as the library was
// loaded; logging on and off need no session and always succeed; sending runs xdg-email with one
// --attach per file, which opens the mail client's compose window with them attached.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

using LHANDLE = std::uintptr_t;

// Results of the calls.
constexpr unsigned kMapiSuccess = 0;
constexpr unsigned kMapiFailure = 2;
constexpr unsigned kMapiLogonFailure = 3;
constexpr unsigned kMapiTooManyFiles = 9;
constexpr unsigned kMapiAttachmentNotFound = 11;

// Flags of the calls.
constexpr unsigned MAPI_LOGON_UI = 0x1;  // logon: the mail system may ask for a profile
constexpr unsigned MAPI_DIALOG = 0x8;  // send: the user completes the message in the compose window

// An attachment: the file's full path and the name the message shows for it.
struct MapiFileDesc {
    std::uint32_t Reserved = 0;
    std::uint32_t Flags = 0;
    std::uint32_t Position = 0xFFFFFFFF;  // not placed in the text
    std::string PathName;
    std::string FileName;
};

// A message: no subject, text or recipients here, only the attachments in order.
struct MapiMessage {
    std::string Subject;
    std::string NoteText;
    std::string MessageType;
    std::uint32_t Flags = 0;
    std::uint32_t RecipCount = 0;
    std::vector<MapiFileDesc> Files;
};

// Raised by CheckMapi; the library's export turns it into its "other" result.
class EMapiUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Looks for the mail system; runs once as the library is loaded (a failure leaves it unavailable).
void LoadSimpleMapi();
// Whether the mail system was found.
bool MapiAvailable();
// Raises EMapiUnavailable "Desktop mail hand-over (xdg-email) services are not available on this system" when it was not.
void CheckMapi();

unsigned SMapiLogon(unsigned Flags, LHANDLE& Session);
unsigned SMapiLogoff(LHANDLE Session);
// Hands Message to the mail client: kMapiSuccess when xdg-email ended with exit code 0 or was
// still running after kHandOverMilliseconds, kMapiFailure otherwise.
unsigned SMapiSend(LHANDLE Session, const MapiMessage& Message, unsigned Flags);

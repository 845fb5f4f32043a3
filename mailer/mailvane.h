#pragma once
/* Mailvane.so, the mail library: it opens the desktop mail client's compose window with files
   attached. The program loads it from its own folder for each e-mail action
   (LoadLibrary(MAILVANE_LIBRARY_NAME), framework/dynlib.h), looks up MAILVANE_EXPORT_NAME, calls
   it once and unloads it. Only plain C types cross the boundary; nothing is thrown out of it. */

#ifdef __cplusplus
extern "C" {
#endif

#define MAILVANE_LIBRARY_NAME "Mailvane.so"
#define MAILVANE_EXPORT_NAME "SendEmail"

/* Results of SendEmail. Any other value means the library failed inside. */
enum {
    MAILVANE_HANDED_OVER = 0, /* the mail client took the message (the user sends it from there) */
    MAILVANE_NOT_SENT = 1, /* the client refused or failed, a file is missing, too many files, bad input */
    MAILVANE_LOGON_FAILED = 2, /* the mail system refused the logon (the desktop client never does) */
    MAILVANE_NO_MAIL_SYSTEM = 5 /* no mail system: "xdg-email" is not on PATH */
};
/* What the library answers when it failed inside (out of memory and the like). */
enum { MAILVANE_FAILED_INSIDE = -1 };

/* More attachments than this give MAILVANE_NOT_SENT and open nothing. */
enum { MAILVANE_MAX_FILES = 2708 };

/* Opens a compose window with the Count files of Files (full paths, UTF-8) attached in order; an
   empty list opens an empty one. ShortNames (non-zero) gives the attachments short display names
   where the mail system takes them. A null list with a count, a negative count or a null entry
   give MAILVANE_NOT_SENT. The library reads the list during the call only. */
__attribute__((visibility("default"))) int SendEmail(const char* const* Files, int Count, int ShortNames);
typedef int (*TSendEmail)(const char* const* Files, int Count, int ShortNames);

#ifdef __cplusplus
}
#endif

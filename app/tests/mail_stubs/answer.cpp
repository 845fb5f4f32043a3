// A mail library for the tests: SendEmail writes the paths it is handed, a line each, to the
// file named by LUMORA_MAIL_RECORD and answers the number in LUMORA_MAIL_RESULT.

#include <cstdio>
#include <cstdlib>

#include "mailer/mailvane.h"

extern "C" int SendEmail(const char* const* Files, int Count, int ShortNames) {
    if (const char* record = std::getenv("LUMORA_MAIL_RECORD")) {
        if (FILE* out = std::fopen(record, "w")) {
            std::fprintf(out, "short names %d\n", ShortNames);
            for (int i = 0; i < Count; ++i) std::fprintf(out, "%s\n", Files[i]);
            std::fclose(out);
        }
    }
    const char* result = std::getenv("LUMORA_MAIL_RESULT");
    return result ? std::atoi(result) : 0;
}

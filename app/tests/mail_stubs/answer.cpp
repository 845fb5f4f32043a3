// A mail library for the tests: SendEmail writes the paths it is handed, a line each, to the
// file named by LUMORA_MAIL_RECORD and answers the number in LUMORA_MAIL_RESULT. With
// LUMORA_MAIL_HOLD set it first adds a line to that name with ".starts" added, then waits until a
// file of that name is made: a mail client the test keeps in the foreground until it lets it go
// (or two minutes, should the test have failed before).

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <unistd.h>

#include "mailer/mailvane.h"

extern "C" int SendEmail(const char* const* Files, int Count, int ShortNames) {
    if (const char* hold = std::getenv("LUMORA_MAIL_HOLD")) {
        if (FILE* out = std::fopen((std::string(hold) + ".starts").c_str(), "a")) {
            std::fputs("started\n", out);
            std::fclose(out);
        }
        for (int waited = 0; access(hold, F_OK) != 0 && waited < 120000; waited += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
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

// Cost of a date format whose long time format is 160 `C` characters (each naming the short date
// and the long time format again, down to the framework's depth of three) against strftime
// writing the same text (its format the text with each time of day as %H:%M:%S). The cost must
// grow with what is written, not with a power of the format's length: target a ratio of at most
// 10. (The short date format itself names no format: TShortDateFormat refuses one that does.)

#include <time.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/peer_timing.h"
#include "framework/date_time.h"
#include "framework/format_settings.h"
#include "framework/formatting.h"

int main() {
    constexpr int kLetters = 160;
    constexpr int kRuns = 20;
    TFormatSettings settings = FormatSettings;
    settings.ShortDateFormat = "M/d/yyyy hh:nn:ss";
    settings.LongTimeFormat = std::string(kLetters, 'C');
    const TDateTime when = EncodeDate(2024, 2, 29) + EncodeTime(13, 14, 15, 0);

    std::string ours;
    const double oursMs = bench::Best(3, [&] {
        for (int i = 0; i < kRuns; ++i) ours = FormatDateTime("tt", when, settings);
    });

    // strftime's format: the same text, each "13:14:15" written by strftime.
    std::string format;
    for (size_t at = 0; at < ours.size();) {
        if (ours.compare(at, 8, "13:14:15") == 0) {
            format += "%H:%M:%S";
            at += 8;
        } else {
            format += ours[at] == '%' ? "%%" : std::string(1, ours[at]);
            ++at;
        }
    }
    tm parts{};
    parts.tm_year = 2024 - 1900;
    parts.tm_mon = 1;
    parts.tm_mday = 29;
    parts.tm_hour = 13;
    parts.tm_min = 14;
    parts.tm_sec = 15;
    std::vector<char> buffer(ours.size() + 1);
    size_t written = 0;
    const double peerMs = bench::Best(3, [&] {
        for (int i = 0; i < kRuns; ++i) written = strftime(buffer.data(), buffer.size(), format.c_str(), &parts);
    });
    if (written != ours.size() || std::string(buffer.data(), written) != ours) {
        std::printf("date format of %d C: strftime wrote another text\n", kLetters);
        return 1;
    }
    const double ratio = oursMs / peerMs;
    std::printf("date format of %d C: ours %.2f ms, strftime %.2f ms, ratio %.2f (at most 10) %s\n", kLetters, oursMs,
                peerMs, ratio, ratio <= 10 ? "met" : "NOT met");
    return 0;
}

#include "framework/file_url.h"

#include "framework/file_utils.h"

std::string FileNameToURL(const std::string& FileName) {
    return PathToFileURL(ExpandFileName(FileName));
}

std::string PathToFileURL(const std::string& Path) {
    return "file://" + PercentEncodePath(Path);
}

std::string PercentEncodePath(const std::string& Path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string url;
    for (unsigned char c : Path) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            url += char(c);
        } else {
            url += '%';
            // The high and low four bits pick the two hex digits: a space, 0x20, becomes "%20".
            url += kHex[c >> 4];
            url += kHex[c & 15];
        }
    }
    return url;
}

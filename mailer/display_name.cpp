/*
 * Shortens a name by counting UTF-8 code points. CharacterStarts maps each character to its byte
 * offset, and ShortenDisplayName uses those offsets to choose the first kept character, from the
 * dot and the 12-character limit, then cuts the bytes there.
 */
#include "mailer/display_name.h"

#include <vector>

namespace {

constexpr size_t kShortLength = 12;
constexpr size_t kStemBeforeDot = 8;
constexpr size_t kLongestFirstStem = 9;

// The byte offset of every character of a UTF-8 text (a stray continuation byte counts as one).
std::vector<size_t> CharacterStarts(const std::string& Text) {
    std::vector<size_t> starts;
    for (size_t i = 0; i < Text.size(); ++i) {
        unsigned char byte = static_cast<unsigned char>(Text[i]);
        // A continuation byte (10xxxxxx) joins the current character only while that character is
        // under 4 bytes long.
        if ((byte & 0xC0) != 0x80 || starts.empty() || i - starts.back() >= 4) starts.push_back(i);
    }
    return starts;
}

}  // namespace

std::string ShortenDisplayName(const std::string& Name) {
    std::vector<size_t> starts = CharacterStarts(Name);
    if (starts.size() <= kShortLength) return Name;
    size_t first = 0;  // the first character kept
    size_t dot = Name.find('.');
    if (dot != std::string::npos) {
        size_t dotIndex = 0;
        while (starts[dotIndex] != dot) ++dotIndex;
        // For "abcdefghi.jpegxx" the dot is character 9, so first becomes 1; with 15 left, the
        // next step moves it to 4, giving "efghi.jpegxx".
        if (dotIndex >= kLongestFirstStem) first = dotIndex - kStemBeforeDot;
    }
    if (starts.size() - first > kShortLength) first = starts.size() - kShortLength;
    size_t from = starts[first];
    while (from < Name.size() && Name[from] == '.') ++from;
    return Name.substr(from);
}

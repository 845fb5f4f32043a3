// The program's list files under a fuzzer (bookmark lists, "bkmks.lst", the favourite and recent
// folders, the quick-move destinations): the reader takes any text; its entries hold no NUL (an
// escaped one may hold a line break), and what the writer writes of them reads back the same.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/list_files.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::string_view text(reinterpret_cast<const char*>(Data), Size);
    const std::vector<std::string> lines = ParseListText(text);
    for (const std::string& line : lines) FUZZ_CHECK(line.find('\0') == std::string::npos);
    FUZZ_CHECK(ParseListText(ListFileText(lines)) == lines);
    return 0;
}

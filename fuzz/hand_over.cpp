// The hand-over message a later copy of the program sends to the running one, under a fuzzer.
// The reader takes at most 10 parameters of at most 4096 bytes each; what it takes, the writer
// writes back byte for byte.

#include <cstdint>
#include <string>
#include <vector>

#include "components/one_instance.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string message(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> params;
    if (!DecodeHandOver(message, params)) return 0;
    FUZZ_CHECK(params.size() <= kHandOverMaxParams);
    for (const std::string& p : params) FUZZ_CHECK(p.size() <= kHandOverMaxParamBytes);
    FUZZ_CHECK(EncodeHandOver(params) == message);
    return 0;
}

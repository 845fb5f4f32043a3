// Runs a fuzz target over files: each argument is a file, or a folder whose files are all run.
// Used where libFuzzer is not available, so the targets build everywhere and seed corpora are
// replayed by the tests. An argument that names nothing, or a folder without a file, fails the run
// saying so: a replay whose seeds went missing (a folder renamed, a target renamed) would otherwise
// pass having run nothing.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

int RunFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return 1;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE_OR_FOLDER...\n", argv[0]);
        return 2;
    }
    int failures = 0;
    int runs = 0;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path arg = argv[i];
        std::error_code ec;
        if (std::filesystem::is_directory(arg, ec)) {
            int files = 0;
            for (auto it = std::filesystem::recursive_directory_iterator(arg, ec);
                 !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
                if (!it->is_regular_file()) continue;
                failures += RunFile(it->path());
                ++files;
            }
            if (ec) {
                std::fprintf(stderr, "cannot list %s: %s\n", arg.c_str(), ec.message().c_str());
                ++failures;
            } else if (files == 0) {
                std::fprintf(stderr, "%s holds no file to run\n", arg.c_str());
                ++failures;
            }
            runs += files;
        } else if (std::filesystem::is_regular_file(arg, ec)) {
            failures += RunFile(arg);
            ++runs;
        } else {
            std::fprintf(stderr, "%s is neither a file nor a folder\n", arg.c_str());
            ++failures;
        }
    }
    std::printf("%d inputs\n", runs);
    return failures == 0 ? 0 : 1;
}

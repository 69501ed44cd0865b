// Runs a fuzz target over every file of its seed corpus, so that a normal test build checks
// each reader on the corpus without libFuzzer. Arguments are files or folders; --whole, given
// first, runs each file only as a whole, for a target whose every input costs seconds.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

int runFile(const std::filesystem::path& path, bool whole)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot open %s\n", path.c_str());
        return 1;
    }
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Every prefix of the file, coarsely, as well as the whole, so truncated input is exercised.
    size_t step = bytes.size() / 16 + 1;
    for (size_t n = 0; !whole && n < bytes.size(); n += step)
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), n);
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    int failures = 0, files = 0;
    const bool whole = argc > 1 && std::string_view(argv[1]) == "--whole";
    for (int i = whole ? 2 : 1; i < argc; ++i) {
        std::filesystem::path p(argv[i]);
        if (std::filesystem::is_directory(p)) {
            for (auto& e : std::filesystem::recursive_directory_iterator(p))
                if (e.is_regular_file()) {
                    failures += runFile(e.path(), whole);
                    ++files;
                }
        } else {
            failures += runFile(p, whole);
            ++files;
        }
    }
    std::printf("%d corpus files, %d failed to open\n", files, failures);
    return failures == 0 && files > 0 ? 0 : 1;
}

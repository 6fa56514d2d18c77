// Feeds arbitrary bytes to the builder's manifest reader as manifest.toml
// (tests/fuzz/manifest_input.h): it must take them or refuse them with a
// BuildError; another exception, a crash or a sanitizer report is a fault.
#include "tests/fuzz/manifest_input.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// A folder of the fuzzer's own: a manifest's relative paths (welcome_file, a
// file's source) find nothing there.
const std::string& scratch_folder()
{
    static const std::string folder = [] {
        char pattern[] = "/tmp/qv-manifest-fuzz-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (!made) {
            std::perror("manifest_fuzz: mkdtemp");
            std::abort();
        }
        return std::string(made);
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string outcome = manifest_input::run_manifest(data, size, scratch_folder());
    if (outcome != "ok" && outcome != "refused") {
        std::fprintf(stderr, "manifest_fuzz: %s\n", outcome.c_str());
        std::abort();
    }
    return 0;
}

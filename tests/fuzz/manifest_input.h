// The builder's manifest reader (tools/manifest.cpp) driven over one input of
// bytes, the same way by manifest_fuzz and by the replay of its corpus in the
// native test run: the bytes become manifest.toml in a folder of their own and
// are loaded. A manifest is either taken ("ok") or refused with the builder's
// one failure, a BuildError ("refused"); any other exception escapes, and the
// fuzzer and the test count it as a crash.
#pragma once

#include "tools/build_error.h"
#include "tools/manifest.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace manifest_input {

// Writes the bytes to folder/manifest.toml and loads it: "ok" or "refused".
inline std::string run_manifest(const uint8_t* data, size_t size, const std::string& folder)
{
    const std::string path = folder + "/manifest.toml";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return "cannot write " + path;
    bool written = std::fwrite(data, 1, size, file) == size;
    written = std::fclose(file) == 0 && written;
    if (!written)
        return "cannot write " + path;
    try {
        Manifest manifest = load_manifest(path);
        (void)manifest;
        return "ok";
    } catch (const BuildError&) {
        return "refused";
    }
}

} // namespace manifest_input

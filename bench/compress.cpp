// Our compressed block against LZ4 HC and zlib on the benchmark corpus: eight PE
// libraries of Wine and the common licence texts, concatenated in sorted order and
// compressed as one block, because that is what the builder does: the archive's
// data area is a single compressed block. One run, one table.
#include "archive/decompress.h"
#include "core32/fatal.h"
#include "tools/compressor.h"

#include <lz4.h>
#include <lz4hc.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

const char* const PE_DIRECTORY = "/usr/lib/x86_64-linux-gnu/wine/x86_64-windows/";
const char* const PE_LIBRARIES[] = {"shell32.dll", "ole32.dll",    "comctl32.dll", "user32.dll",
                                    "kernelbase.dll", "msvcrt.dll", "d3d11.dll", "wined3d.dll"};
const char* const LICENSE_DIRECTORY = "/usr/share/common-licenses";

[[noreturn]] void fail(const std::string& message)
{
    std::fprintf(stderr, "compress: %s\n", message.c_str());
    std::exit(1);
}

// The libraries, and every regular file under the licence folder (links to files
// already there are not counted twice), all in sorted order of their paths.
std::vector<std::string> corpus_files()
{
    std::vector<std::string> files;
    for (const char* name : PE_LIBRARIES)
        files.push_back(std::string(PE_DIRECTORY) + name);
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(LICENSE_DIRECTORY))
        if (!entry.is_symlink() && entry.is_regular_file())
            files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

Bytes load(const std::vector<std::string>& files)
{
    Bytes all;
    for (const std::string& file : files) {
        std::ifstream stream(file, std::ios::binary);
        if (!stream)
            fail("cannot read " + file + " (the corpus needs wine installed)");
        all.insert(all.end(), std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    }
    return all;
}

double seconds_of(const std::function<void()>& work)
{
    auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Decoding is quick: the best of three runs.
double best_of_three(const std::function<void()>& work)
{
    double best = seconds_of(work);
    for (int i = 0; i < 2; ++i)
        best = std::min(best, seconds_of(work));
    return best;
}

struct Row {
    std::string codec;
    size_t size;
    double compress_seconds;
    double decompress_seconds;
};

Row ours(const Bytes& input, int level)
{
    Row row{std::string("quorvane ") + std::to_string(level) + " " + compression_level(level).name, 0, 0, 0};
    Bytes block;
    row.compress_seconds = seconds_of([&] { block = compress_block(input.data(), input.size(), level); });
    row.size = block.size();
    Buffer output;
    row.decompress_seconds = best_of_three([&] {
        if (!decompress_block(block.data(), static_cast<int32_t>(block.size()), output).compressed)
            fail("our block was not recognised");
    });
    if (static_cast<size_t>(output.size()) != input.size() || std::memcmp(output.data(), input.data(), input.size()))
        fail("our round trip differs");
    return row;
}

Row lz4hc(const Bytes& input, int level)
{
    Row row{"LZ4 HC " + std::to_string(level), 0, 0, 0};
    int source_size = static_cast<int>(input.size());
    Bytes block(static_cast<size_t>(LZ4_compressBound(source_size)));
    int written = 0;
    row.compress_seconds = seconds_of([&] {
        written = LZ4_compress_HC(reinterpret_cast<const char*>(input.data()), reinterpret_cast<char*>(block.data()),
                                  source_size, static_cast<int>(block.size()), level);
    });
    if (written <= 0)
        fail("LZ4 HC failed");
    row.size = static_cast<size_t>(written);
    Bytes output(input.size());
    int decoded = 0;
    row.decompress_seconds = best_of_three([&] {
        decoded = LZ4_decompress_safe(reinterpret_cast<const char*>(block.data()), reinterpret_cast<char*>(output.data()),
                                      written, static_cast<int>(output.size()));
    });
    if (decoded != source_size || output != input)
        fail("LZ4 round trip differs");
    return row;
}

Row zlib(const Bytes& input, int level)
{
    Row row{"zlib " + std::to_string(level), 0, 0, 0};
    uLongf written = compressBound(static_cast<uLong>(input.size()));
    Bytes block(written);
    int status = Z_OK;
    row.compress_seconds =
        seconds_of([&] { status = compress2(block.data(), &written, input.data(), input.size(), level); });
    if (status != Z_OK)
        fail("zlib failed");
    row.size = written;
    Bytes output(input.size());
    row.decompress_seconds = best_of_three([&] {
        uLongf decoded = output.size();
        status = uncompress(output.data(), &decoded, block.data(), written);
    });
    if (status != Z_OK || output != input)
        fail("zlib round trip differs");
    return row;
}

} // namespace

int main()
{
    set_fatal_error_handler([](const char* message) { fail(message); });

    std::vector<std::string> files = corpus_files();
    Bytes input = load(files);
    double megabytes = static_cast<double>(input.size()) / 1e6;
    std::printf("corpus: %zu files, %zu bytes, compressed as one block (as the archive's data area is)\n",
                files.size(), input.size());
    std::fflush(stdout);

    std::vector<Row> rows;
    rows.push_back(zlib(input, 9));
    rows.push_back(lz4hc(input, 9));
    rows.push_back(lz4hc(input, 12));
    for (int level = 1; level <= COMPRESSION_LEVEL_COUNT; ++level)
        rows.push_back(ours(input, level));
    const Row& reference = rows.front();

    std::printf("\n%-20s %12s %7s %11s %9s %11s %9s\n", "codec", "bytes", "size", "compress", "vs zlib", "decompress",
                "vs zlib");
    for (const Row& row : rows) {
        std::printf("%-20s %12zu %6.2f%% %7.1f MB/s %8.2fx %7.0f MB/s %8.2fx\n", row.codec.c_str(), row.size,
                    100.0 * static_cast<double>(row.size) / static_cast<double>(input.size()),
                    megabytes / row.compress_seconds, reference.compress_seconds / row.compress_seconds,
                    megabytes / row.decompress_seconds, reference.decompress_seconds / row.decompress_seconds);
    }
    std::printf("\nsize: compressed size relative to the input; vs zlib: speed relative to zlib 9 (higher is faster).\n"
                "Speeds count input bytes per second; decoding is the best of three runs, our decoder allocating\n"
                "its own output, the others writing into a block allocated beforehand.\n");
    return 0;
}

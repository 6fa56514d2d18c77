// Our compressed block against LZ4 HC and zlib on the benchmark corpus: eight PE
// libraries of Wine and the common licence texts, concatenated in sorted order and
// compressed as one block, because that is what the builder does: the archive's
// data area is a single compressed block. One run, one table.
//
// Our decoder is timed the way the setup program uses it, streaming through one
// reused window (archive/data_area_stream.cpp), and also into an output of the
// known size and through decompress_block. Each of those timings alternates with
// a timing of LZ4 HC 12's decoder, so that its ratio to LZ4 compares runs made
// side by side even when the machine is busy with something else.
#include "archive/compressed_block.h"
#include "archive/decompress.h"
#include "archive/token_decoder.h"
#include "core32/buffer.h"
#include "core32/fatal.h"
#include "tools/compressor.h"
#include "tools/piece_parse.h"
#include "tools/token_sink.h"

#include <lz4.h>
#include <lz4hc.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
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

// The processor time of the calling thread: on a machine shared with other work,
// what a parse on one thread costs a core of its own.
double thread_cpu_seconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Decoding is quick: the best of several runs.
constexpr int DECODE_RUNS = 10;

double best_of_runs(const std::function<void()>& work)
{
    double best = seconds_of(work);
    for (int i = 1; i < DECODE_RUNS; ++i)
        best = std::min(best, seconds_of(work));
    return best;
}

// Our decoding and LZ4's, the best of DECODE_RUNS rounds that run each once.
struct PairedSeconds {
    double ours;
    double lz4;
    double ratio() const { return lz4 / ours; } // above 1: ours is faster
};

PairedSeconds best_of_paired_runs(const std::function<void()>& ours, const std::function<void()>& lz4)
{
    PairedSeconds best{1e30, 1e30};
    for (int i = 0; i < DECODE_RUNS; ++i) {
        best.lz4 = std::min(best.lz4, seconds_of(lz4));
        best.ours = std::min(best.ours, seconds_of(ours));
    }
    return best;
}

struct Row {
    std::string codec;
    size_t size = 0;
    double compress_seconds = 0;
    double one_thread_seconds = 0; // ours only: the parse on one thread, then the encoding
    double one_thread_cpu_seconds = 0; // the same, the processor time of that thread
    double decompress_seconds = 0;
    // Ours only: streaming through the installer's window (decompress_seconds is
    // that one), into an output of the known size, and by decompress_block.
    bool paired = false;
    PairedSeconds streaming{};
    PairedSeconds preallocated{};
    PairedSeconds in_memory{};
};

// LZ4 HC 12's block, decoded as in its own row: the yardstick of our rows.
struct Lz4Yardstick {
    Bytes block;
    Bytes output;
    void decode()
    {
        if (LZ4_decompress_safe(reinterpret_cast<const char*>(block.data()), reinterpret_cast<char*>(output.data()),
                                static_cast<int>(block.size()), static_cast<int>(output.size())) !=
            static_cast<int>(output.size()))
            fail("LZ4 yardstick failed");
    }
};

// The installer's path (archive/data_area_stream.cpp): the input arrives in
// windows of at most INPUT_CAPACITY bytes from the next token on, and the output
// goes into one reused window that starts over, keeping HISTORY_KEPT bytes, once
// less than LONG_LITERAL_MAX bytes of it are free. The input is the block in
// memory: reading and descrambling the pieces is not the decoder's work. Every
// stretch of output is handed to check (when given) before the window moves on.
constexpr int32_t INPUT_CAPACITY = (1 << 20) + 3 + LONG_LITERAL_MAX;
constexpr int32_t HISTORY_KEPT = DISTANCE_MAX + 1;
constexpr int32_t WINDOW_CAPACITY = HISTORY_KEPT + (1 << 20);

using Check = std::function<void(const uint8_t* bytes, int32_t n)>;

int64_t decode_streaming(const Bytes& block, uint8_t* window, const Check* check)
{
    const uint8_t* const block_end = block.data() + block.size();
    TokenWindow w;
    w.in = block.data() + COMPRESSED_MAGIC_SIZE;
    w.in_end = w.in + std::min<int64_t>(INPUT_CAPACITY, block_end - w.in);
    int32_t out = 0;
    int32_t handed = 0;
    int64_t out_base = 0;
    for (;;) {
        if (WINDOW_CAPACITY - out < LONG_LITERAL_MAX) {
            if (check)
                (*check)(window + handed, out - handed);
            int32_t kept = std::min(out, HISTORY_KEPT);
            std::memmove(window, window + out - kept, static_cast<size_t>(kept));
            out_base += out - kept;
            out = handed = kept;
        }
        w.out = window + out;
        w.out_end = window + WINDOW_CAPACITY;
        w.history = out_base + out;
        TokenStop stop = decode_tokens(w);
        out = static_cast<int32_t>(w.out - window);
        if (stop == TokenStop::bad_distance)
            fail("our block has a bad distance");
        if (stop == TokenStop::need_input) {
            if (w.in_end == block_end) {
                if (w.in != block_end)
                    fail("our block ends inside a token");
                break;
            }
            w.in_end = w.in + std::min<int64_t>(INPUT_CAPACITY, block_end - w.in);
        }
    }
    if (check)
        (*check)(window + handed, out - handed);
    return out_base + out;
}

// The whole block into an output of the known size, in one call.
void decode_preallocated(const Bytes& block, Bytes& output)
{
    TokenWindow w;
    w.in = block.data() + COMPRESSED_MAGIC_SIZE;
    w.in_end = block.data() + block.size();
    w.out = output.data();
    w.out_end = output.data() + output.size();
    if (decode_tokens(w) != TokenStop::need_input || w.in != w.in_end || w.out != w.out_end)
        fail("our block does not decode to the input's size");
}

Row ours(const Bytes& input, int level, Lz4Yardstick& lz4)
{
    Row row;
    row.codec = std::string("quorvane ") + std::to_string(level) + " " + compression_level(level).name;
    row.paired = true;
    auto yardstick = [&] { lz4.decode(); };
    Bytes block;
    row.compress_seconds = seconds_of([&] { block = compress_block(input.data(), input.size(), level); });
    row.size = block.size();
    double cpu_start = thread_cpu_seconds();
    row.one_thread_seconds = seconds_of([&] {
        TokenList list;
        parse_in_pieces(input.data(), input.size(), compression_level(level), 1, list, nullptr);
        if (encode_tokens(list.tokens, input.data()) != block)
            fail("our block differs on one thread");
    });
    row.one_thread_cpu_seconds = thread_cpu_seconds() - cpu_start;

    // Streaming, first checked against the input, then timed.
    std::vector<uint8_t> window(WINDOW_CAPACITY);
    size_t checked = 0;
    Check check = [&](const uint8_t* bytes, int32_t n) {
        if (checked + static_cast<size_t>(n) > input.size() || std::memcmp(bytes, input.data() + checked, n) != 0)
            fail("our streamed round trip differs");
        checked += static_cast<size_t>(n);
    };
    if (decode_streaming(block, window.data(), &check) != static_cast<int64_t>(input.size()) ||
        checked != input.size())
        fail("our streamed round trip differs in length");
    row.streaming = best_of_paired_runs([&] { decode_streaming(block, window.data(), nullptr); }, yardstick);
    row.decompress_seconds = row.streaming.ours;

    Bytes output(input.size());
    row.preallocated = best_of_paired_runs([&] { decode_preallocated(block, output); }, yardstick);
    if (output != input)
        fail("our round trip differs");

    // The block in memory, as the header is decoded: the output allocated and
    // doubled as it grows.
    Buffer decoded;
    row.in_memory = best_of_paired_runs(
        [&] {
            BlockDecoding result = decompress_block(block.data(), static_cast<int32_t>(block.size()), decoded);
            if (!result.compressed || result.fault)
                fail("our block was not decoded");
        },
        yardstick);
    if (static_cast<size_t>(decoded.size()) != input.size() ||
        std::memcmp(decoded.data(), input.data(), input.size()) != 0)
        fail("our in-memory round trip differs");
    return row;
}

Row lz4hc(const Bytes& input, int level, Lz4Yardstick* keep)
{
    Row row;
    row.codec = "LZ4 HC " + std::to_string(level);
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
    row.decompress_seconds = best_of_runs([&] {
        decoded = LZ4_decompress_safe(reinterpret_cast<const char*>(block.data()), reinterpret_cast<char*>(output.data()),
                                      written, static_cast<int>(output.size()));
    });
    if (decoded != source_size || output != input)
        fail("LZ4 round trip differs");
    if (keep) {
        block.resize(static_cast<size_t>(written));
        keep->block = static_cast<Bytes&&>(block);
        keep->output = static_cast<Bytes&&>(output);
    }
    return row;
}

Row zlib(const Bytes& input, int level)
{
    Row row;
    row.codec = "zlib " + std::to_string(level);
    uLongf written = compressBound(static_cast<uLong>(input.size()));
    Bytes block(written);
    int status = Z_OK;
    row.compress_seconds =
        seconds_of([&] { status = compress2(block.data(), &written, input.data(), input.size(), level); });
    if (status != Z_OK)
        fail("zlib failed");
    row.size = written;
    Bytes output(input.size());
    row.decompress_seconds = best_of_runs([&] {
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
    Lz4Yardstick lz4;
    rows.push_back(zlib(input, 9));
    rows.push_back(lz4hc(input, 9, nullptr));
    rows.push_back(lz4hc(input, 12, &lz4));
    for (int level = 1; level <= COMPRESSION_LEVEL_COUNT; ++level)
        rows.push_back(ours(input, level, lz4));
    const Row& reference = rows.front();
    const double optimum = static_cast<double>(rows.back().size); // the highest level's: the format's optimum
    auto speed = [&](double seconds) { return megabytes / seconds; };

    std::printf("\n%-18s %11s %7s %9s %11s %8s %11s %11s %11s %7s %11s %7s %11s %7s\n", "codec", "bytes", "size",
                "vs optim", "compress", "vs zlib", "one thread", "(its cpu)", "decompress", "vs LZ4", "prealloc", "vs LZ4",
                "in memory", "vs LZ4");
    for (const Row& row : rows) {
        std::printf("%-18s %11zu %6.2f%% %+8.3f%% %6.1f MB/s %7.2fx", row.codec.c_str(), row.size,
                    100.0 * static_cast<double>(row.size) / static_cast<double>(input.size()),
                    100.0 * (static_cast<double>(row.size) / optimum - 1), speed(row.compress_seconds),
                    reference.compress_seconds / row.compress_seconds);
        if (row.paired)
            std::printf(" %6.1f MB/s %6.1f MB/s", speed(row.one_thread_seconds), speed(row.one_thread_cpu_seconds));
        else
            std::printf(" %11s %11s", "", "");
        std::printf(" %6.0f MB/s", speed(row.decompress_seconds));
        if (row.paired) {
            std::printf(" %6.2fx", row.streaming.ratio());
            for (const PairedSeconds& paired : {row.preallocated, row.in_memory})
                std::printf(" %6.0f MB/s %6.2fx", speed(paired.ours), paired.ratio());
        }
        std::printf("\n");
    }
    std::printf(
        "\nsize: compressed size relative to the input; vs optim: size above the optimum of our format (the\n"
        "highest level's, an optimal parse). compress: our parse on all %u cores; vs zlib: speed relative\n"
        "to zlib 9; one thread: our parse on one thread (the same block), and by the processor time of\n"
        "that thread (its cpu: the speed on a core of its own while other work shares the machine).\n"
        "Speeds count decoded (input) bytes per second, best of %d runs. decompress: each codec's own\n"
        "decoding, LZ4 and zlib into an output allocated beforehand, ours streaming as the setup program\n"
        "decodes the data area (one reused 1 MiB window that starts over keeping %d bytes of history).\n"
        "Ours also into an output of the known size (prealloc, one call) and by decompress_block (in\n"
        "memory: it allocates its output and doubles it as it grows, the header's path; its time is mostly\n"
        "fresh memory). vs LZ4: each of our timings alternates with one of LZ4 HC 12's decoder in the\n"
        "same rounds; the ratio of the two bests (above 1: ours is faster).\n",
        parse_threads(), DECODE_RUNS, HISTORY_KEPT);
    return 0;
}

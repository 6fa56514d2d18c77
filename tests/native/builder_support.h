// Helpers of the builder's tests: a scratch folder, small files, a fake stub, and
// the subcommands run with their output captured.
#pragma once

#include "tests/common/file_time.h"
#include "tests/common/scoped_environment.h"
#include "tools/archive_writer.h"
#include "tools/commands.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// A bare program of eight bytes: "MZQV" and the four zero bytes of an empty trailer.
inline Bytes fake_stub()
{
    return Bytes{'M', 'Z', 'Q', 'V', 0, 0, 0, 0};
}

// A fresh folder below the system's temporary folder, removed with its content.
class ScratchFolder {
public:
    ScratchFolder()
    {
        // mkdtemp writes the name it chose over the six X's, so the pattern must be a writable
        // array. The pointer it returns points into that array, which is why the name is copied
        // into path_ before the constructor ends.
        char pattern[] = "/tmp/qv-builder-XXXXXX";
        char* made = mkdtemp(pattern);
        EXPECT_NE(made, nullptr);
        path_ = made ? made : "/tmp";
    }
    ~ScratchFolder() { std::system(("rm -rf '" + path_ + "'").c_str()); }
    // The destructor removes the folder, so a copy would take it away while the other object still
    // uses it.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return path_; }
    // Joins as plain text, so the name may hold subfolders: scratch / "dist/a/b/c.txt" works, and
    // the folders need not exist yet.
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Cuts the path at its last slash: for "/tmp/x/dist/a.txt" it makes "/tmp/x/dist". The path must
// hold a slash, since without one the whole name would become a folder. Folders that already exist
// are no error to mkdir -p.
inline void make_folders_for(const std::string& path)
{
    std::string command = "mkdir -p '" + path.substr(0, path.rfind('/')) + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
}

// Replaces a file that is already there. A failed ASSERT returns from this helper alone, so the
// calling test is marked failed but runs on.
inline void write_bytes(const std::string& path, const Bytes& bytes)
{
    make_folders_for(path);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

inline void write_text(const std::string& path, const std::string& text)
{
    write_bytes(path, Bytes(text.begin(), text.end()));
}

// A file that cannot be opened fails the test and gives empty bytes. EXPECT is used because ASSERT
// cannot return from a function that has a value to give.
inline Bytes read_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << path;
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// stat follows links, so a link that leads nowhere counts as absent, while a folder counts as
// present.
inline bool file_exists(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

// Whole seconds only. If stat fails, the test fails and the zeroed struct gives 0.
inline time_t mtime_of(const std::string& path)
{
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return info.st_mtime;
}

// What a subcommand printed, and its exit status.
struct CommandResult {
    // Starts at a value the tests never expect, so a result that was not filled in cannot pass for
    // success (0) or a refusal (1).
    int status = -1;
    std::string out;
    std::string err;
};

// Calls the command as a function in the test's own process, with string streams in place of the
// terminal. The other run_ helpers work the same way.
inline CommandResult run_build(const std::string& manifest, const std::string& output, const std::string& stub)
{
    BuildArguments arguments;
    arguments.manifest = manifest;
    arguments.output = output;
    arguments.stub = stub;
    std::ostringstream out, err;
    CommandResult result;
    result.status = command_build(arguments, out, err);
    result.out = out.str();
    result.err = err.str();
    return result;
}

inline CommandResult run_verify(const std::string& file)
{
    std::ostringstream out, err;
    CommandResult result;
    result.status = command_verify(file, out, err);
    result.out = out.str();
    result.err = err.str();
    return result;
}

inline CommandResult run_list(const std::string& file)
{
    std::ostringstream out, err;
    CommandResult result;
    result.status = command_list(file, out, err);
    result.out = out.str();
    result.err = err.str();
    return result;
}

inline CommandResult run_extract(const std::string& file, const std::string& folder)
{
    std::ostringstream out, err;
    CommandResult result;
    result.status = command_extract(file, folder, out, err);
    result.out = out.str();
    result.err = err.str();
    return result;
}


// The quorvane program itself: subcommands, exit statuses, and the stubs that
// travel with it.
#include "tests/native/builder_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

// Runs quorvane with the arguments (shell words); output and errors together.
CommandResult run_program(const std::string& arguments)
{
    CommandResult result;
    // The shell splits this string, so callers put their own single quotes around paths. popen
    // hands back standard output alone, hence 2>&1 to catch error messages too; with /dev/null as
    // input, a command that tried to read would get end of file instead of waiting.
    std::string command = std::string("'") + QV_BUILDER_PROGRAM + "' " + arguments + " 2>&1 </dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return result;
    char chunk[4096];
    size_t got = 0;
    // Reads until end of file before pclose: closing early could end a command that is still
    // writing. Appending by count keeps short reads and zero bytes intact.
    while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0)
        result.out.append(chunk, got);
    int status = pclose(pipe);
    // pclose gives a wait status, not the exit status, so the code has to be unpacked. A crash
    // comes out as -1, or as 128 plus the signal number when the shell reports it (134 for an
    // abort), so it never passes for the 0, 1 or 2 that the tests expect.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// The steps share one setup.exe and depend on their order: build writes it, list, verify and
// extract read it whole, and only then is it damaged in place.
TEST(BuilderProgram, BuildListVerifyExtractAndTheirExitStatus)
{
    ScratchFolder scratch;
    write_text(scratch / "readme.txt", "Read me.");
    write_bytes(scratch / "stub.exe", fake_stub());
    write_text(scratch / "manifest.toml",
               "[product]\nname = \"Tool Test\"\n[[file]]\nsource = \"readme.txt\"\nstart_menu = true\n");
    // Carries its own quotes for the command line; file helpers and expected messages need the
    // bare path, so they use scratch / "setup.exe" instead.
    std::string setup = "'" + (scratch / "setup.exe") + "'";

    CommandResult build = run_program("build '" + (scratch / "manifest.toml") + "' -o " + setup + " --stub '" +
                                      (scratch / "stub.exe") + "'");
    // Fatal, because each of the following steps reads the file this build writes.
    ASSERT_EQ(build.status, 0) << build.out;
    EXPECT_NE(build.out.find("wrote " + (scratch / "setup.exe")), std::string::npos) << build.out;
    EXPECT_EQ(build.out.find("\x1b"), std::string::npos) << "progress shown on a pipe";

    CommandResult list = run_program("list " + setup);
    EXPECT_EQ(list.status, 0) << list.out;
    EXPECT_NE(list.out.find("\"Tool Test\""), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("start_menu"), std::string::npos) << list.out;
    // The manifest sets no label; the bracketed word expected here is the source's name without
    // its extension.
    EXPECT_NE(list.out.find("readme.txt [readme]"), std::string::npos) << list.out;

    EXPECT_EQ(run_program("verify " + setup).status, 0);
    CommandResult extract = run_program("extract " + setup + " -d '" + (scratch / "out") + "'");
    EXPECT_EQ(extract.status, 0) << extract.out;
    EXPECT_EQ(read_bytes(scratch / "out/readme.txt"), read_bytes(scratch / "readme.txt"));

    Bytes damaged = read_bytes(scratch / "setup.exe");
    // Exclusive-or with 1 changes the byte whatever it held (0x4D would become 0x4C) and leaves
    // the length alone, so verify has to notice altered content, not a missing piece.
    damaged[0] ^= 1;
    write_bytes(scratch / "setup.exe", damaged);
    CommandResult verify = run_program("verify " + setup);
    EXPECT_EQ(verify.status, 1);
    EXPECT_NE(verify.out.find("error code 40"), std::string::npos) << verify.out;

    CommandResult broken = run_program("build '" + (scratch / "missing.toml") + "' --stub '" + (scratch / "stub.exe") + "'");
    EXPECT_EQ(broken.status, 1);
    EXPECT_NE(broken.out.find("missing.toml"), std::string::npos) << broken.out;

    // Only a non-zero status is asked for here; the next test pins the exact status and wording.
    EXPECT_NE(run_program("").status, 0);
    EXPECT_NE(run_program("build").status, 0);
    EXPECT_NE(run_program("build m.toml --arch arm").status, 0);
}

// Usage mistakes are answered in a sentence with status 2, a misspelt command
// or option with the one that was probably meant; --version and --help answer
// with status 0.
TEST(BuilderProgram, UsageMistakesAreAnsweredWithWhatWasMeant)
{
    struct Case {
        const char* arguments;
        int status;
        const char* answer;
    };
    // The answer is looked for anywhere in the output, so a row may give just a fragment:
    // "quorvane 0." accepts any 0.x version. Levels 7 and 0 lie just outside either end of 1 to 6.
    // The files named in the rows are never created, so each answer has to come from the arguments
    // alone.
    const Case cases[] = {
        {"", 2, "quorvane: a command is required: build, list, verify or extract"},
        {"biuld m.toml", 2, "quorvane: \"biuld\" is not a command (did you mean \"build\"?)"},
        {"verfy setup.exe", 2, "(did you mean \"verify\"?)"},
        {"extarct setup.exe -d x", 2, "(did you mean \"extract\"?)"},
        {"install", 2, "quorvane: \"install\" is not a command; the commands are build, list, verify and extract"},
        {"build m.toml --ouput x.exe", 2,
         "quorvane build: there is no option \"--ouput\" (did you mean \"--output\"?)"},
        {"extract setup.exe --directroy=x", 2, "there is no option \"--directroy=x\" (did you mean \"--directory\"?)"},
        {"extract setup.exe", 2, "quorvane extract: no folder to write into: give one with -d FOLDER"},
        {"list a.exe b.exe", 2, "quorvane list: the argument \"b.exe\" is one too many"},
        {"build", 2, "quorvane build: manifest is required"},
        {"build m.toml --arch arm", 2, "--arch: arm not in {i686,x86_64}"},
        {"build m.toml --level 7", 2, "quorvane build: --level: Value 7 not in range 1 to 6"},
        {"build m.toml --level 0", 2, "--level: Value 0 not in range 1 to 6"},
        {"--version", 0, "quorvane 0."},
        {"--help", 0, "Run quorvane COMMAND --help for a command's options."},
        {"help", 0, "Run quorvane COMMAND --help for a command's options."},
        {"build --help", 0, "-q,--quiet"},
        {"list --help", 0, "Usage: quorvane list [OPTIONS] file"},
        {"verify -h", 0, "Usage: quorvane verify [OPTIONS] file"},
        {"extract --help", 0, "-d,--directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        CommandResult result = run_program(c.arguments);
        EXPECT_EQ(result.status, c.status) << result.out;
        EXPECT_NE(result.out.find(c.answer), std::string::npos) << result.out;
        // The C++ runtime prints these words when an exception escapes main.
        EXPECT_EQ(result.out.find("terminate called"), std::string::npos);
    }
}

// Whatever stands where a file is expected, the answer names the path and the
// reason, with status 1: never an abort, never line 0.
TEST(BuilderProgram, UnreadableInputsAreNamedWithTheReason)
{
    ScratchFolder scratch;
    write_bytes(scratch / "stub.exe", fake_stub());
    write_text(scratch / "a.toml", "[product]\nname = \"P\"\n");
    // The welcome_file key stands on the fourth line of this text, which is where the ":4:" in the
    // expected answer comes from. Adding a line above it means changing that number.
    write_text(scratch / "welcome.toml", "[product]\nname = \"P\"\n[texts]\nwelcome_file = \"folder\"\n");
    ASSERT_EQ(std::system(("mkdir -p '" + (scratch / "folder") + "'").c_str()), 0);
    // Opening a pipe for reading normally blocks until a writer appears, and none ever does here.
    // A command that opened it like a plain file would hang this test instead of failing it.
    ASSERT_EQ(mkfifo((scratch / "pipe").c_str(), 0600), 0);
    const std::string s = scratch.path();
    // Holds strings, not pointers as in the previous test, because the rows are joined at run time
    // from the scratch path and pointers into those temporaries would dangle.
    struct Case {
        std::string arguments;
        std::string answer;
    };
    const Case cases[] = {
        {"build '" + s + "/nosuch.toml' --stub '" + s + "/stub.exe'",
         "quorvane build: cannot read the manifest " + s + "/nosuch.toml: No such file or directory"},
        {"build '" + s + "/folder' --stub '" + s + "/stub.exe'",
         "quorvane build: cannot read the manifest " + s + "/folder: it is a folder"},
        {"build '" + s + "/a.toml' --stub '" + s + "/folder' -o '" + s + "/x.exe'",
         "quorvane build: stub: cannot read " + s + "/folder: it is a folder"},
        {"build '" + s + "/a.toml' --stub '" + s + "/pipe' -o '" + s + "/x.exe'",
         "quorvane build: stub: cannot read " + s + "/pipe: it is not a regular file"},
        {"build '" + s + "/welcome.toml' --stub '" + s + "/stub.exe' -o '" + s + "/x.exe'",
         s + "/welcome.toml:4: texts.welcome_file: cannot read " + s + "/folder: it is a folder"},
        {"list '" + s + "/folder'", s + "/folder: cannot read " + s + "/folder: it is a folder"},
        {"verify '" + s + "/nosuch.exe'", "cannot read " + s + "/nosuch.exe: No such file or directory"},
        {"extract '" + s + "/pipe' -d '" + s + "/out'", "cannot read " + s + "/pipe: it is not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        CommandResult result = run_program(c.arguments);
        EXPECT_EQ(result.status, 1) << result.out;
        EXPECT_NE(result.out.find(c.answer), std::string::npos) << result.out;
        EXPECT_EQ(result.out.find(":0:"), std::string::npos) << result.out;
    }
    // Checked after all the cases: the three builds given -o x.exe and the extract into out must
    // fail without leaving anything behind.
    EXPECT_FALSE(file_exists(scratch / "x.exe"));
    EXPECT_FALSE(file_exists(scratch / "out"));
}

// An entry name longer than any text the reader holds ends each command with
// status 1 and a message, not with an abort.
TEST(BuilderProgram, AnEntryNameOfAMillionBytesIsACleanFailure)
{
    ScratchFolder scratch;
    EntryRecord entry;
    // One byte over a million; the same number is expected in the message below. The archive is
    // made with the writer directly, without a manifest.
    entry.name = std::string(1000001, 'n');
    HeaderRecord header;
    header.product_name = "Crafted";
    write_bytes(scratch / "setup.exe", write_archive(fake_stub(), header, {entry}, WriteOptions{}).files[0]);
    std::string setup = "'" + (scratch / "setup.exe") + "'";
    for (const std::string& command :
         {"verify " + setup, "list " + setup, "extract " + setup + " -d '" + (scratch / "out") + "'"}) {
        SCOPED_TRACE(command);
        CommandResult result = run_program(command);
        EXPECT_EQ(result.status, 1);
        // The output may repeat the name, so a failure shows only its first 600 characters.
        EXPECT_NE(result.out.find("(1000001 bytes) is too long"), std::string::npos) << result.out.substr(0, 600);
        EXPECT_NE(result.out.find("error code 120"), std::string::npos);
    }
    EXPECT_FALSE(file_exists(scratch / "out"));
}

#ifdef QV_HAVE_STUBS
// The stubs that the Windows builds make lie beside quorvane, and a build without
// --stub uses the one of the chosen architecture (i686 unless told otherwise).
TEST(BuilderProgram, BuildsTheExampleWithTheShippedStub)
{
    ScratchFolder scratch;
    for (const char* arch : {"i686", "x86_64"}) {
        SCOPED_TRACE(arch);
        std::string program(QV_BUILDER_PROGRAM);
        // Swaps the program's own file name for the stub's path: /b/quorvane gives
        // /b/stubs/setup-i686.exe. This needs a slash in QV_BUILDER_PROGRAM.
        std::string stub_path = program.substr(0, program.rfind('/')) + "/stubs/setup-" + arch + ".exe";
        Bytes stub = read_bytes(stub_path);
        // Without this, an empty stub would make the prefix comparison below pass while proving
        // nothing.
        ASSERT_GT(stub.size(), 1000u);
        std::string output = scratch / (std::string(arch) + ".exe");
        std::string arguments = "build '" + std::string(QV_EXAMPLES_DIR) + "/hello/manifest.toml' -o '" + output + "'";
        // i686 is left unsaid so that its round tests the default.
        if (std::string(arch) != "i686")
            arguments += " --arch " + std::string(arch);
        CommandResult build = run_program(arguments);
        ASSERT_EQ(build.status, 0) << build.out;
        Bytes built = read_bytes(output);
        // Must come before the comparison, which takes stub.size() bytes from built and would run
        // past the end of a shorter file.
        ASSERT_GT(built.size(), stub.size());
        // The installer has to begin with the stub byte for byte, which also shows that the stub
        // of the right architecture was picked.
        EXPECT_EQ(Bytes(built.begin(), built.begin() + static_cast<std::ptrdiff_t>(stub.size())), stub);
        EXPECT_EQ(run_program("verify '" + output + "'").status, 0);
    }
}
#endif

} // namespace

#include "tools/command_line.h"

#include "tools/closest_name.h"
#include "tools/commands.h"
#include "tools/compressor.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <new>
#include <ostream>
#include <string>
#include <vector>

namespace {

// These names must match the add_subcommand calls below: a word that passes this list is later
// looked up with get_subcommand.
const std::vector<std::string> COMMANDS = {"build", "list", "verify", "extract"};

// " (did you mean "--output"?)" for a misspelt option such as "--ouput=x":
// the names are compared without their dashes.
std::string option_hint(const std::string& written, const CLI::App& command)
{
    std::string word = written.substr(0, written.find('='));
    // A word of dashes alone gives npos here, which erases all of it; the empty word is then near
    // no name and yields no hint.
    word.erase(0, word.find_first_not_of('-'));
    std::vector<std::string> names;
    for (const CLI::Option* option : command.get_options()) {
        for (const std::string& name : option->get_lnames())
            names.push_back(name);
        for (const std::string& name : option->get_snames())
            names.push_back(name);
    }
    std::string name = closest_name(word, names);
    if (name.empty())
        return "";
    // One-letter names are the short options: "o" is shown as "-o", "output" as "--output".
    return " (did you mean \"" + std::string(name.size() == 1 ? "-" : "--") + name + "\"?)";
}

// The first argument that is not an option: the command's name, or "" for none.
std::string command_word(int argc, const char* const* argv)
{
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] != '-')
            return argv[i];
    }
    return "";
}

} // namespace

int run_quorvane(int argc, const char* const* argv, std::ostream& out, std::ostream& err, bool terminal)
{
    CLI::App app{"quorvane " QV_VERSION ": builds Quorvane installers from a manifest, and reads them back.\n"
                 "The manifest's keys are described in docs/MANIFEST.md."};
    app.name("quorvane");
    app.set_version_flag("--version", "quorvane " QV_VERSION);
    app.require_subcommand(1);
    // "/path" is a path on every system, never an option (CLI11 takes "/x" for
    // one on Windows unless told otherwise).
    app.allow_windows_style_options(false);
    app.footer("Run quorvane COMMAND --help for a command's options.");

    BuildArguments build;
    bool quiet = false;
    CLI::App* build_command = app.add_subcommand("build", "Build an installer from a TOML manifest");
    build_command->add_option("manifest", build.manifest, "The manifest (TOML; see docs/MANIFEST.md)")->required();
    build_command->add_option("-o,--output", build.output, "The installer to write (Disk2.QVN, ... go beside it)")
        ->capture_default_str();
    build_command->add_option("--arch", build.arch, "The stub's architecture")
        ->check(CLI::IsMember({"i686", "x86_64"}))
        ->capture_default_str();
    build_command->add_option("--stub", build.stub, "A bare setup program to use instead of the shipped stub");
    build_command->add_option("--level", build.level, "The compression level, 1 to 6, instead of the manifest's")
        ->check(CLI::Range(1, COMPRESSION_LEVEL_COUNT));
    build_command->add_option("--depfile", build.depfile,
                              "Also write the build's input files to this file, as make and Ninja read them");
    build_command->add_flag("-q,--quiet", quiet, "No progress display and no report; only warnings and errors");

    std::string file;
    CLI::App* list_command = app.add_subcommand("list", "Show an installer's header and files");
    list_command->add_option("file", file, "The installer")->required();
    CLI::App* verify_command =
        app.add_subcommand("verify", "Test every checksum and decode everything (exit 0 only when all holds)");
    verify_command->add_option("file", file, "The installer")->required();
    std::string folder;
    CLI::App* extract_command = app.add_subcommand("extract", "Write an installer's files into a folder");
    extract_command->add_option("file", file, "The installer")->required();
    // Not required() here: a misspelt -d is answered below with the right name.
    extract_command->add_option("-d,--directory", folder, "The folder to write into (required)");
    for (CLI::App* command : app.get_subcommands({})) {
        command->allow_extras();
        command->footer("");
    }

    std::string word = command_word(argc, argv);
    bool asks = false; // --help or --version before any command
    for (int i = 1; i < argc && argv[i] != word; ++i)
        asks = asks || std::string(argv[i]) == "--help" || std::string(argv[i]) == "-h" ||
               std::string(argv[i]) == "--version";
    if (!asks && word == "help" && argc == 2) {
        out << app.help();
        return 0;
    }
    if (!asks && word.empty()) {
        err << "quorvane: a command is required: build, list, verify or extract\n\n" << app.help();
        return USAGE_ERROR;
    }
    if (!asks && std::find(COMMANDS.begin(), COMMANDS.end(), word) == COMMANDS.end()) {
        err << "quorvane: \"" << word << "\" is not a command" << did_you_mean(word, COMMANDS)
            << "; the commands are build, list, verify and extract (quorvane --help tells more)\n";
        return USAGE_ERROR;
    }
    std::string prefix = word.empty() ? "quorvane: " : "quorvane " + word + ": ";

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& request) {
        return app.exit(request, out, err);
    } catch (const CLI::CallForAllHelp& request) {
        return app.exit(request, out, err);
    } catch (const CLI::CallForVersion& request) {
        return app.exit(request, out, err);
    } catch (const CLI::ParseError& error) {
        err << prefix << error.what() << "; quorvane " << word << " --help tells more\n";
        return USAGE_ERROR;
    }
    CLI::App* command = app.get_subcommand(word);
    for (const std::string& extra : command->remaining()) {
        if (extra[0] == '-')
            err << prefix << "there is no option \"" << extra << "\"" << option_hint(extra, *command);
        else
            err << prefix << "the argument \"" << extra << "\" is one too many";
        err << "; quorvane " << word << " --help lists the options\n";
        return USAGE_ERROR;
    }

    if (command == extract_command && folder.empty()) {
        err << prefix << "no folder to write into: give one with -d FOLDER\n";
        return USAGE_ERROR;
    }

    try {
        if (command == build_command) {
            build.quiet = quiet;
            build.show_progress = terminal && !quiet;
            return command_build(build, out, err);
        }
        if (command == list_command)
            return command_list(file, out, err);
        if (command == verify_command)
            return command_verify(file, out, err);
        return command_extract(file, folder, out, err);
    } catch (const std::bad_alloc&) {
        err << prefix << "there is not enough memory\n";
    } catch (const std::exception& error) {
        // Each command reports its own problems; this is the last guard against an abort.
        err << prefix << "stopped: " << error.what() << "\n";
    }
    return 1;
}

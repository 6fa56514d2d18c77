// quorvane: makes installers from a manifest, and lists, verifies and extracts them.
#include "tools/commands.h"

#include <CLI/CLI.hpp>

#include <iostream>

int main(int argc, char** argv)
{
    CLI::App app{"quorvane: builds Quorvane installers from a manifest, and reads them back"};
    app.require_subcommand(1);

    BuildArguments build;
    CLI::App* build_command = app.add_subcommand("build", "Build an installer from a TOML manifest");
    build_command->add_option("manifest", build.manifest, "The manifest (TOML)")->required();
    build_command->add_option("-o,--output", build.output, "The installer to write (Disk2.QVN, ... go beside it)")
        ->capture_default_str();
    build_command->add_option("--arch", build.arch, "The stub's architecture")
        ->check(CLI::IsMember({"i686", "x86_64"}))
        ->capture_default_str();
    build_command->add_option("--stub", build.stub, "A bare setup program to use instead of the shipped stub");

    std::string file;
    CLI::App* list_command = app.add_subcommand("list", "Show an installer's header and files");
    list_command->add_option("file", file, "The installer")->required();
    CLI::App* verify_command =
        app.add_subcommand("verify", "Test every checksum and decode everything (exit 0 only when all holds)");
    verify_command->add_option("file", file, "The installer")->required();
    std::string folder;
    CLI::App* extract_command = app.add_subcommand("extract", "Write an installer's files into a folder");
    extract_command->add_option("file", file, "The installer")->required();
    extract_command->add_option("-d,--directory", folder, "The folder to write into")->required();

    CLI11_PARSE(app, argc, argv);

    if (*build_command)
        return command_build(build, std::cout, std::cerr);
    if (*list_command)
        return command_list(file, std::cout, std::cerr);
    if (*verify_command)
        return command_verify(file, std::cout, std::cerr);
    return command_extract(file, folder, std::cout, std::cerr);
}

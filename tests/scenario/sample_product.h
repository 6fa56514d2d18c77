// The product the installation and removal scenarios install: a console
// program with shortcuts on the desktop and in the start menu, a text started
// from the Startup folder, a shared library, a TrueType font, a product key
// two levels deep, all five batches, texts for every question. Each test
// names its own product and maker, so that tests running side by side never
// share a folder, a key or a shortcut.
#pragma once

#include "installed_files.h"

#include <string>

namespace scenario {

struct SampleOptions {
    std::string flags;         // lines added to the [flags] table
    std::string version = "2.5";
    bool font = true;          // with the font entry
    bool shared = true;        // with the shared library
    std::string shared_date = "2024-06-01 12:00:00";
    std::string font_source;   // empty: DejaVu Sans from the system
    std::string extra_files;   // [[file]] tables added at the end
    bool compressed = true;    // false: names and labels stand in the file as they are
    bool checksums = true;
    bool header_compressed = true;
    std::string stub;          // the program the archive is appended to; empty: the shipped one
};

class SampleProduct {
public:
    // tag makes every name of this product unique among the tests; products
    // given the same maker_tag share their maker, so their shared directory.
    explicit SampleProduct(const std::string& tag, const std::string& maker_tag = "");
    // Removes everything an installation of it may have left.
    ~SampleProduct();
    void remove_everything();

    // Builds setup.exe; returns its Linux path.
    std::string build(const SampleOptions& options = SampleOptions());
    ProductFolder& folder() { return folder_; }

    const std::string name;       // product name
    const std::string maker;      // publisher
    const std::string font_file;  // the font's file name in the Fonts folder
    // Windows paths.
    std::string install_dir() const { return program_files() + "\\" + name; }
    std::string shared_dir() const { return common_files() + "\\" + maker; }
    std::string start_menu_dir() const;
    std::string desktop_link() const;
    std::string startup_link() const;
    std::string fonts_dir() const { return "C:\\windows\\Fonts"; }
    // Registry keys as reg.exe names them.
    std::string uninstall_key() const
    {
        return "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + name;
    }
    std::string product_key(bool current_user) const
    {
        return std::string(current_user ? "HKCU" : "HKLM") + "\\Software\\" + maker + "\\" + name + "\\Settings";
    }
    // The shared library's value name in the shared-file counts.
    std::string shared_file() const { return shared_dir() + "\\scenario.dll"; }

private:
    ProductFolder folder_;
};

// Builds the product and installs it with /a; the installation must succeed.
void install_automatically(SampleProduct& product);

// Waits up to 30 seconds for the path (Linux) to disappear; false when it stays.
bool wait_until_gone(const std::string& linux_path);

// The count of the shared file in SharedDLLs, -1 when it has no value.
int shared_count(const std::string& windows_path);

} // namespace scenario

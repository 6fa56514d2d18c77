// Everything settled before the first file is stored: the shared directory and
// the uninstall key, the start-menu folder, the welcome, licence and read-me,
// an earlier installation of the product, and the installation directory.
#pragma once

struct InstallState;

// Returns when the installation goes ahead: install_dir exists, and with an
// uninstallable product its shared directory and uninstall key too. Nothing is made on the machine before the
// user has answered the welcome, the licence and the directory. Every refusal
// ends the process.
void run_pre_installation_dialogue(InstallState& state);

// The steps, in the order the dialogue runs them.
// The shared directory's name, what the uninstall key says of an earlier
// installation, the start-menu folder, and the completed default directory in
// install_dir when /d: gave none.
void prepare_installation(InstallState& state);
void show_welcome_license_readme(const InstallState& state);
// true when the installation copies over an earlier one (install_dir then names it).
bool settle_existing_installation(InstallState& state);
void settle_install_directory(InstallState& state);
// The location and version of an earlier installation (earlier_location,
// earlier_version, empty before), read from the product's uninstall key when
// there is one; nothing is created.
void read_earlier_installation(InstallState& state);
// Makes the shared directory and the uninstall key.
void make_product_places(InstallState& state);

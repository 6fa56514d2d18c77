// The lines each mode prints first.
#pragma once

void print_installer_banner();
void print_uninstaller_banner();

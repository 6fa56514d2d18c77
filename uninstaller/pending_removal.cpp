// Placeholder until the removal procedure is merged: removing an earlier installation stops here.
#include "uninstaller/uninstall_product.h"
#include "core32/fatal.h"
bool uninstall_product() { fatal_error("removal not merged yet"); }

#include "installer/shortcut_request.h"

// Created after the installed-file list (103) and before the product name
// (105, product/program_state.cpp).
__attribute__((init_priority(104))) List<ShortcutRequest> shortcut_list;

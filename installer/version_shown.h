// The program's version as its texts show it, with one decimal, written out:
// formatting the number would cost a call with a floating-point argument at
// each text that shows it.
#pragma once

#include "product/program_state.h"

#define PROGRAM_VERSION_SHOWN "2.5"
static_assert(program_version == 2.5, "PROGRAM_VERSION_SHOWN is the program's version with one decimal");

#include "system/registry.h"

// Apart from registry.cpp, so that a program that never sets the call (the
// shipped program) does not link this setter and keeps the system's call.
void reg_set_create_key_call(RegCreateKeyCall call)
{
    reg_create_key_call = call;
}
